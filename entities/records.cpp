#include "entities/records.hpp"

#include <charconv>
#include <cmath>
#include <iostream>

namespace tavo {
namespace {
std::ostream* redirected = nullptr;
constexpr int kValuesPerLine = 4;
constexpr int kSignificantDigits = 17;
}  // namespace

std::ostream& output() { return redirected != nullptr ? *redirected : std::cout; }
void set_output(std::ostream* stream) { redirected = stream; }

std::string format_real(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  char digits[40];
  const auto [end, error] =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific, kSignificantDigits - 1);
  (void)error;  // 40 characters hold every double in this form
  std::string text(digits, end);
  // to_chars writes "1.2345678901234567e-02"; the system's form has a capital exponent
  // letter and a sign position before the digits.
  text[text.find('e')] = 'E';
  if (text.front() != '-') text.insert(text.begin(), ' ');
  return text;
}

void write_text(std::string_view text) { output() << ' ' << text << '\n'; }

void write_real(double value) { output() << ' ' << format_real(value) << '\n'; }

void write_labelled(std::string_view label, double value) {
  output() << ' ' << label << ' ' << format_real(value) << '\n';
}

void write_array(std::span<const double> values) {
  std::ostream& out = output();
  for (std::size_t n = 0; n < values.size(); ++n) {
    out << ' ' << format_real(values[n]);
    if ((n + 1) % kValuesPerLine == 0 || n + 1 == values.size()) out << '\n';
  }
  if (values.empty()) out << " \n";
}

}  // namespace tavo
