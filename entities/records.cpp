#include "entities/records.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace tavo {
namespace {

constexpr int kValuesPerLine = 4;
constexpr int kSignificantDigits = 17;

/// A line under construction, in fixed storage: records are written without allocating,
/// each with one write to the sink (a line too long for the storage goes out in parts).
class Line {
 public:
  explicit Line(RecordSink& out) : out_(out) {}
  void append(std::string_view text) {
    while (!text.empty()) {
      if (size_ == sizeof text_) flush();
      const std::size_t n = std::min(text.size(), sizeof text_ - size_);
      std::memcpy(text_ + size_, text.data(), n);
      size_ += n;
      text.remove_prefix(n);
    }
  }
  void append(char c) { append(std::string_view(&c, 1)); }
  /// Appends the written form of a real.
  void append_real(double value) {
    char digits[40];
    append(std::string_view(digits, real_text(value, digits)));
  }
  void flush() {
    out_.write(std::string_view(text_, size_));
    size_ = 0;
  }

  /// Writes the form of `value` into `digits` (40 characters) and returns its length.
  static std::size_t real_text(double value, char* digits) {
    if (std::isnan(value)) return copy("NaN", digits);
    if (std::isinf(value)) return copy(value < 0 ? "-Infinity" : "Infinity", digits);
    // to_chars writes "1.2345678901234567e-02" (40 characters hold every double in this
    // form); the system's form has a sign position before the digits and a capital
    // exponent letter.
    char* first = digits + 1;
    char* end = std::to_chars(first, digits + 40, value, std::chars_format::scientific, kSignificantDigits - 1).ptr;
    if (*first == '-') {
      std::memmove(digits, first, static_cast<std::size_t>(end - first));
      --end;
    } else {
      digits[0] = ' ';
    }
    *std::find(digits, end, 'e') = 'E';
    return static_cast<std::size_t>(end - digits);
  }

 private:
  static std::size_t copy(std::string_view text, char* digits) {
    std::memcpy(digits, text.data(), text.size());
    return text.size();
  }

  RecordSink& out_;
  char text_[256];
  std::size_t size_ = 0;
};

}  // namespace

void FileRecordSink::write(std::string_view text) { std::fwrite(text.data(), 1, text.size(), file_); }

void FileRecordSink::flush() { std::fflush(file_); }

std::string format_real(double value) {
  char digits[40];
  return std::string(digits, Line::real_text(value, digits));
}

void write_text(RecordSink& out, std::string_view text) {
  Line line(out);
  line.append(' ');
  line.append(text);
  line.append('\n');
  line.flush();
}

void write_real(RecordSink& out, double value) {
  Line line(out);
  line.append(' ');
  line.append_real(value);
  line.append('\n');
  line.flush();
}

void write_labelled(RecordSink& out, std::string_view label, double value) {
  Line line(out);
  line.append(' ');
  line.append(label);
  line.append(' ');
  line.append_real(value);
  line.append('\n');
  line.flush();
}

void write_array(RecordSink& out, std::span<const double> values) {
  Line line(out);
  for (std::size_t n = 0; n < values.size(); ++n) {
    line.append(' ');
    line.append_real(values[n]);
    if ((n + 1) % kValuesPerLine == 0 || n + 1 == values.size()) {
      line.append('\n');
      line.flush();
    }
  }
  if (values.empty()) {
    line.append(" \n");
    line.flush();
  }
}

}  // namespace tavo
