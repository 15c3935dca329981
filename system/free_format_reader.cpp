/*
 * Scans a file byte by byte into doubles, counting lines on the way so that an error can name its
 * place. Bytes go from fill() into one chunk, then through peek() and advance() to read(), which
 * checks each value with a state machine while building a normalised copy for convert(). The
 * scanning methods share the window begin_ to end_ and the pair line_, line_has_bytes_, so bytes
 * are consumed through advance() or skip_rest_of_line(), which keep these in step. Nothing is
 * rewound: reads must come in file order, with finish() after the last.
 */
#include "system/free_format_reader.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <system_error>

#include "entities/state.hpp"
#include "system/input_error.hpp"
#include "system/input_file.hpp"

namespace tavo {
namespace {

// 65536 bytes, the whole capacity of the buffer. It must exceed the largest `wanted` given to
// fill(), which is 2 here.
constexpr std::size_t kChunkSize = std::size_t{1} << 16;

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_exponent_letter(int c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }

/// The grammar of a value, one byte at a time:
///   [+-] ( digits [ . [digits] ] | . digits ) [ (E|e|D|d) [+-] digits ]
enum class NumberState { start, sign, integer, point, point_first, fraction, exponent_letter, exponent_sign, exponent, invalid };

// Takes one step per byte: "1.5D-3" passes through integer, point, fraction, exponent_letter,
// exponent_sign and exponent. Once invalid, a value stays invalid.
NumberState next_state(NumberState state, int c) {
  switch (state) {
    case NumberState::start:
      if (c == '+' || c == '-') return NumberState::sign;
      // The sign is optional, so a first byte that is no sign is judged as if one had just been
      // read.
      [[fallthrough]];
    case NumberState::sign:
      if (is_digit(c)) return NumberState::integer;
      if (c == '.') return NumberState::point_first;
      return NumberState::invalid;
    case NumberState::integer:
      if (is_digit(c)) return NumberState::integer;
      if (c == '.') return NumberState::point;
      if (is_exponent_letter(c)) return NumberState::exponent_letter;
      return NumberState::invalid;
    case NumberState::point:
    case NumberState::fraction:
      if (is_digit(c)) return NumberState::fraction;
      if (is_exponent_letter(c)) return NumberState::exponent_letter;
      return NumberState::invalid;
    // Kept apart from `point` because a lone "." holds no digit: "1." is complete, while "." still
    // needs a digit and cannot take an exponent.
    case NumberState::point_first:
      if (is_digit(c)) return NumberState::fraction;
      return NumberState::invalid;
    case NumberState::exponent_letter:
      if (c == '+' || c == '-') return NumberState::exponent_sign;
      [[fallthrough]];
    case NumberState::exponent_sign:
    case NumberState::exponent:
      if (is_digit(c)) return NumberState::exponent;
      return NumberState::invalid;
    case NumberState::invalid:
      break;
  }
  return NumberState::invalid;
}

// The states in which a value may end. A sign, a leading point or an exponent letter without
// digits after it is not a number yet.
bool is_complete(NumberState state) {
  return state == NumberState::integer || state == NumberState::point || state == NumberState::fraction ||
         state == NumberState::exponent;
}

/// The decimal order of magnitude of a nonzero value of the grammar (normalised: no '+',
/// exponent letter 'e'), saturated far beyond the range of a double. Only its sign is used.
long long decimal_magnitude(std::string_view text) {
  constexpr long long kSaturation = 1'000'000'000'000LL;
  std::size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
  long long integer_digits = 0;  // significant digits before the point
  long long leading_zeros = 0;   // zeros after the point before the first nonzero digit
  bool nonzero_seen = false;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    if (text[i] != '0') nonzero_seen = true;
    // Leading zeros do not count: "0012" has 2 integer digits.
    if (nonzero_seen && integer_digits < kSaturation) ++integer_digits;
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && is_digit(text[i]); ++i) {
      if (!nonzero_seen && text[i] == '0') {
        if (leading_zeros < kSaturation) ++leading_zeros;
      } else {
        nonzero_seen = true;
      }
    }
  }
  long long exponent = 0;
  if (i < text.size() && text[i] == 'e') {
    ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    // Clamping at each step keeps a very long exponent from overflowing; kSaturation * 10 + 9
    // still fits in a long long.
    for (; i < text.size(); ++i) exponent = std::min(kSaturation, exponent * 10 + (text[i] - '0'));
    if (negative) exponent = -exponent;
  }
  // The power of ten of the first nonzero digit: "123e-400" gives 3 - 1 - 400 = -398, and "0.05e3"
  // gives 3 - 1 - 1 = 1, as 0.05e3 is 5e1.
  return integer_digits > 0 ? integer_digits - 1 + exponent : exponent - leading_zeros - 1;
}

