#include "qmc/statistics/exact_sum.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

namespace qmc {
namespace {

constexpr std::size_t kTop = ExactSum::kDigits - 1;

/// A normalised sum's two's complement in words of 32 bits, lowest first: every digit but
/// the top one is a word, and the top one (signed, 64 bits) two.
using Words = std::array<std::uint32_t, ExactSum::kDigits + 1>;

/// The bits [first, first + 53) of a magnitude (first + 84 may pass its last word).
std::uint64_t significand_at(const Words& magnitude, std::size_t first) {
  const std::size_t word = first / 32, shift = first % 32;
  auto at = [&](std::size_t i) -> std::uint64_t { return i < magnitude.size() ? magnitude[i] : 0; };
  const std::uint64_t low = at(word) | at(word + 1) << 32;
  const std::uint64_t high = at(word + 2);
  const std::uint64_t bits = (low >> shift) | (shift == 0 ? 0 : high << (64 - shift));
  return bits & ((std::uint64_t{1} << std::numeric_limits<double>::digits) - 1);
}

/// Whether a magnitude has a bit set below the bit `end`.
bool any_bit_below(const Words& magnitude, std::size_t end) {
  const std::size_t word = end / 32, shift = end % 32;
  for (std::size_t i = 0; i < word; ++i)
    if (magnitude[i] != 0) return true;
  return shift != 0 && (magnitude[word] & ((std::uint32_t{1} << shift) - 1)) != 0;
}

/// A magnitude in units of 2^-1074 rounded to the nearest double, ties to even.
double rounded(const Words& magnitude) {
  std::size_t word = magnitude.size();
  while (word > 0 && magnitude[word - 1] == 0) --word;
  if (word == 0) return 0.0;
  const std::size_t highest_bit = 32 * (word - 1) + static_cast<std::size_t>(std::bit_width(magnitude[word - 1])) - 1;
  constexpr std::size_t kSignificandBits = std::numeric_limits<double>::digits;
  if (highest_bit < kSignificandBits) {
    // Below 2^53 units (2^-1021): a subnormal or one of the least normal binade, exact.
    const std::uint64_t units = magnitude[0] | std::uint64_t{magnitude[1]} << 32;
    return std::ldexp(static_cast<double>(units), ExactSum::kUnitExponent);
  }
  // The 53 bits from the highest one, the bit after them (half an ulp) and whether any
  // bit below that is set.
  const std::size_t first = highest_bit + 1 - kSignificandBits;
  std::uint64_t significand = significand_at(magnitude, first);
  const bool half = (magnitude[(first - 1) / 32] >> ((first - 1) % 32) & 1) != 0;
  if (half && (any_bit_below(magnitude, first - 1) || (significand & 1) != 0)) ++significand;
  // 2^53 after a carry is exact too; beyond the largest double ldexp gives infinity.
  return std::ldexp(static_cast<double>(significand), static_cast<int>(first) + ExactSum::kUnitExponent);
}

}  // namespace

void ExactSum::add(std::span<const double> values) {
  for (const double x : values) add(x);
}

void ExactSum::add(const ExactSum& other) {
  // This normalised (below 2^32) and the other's digits (below 2^62 + 2^32) sum below 2^63.
  normalise();
  for (std::size_t i = 0; i < kTop; ++i) digits_[i] += other.digits_[i];
  if (__builtin_add_overflow(digits_[kTop], other.digits_[kTop], &digits_[kTop])) ++not_finite_;
  not_finite_ += other.not_finite_;
  normalise();
}

void ExactSum::normalise() {
  std::int64_t carry = 0;
  for (std::size_t i = 0; i < kTop; ++i) {
    // digit + carry = (digit >> 32 + low >> 32) 2^32 + low mod 2^32, none beyond 2^33.
    const std::int64_t digit = digits_[i];
    const std::int64_t low = (digit & static_cast<std::int64_t>(kDigitMask)) + carry;
    digits_[i] = low & static_cast<std::int64_t>(kDigitMask);
    carry = (digit >> kDigitBits) + (low >> kDigitBits);
  }
  if (__builtin_add_overflow(digits_[kTop], carry, &digits_[kTop])) ++not_finite_;
  additions_since_normalised_ = 0;
}

double ExactSum::value() const {
  if (not_finite_ != 0) return std::numeric_limits<double>::quiet_NaN();
  ExactSum sum = *this;
  sum.normalise();
  if (sum.not_finite_ != 0) return std::numeric_limits<double>::quiet_NaN();
  Words words{};
  for (std::size_t i = 0; i < kTop; ++i) words[i] = static_cast<std::uint32_t>(sum.digits_[i]);
  const auto top = static_cast<std::uint64_t>(sum.digits_[kTop]);
  words[kTop] = static_cast<std::uint32_t>(top);
  words[kTop + 1] = static_cast<std::uint32_t>(top >> 32);
  const bool negative = sum.digits_[kTop] < 0;
  if (negative) {
    // The magnitude: the two's complement negated, every word inverted and one added.
    std::uint32_t carry = 1;
    for (std::uint32_t& word : words) {
      word = ~word + carry;
      carry = carry != 0 && word == 0;
    }
  }
  const double magnitude = rounded(words);
  return negative ? -magnitude : magnitude;
}

ExactSum::Digits ExactSum::digits() const {
  ExactSum sum = *this;
  sum.normalise();
  Digits digits;
  for (std::size_t i = 0; i < kDigits; ++i) digits[i] = sum.digits_[i];
  digits[kDigits] = sum.not_finite_;
  return digits;
}

ExactSum ExactSum::from_digits(std::span<const std::int64_t> digits) {
  if (digits.size() != kDigits + 1)
    throw std::invalid_argument("ExactSum::from_digits: expected " + std::to_string(kDigits + 1) +
                                " digits, found " + std::to_string(digits.size()));
  if (digits[kDigits] < 0)
    throw std::invalid_argument("ExactSum::from_digits: expected a count of values that were not finite >= 0, found " +
                                std::to_string(digits[kDigits]));
  ExactSum sum;
  for (std::size_t i = 0; i < kDigits; ++i) sum.digits_[i] = digits[i];
  sum.not_finite_ = digits[kDigits];
  sum.normalise();
  return sum;
}

}  // namespace qmc