enum class Conversion { ok, beyond_range };

/// Converts a complete value of the grammar, normalised as above. A value too small for a
/// double becomes the nearest double (a zero of its sign when it rounds to zero).
Conversion convert(std::string_view text, double& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc()) return end == text.data() + text.size() ? Conversion::ok : Conversion::beyond_range;
  // from_chars reports too large and too small with the same error and leaves `value` unchanged,
  // so the magnitude decides: "1e-400" gives -400 and becomes 0, while "1e400" gives 400 and is
  // refused.
  if (error == std::errc::result_out_of_range && decimal_magnitude(text) < 0) {
    value = text[0] == '-' ? -0.0 : 0.0;
    return Conversion::ok;
  }
  return Conversion::beyond_range;
}

}  // namespace

FreeFormatReader::FreeFormatReader(std::string file_name, Trace* trace, ReadEnd read_end)
    : file_name_(std::move(file_name)), read_end_(read_end) {
  // Uses the member, since the parameter has been moved from.
  descriptor_ = open_input_file(file_name_, trace);
  // Not zeroed: only the bytes a read has filled are ever looked at, and zeroing the whole
  // chunk would touch all its pages for a file of a few hundred bytes.
  buffer_ = std::make_unique_for_overwrite<char[]>(kChunkSize);
}

FreeFormatReader::~FreeFormatReader() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

// May move the unread bytes to the front of the buffer, so a pointer into the buffer taken before
// a call must not be used after it. Returns false only when the file ends first.
bool FreeFormatReader::fill(std::size_t wanted) {
  while (end_ - begin_ < wanted && !end_of_file_) {
    // Makes room behind the unread bytes. Without it a byte left at the very end of the chunk
    // would leave a read of size 0, whose result 0 would pass for the end of the file.
    if (begin_ > 0) {
      std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    const ssize_t count = ::read(descriptor_, buffer_.get() + end_, kChunkSize - end_);
    if (count > 0) {
      end_ += static_cast<std::size_t>(count);
    } else if (count == 0) {
      // Remembered, so later calls do not read the descriptor again. An interrupted read (EINTR)
      // matches no branch and is simply retried by the loop.
      end_of_file_ = true;
    } else if (errno != EINTR) {
      // Saved first, because building the message could change errno.
      const int error_number = errno;
      throw InputError(file_name_, static_cast<int>(std::min<long long>(line_, INT_MAX)), "readable contents",
                       read_error_text(error_number));
    }
  }
  return end_ - begin_ >= wanted;
}

int FreeFormatReader::peek() {
  if (begin_ == end_ && !fill(1)) return -1;
  // Through unsigned char, so that byte 0xFF becomes 255 and is not confused with the -1 of the
  // end of the file.
  return static_cast<unsigned char>(buffer_[begin_]);
}

int FreeFormatReader::peek_second() {
  if (end_ - begin_ < 2 && !fill(2)) return -1;
  return static_cast<unsigned char>(buffer_[begin_ + 1]);
}

// Requires an unread byte in the buffer, so a peek() or at_separator() that found one comes first.
void FreeFormatReader::advance() {
  if (buffer_[begin_++] == '\n') {
    ++line_;
    line_has_bytes_ = false;
  } else {
    line_has_bytes_ = true;
  }
}

void FreeFormatReader::skip_rest_of_line() {
  while (begin_ < end_ || fill(1)) {
    const char* start = buffer_.get() + begin_;
    // Searches a chunk at a time instead of byte by byte, so it must update line_ and
    // line_has_bytes_ itself, as advance() would.
    const void* newline = std::memchr(start, '\n', end_ - begin_);
    if (newline != nullptr) {
      begin_ += static_cast<std::size_t>(static_cast<const char*>(newline) - start) + 1;
      ++line_;
      line_has_bytes_ = false;
      return;
    }
    begin_ = end_;
    line_has_bytes_ = true;
  }
}

bool FreeFormatReader::at_separator() {
  const int c = peek();
  if (c < 0 || c == ' ' || c == '\t' || c == ',' || c == '\n') return true;
  // A carriage return separates only before a newline or at the end of the file. Elsewhere it
  // counts as a byte of a value, which the grammar then refuses.
  if (c == '\r') {
    const int after = peek_second();
    return after < 0 || after == '\n';
  }
  return false;
}

int FreeFormatReader::last_line() const {
  // After a final newline line_ is already one past the last line: for "1\n2\n" it is 3 with no
  // bytes consumed, so the answer is 2. An empty file gives 1.
  const long long last = line_has_bytes_ ? line_ : std::max(line_ - 1, 1LL);
  return static_cast<int>(std::min<long long>(last, INT_MAX));
}

void FreeFormatReader::fail(long long line, const ValueNamer& name_of_value, std::size_t index,
                            std::string found) const {
  throw InputError(file_name_, static_cast<int>(std::min<long long>(line, INT_MAX)), name_of_value(index),
                   std::move(found));
}

// Leaves the value itself unread, and with `across_lines` false the newline too, so line_ is still
// the line to report or to skip.
bool FreeFormatReader::value_follows(bool across_lines) {
  for (int c = peek(); c >= 0; c = peek()) {
    if (c == '\n' && !across_lines) return false;
    if (c != ' ' && c != '\t' && c != ',' && c != '\n' && !(c == '\r' && at_separator())) return true;
    advance();
  }
  return false;
}

// Elements are stored as they are converted, so a read that throws leaves the earlier ones already
// overwritten.
void FreeFormatReader::read(std::span<double> values, const ValueNamer& name_of_value, const ReadNamer& name_of_read) {
  enum class Last { nothing, value, comma };
  Last last = Last::nothing;
  std::size_t index = 0;
  long long first_value_line = 0;
  while (index < values.size()) {
    const int c = peek();
    if (c < 0) {
      // A file of one newline is not empty in this sense: line_ is 2 by then.
      const bool empty_file = line_ == 1 && !line_has_bytes_;
      fail(last_line(), name_of_value, index, empty_file ? "end of file (the file is empty)" : "end of file");
    }
    if (c == ' ' || c == '\t' || c == '\n' || (c == '\r' && at_separator())) {
      advance();
      continue;
    }
    // Line ends do not reset `last`, so "1," followed by a line starting with "," is also an empty
    // value. A comma after the final value is not seen by this loop.
    if (c == ',') {
      if (last == Last::nothing) fail(line_, name_of_value, index, "an empty value before a comma");
      if (last == Last::comma) fail(line_, name_of_value, index, "an empty value between two commas");
      last = Last::comma;
      advance();
      continue;
    }

    // A value: every byte up to the next separator.
    const long long value_line = line_;
    NumberState state = NumberState::start;
    number_text_.clear();
    shown_text_.clear();
    bool cut = false;
    // Runs at least once, since separators were handled above. at_separator() also guarantees that
    // buffer_[begin_] is filled.
    while (!at_separator()) {
      const char byte = buffer_[begin_];
      advance();
      if (shown_text_.size() < kShownLength) {
        shown_text_ += byte;
      } else {
        cut = true;
      }
      // The rest of a bad value is still consumed, so that the message can quote more than its
      // valid beginning.
      if (state == NumberState::invalid) continue;
      state = next_state(state, static_cast<unsigned char>(byte));
      // Only the leading '+' is dropped; one in the exponent puts the state at exponent_sign and
      // is kept, so "+1.5D+3" becomes "1.5e+3".
      if (byte == '+' && (state == NumberState::sign)) continue;  // from_chars takes no leading '+'
      number_text_ += is_exponent_letter(static_cast<unsigned char>(byte)) ? 'e' : byte;
    }
    double value = 0.0;
    if (!is_complete(state)) fail(value_line, name_of_value, index, quoted_text(shown_text_, cut));
    if (convert(number_text_, value) != Conversion::ok)
      fail(value_line, name_of_value, index, quoted_text(shown_text_, cut) + " (beyond the range of a double)");
    if (index == 0) first_value_line = value_line;
    // Recorded with the last value only, so a failed read leaves the lines of the previous
    // complete one.
    if (index + 1 == values.size()) {
      read_lines_[0] = first_value_line;
      read_lines_[1] = value_line;
    }
    values[index++] = value;
    last = Last::value;
  }
  // With no values the loop has consumed nothing, and skipping a line here would take it from the
  // next read.
  if (values.empty()) return;
  // Checked before the rest of the line is skipped, while a surplus value can still be seen. After
  // 6 values the message says "a 7th value".
  if (read_end_ == ReadEnd::refuse_more_values && value_follows(false))
    throw InputError(file_name_, static_cast<int>(std::min<long long>(line_, INT_MAX)), "the end of " + name_of_read(),
                     an_ordinal(values.size() + 1) + " value");
  skip_rest_of_line();
}

void FreeFormatReader::finish(const ReadNamer& name_of_last_read) {
  // When it looks, it passes over blank lines first, so line_ is that of the first surplus value.
  if (read_end_ != ReadEnd::refuse_more_values || !value_follows(true)) return;
  const long long line = line_;
  std::string shown;
  bool cut = false;
  while (!at_separator()) {
    if (shown.size() < kShownLength) {
      shown += buffer_[begin_];
    } else {
      cut = true;
    }
    advance();
  }
  throw InputError(file_name_, static_cast<int>(std::min<long long>(line, INT_MAX)),
                   "the end of the file after " + name_of_last_read(), quoted_text(shown, cut));
}

std::array<double, 3> read_position(FreeFormatReader& file, std::string_view particle, std::int32_t index) {
  static constexpr std::array<const char*, 3> kAxes{"x", "y", "z"};
  std::array<double, 3> xyz{};
  const auto particle_name = [&] { return std::string(particle) + " " + std::to_string(index); };
  file.read(
      xyz, [&](std::size_t axis) { return std::string("coordinate ") + kAxes[axis] + " of " + particle_name(); },
      [&] { return "the coordinates of " + particle_name(); });
  return xyz;
}

// The article follows the number as spoken, so only its leading group of thousands matters: 18500
// reduces to 18, "an 18500th", and 1100 to 1, "a 1100th".
std::string an_ordinal(std::size_t n) {
  // Said "eight", "eleven", "eighteen", "eighty...", "eight hundred...": an.
  std::size_t leading = n;
  while (leading >= 1000) leading /= 1000;
  const bool vowel = leading == 8 || leading == 11 || leading == 18 || (leading >= 80 && leading < 90) ||
                     (leading >= 800 && leading < 900);
  return (vowel ? "an " : "a ") + ordinal(n);
}

ReadEnd read_end_of(const Graph& g) {
  return g.reads_held_to_counts ? ReadEnd::refuse_more_values : ReadEnd::discard_rest_of_line;
}

std::string ordinal(std::size_t n) {
  const std::size_t last_two = n % 100;
  const char* suffix = "th";
  // Numbers ending in 11, 12 or 13 keep "th" whatever their last digit: 111 gives "111th", but 121
  // gives "121st".
  if (last_two < 11 || last_two > 13) {
    if (n % 10 == 1) suffix = "st";
    if (n % 10 == 2) suffix = "nd";
    if (n % 10 == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

}  // namespace tavo
