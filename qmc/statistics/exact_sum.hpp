#pragma once
// The exact sum of doubles, the same bits whatever the order and the grouping of the values.
//
// Every finite double is an integer multiple of the least subnormal, 2^-1074, so a sum of
// doubles is an integer in that unit. ExactSum holds it as a fixed-point number: kDigits
// signed 64-bit digits of 32 bits each, digit i of weight 2^(32 i) units. Adding a value
// adds its 53-bit significand, shifted to its place, to at most three digits; the digits'
// spare 32 bits absorb the carries, which are propagated (the digits normalised) only every
// kAdditionsBetweenCarries additions. Integer additions are exact and associative, so the
// sum, and its correctly rounded value, do not depend on the order in which the values
// came nor on how they were split among accumulators.
//
// A sum over processes: each adds its own values, and the element-wise integer sum of the
// accumulators' digits() (MPI_Allreduce's MPI_SUM of MPI_INT64_T) is the digits of the sum
// of all the values, which from_digits() takes back.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace qmc {

class ExactSum {
 public:
  /// log2 of the unit, the least subnormal: -1074.
  static constexpr int kUnitExponent =
      std::numeric_limits<double>::min_exponent - std::numeric_limits<double>::digits;
  /// The largest finite double is below 2^1024, 2^2098 units.
  static constexpr std::size_t kMagnitudeBits =
      static_cast<std::size_t>(std::numeric_limits<double>::max_exponent - kUnitExponent);
  /// log2 of the additions of the largest double whose sum, with its sign, fits in kDigits
  /// digits of 32 bits. The top digit has 64 bits and holds 2^32 times more, which the
  /// element-wise sums of several accumulators' digits take.
  static constexpr std::size_t kAdditionsBits = 31;
  static constexpr std::size_t kDigitBits = 32;
  /// 67: the magnitude, 2^31 additions of it and a sign, in digits of 32 bits.
  static constexpr std::size_t kDigits = (kMagnitudeBits + kAdditionsBits + 1 + kDigitBits - 1) / kDigitBits;
  /// Additions between two normalisations: each adds less than 2^32 to a digit's magnitude,
  /// so the digits stay below 2^62 + 2^32, and the sum of two accumulators' digits in
  /// add(const ExactSum&) below 2^63.
  static constexpr std::uint32_t kAdditionsBetweenCarries = std::uint32_t{1} << 30;
  static_assert(((std::uint64_t{kAdditionsBetweenCarries} + 2) << kDigitBits) <=
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
  /// Accumulators whose digits() may be summed element-wise at once: the normalised digits
  /// are below 2^32 and the top one below 2^17 for 2^31 additions of the largest double,
  /// so that 2^20 of them stay far from the 64-bit integers' bounds.
  static constexpr std::size_t kMostAccumulatorsSummed = std::size_t{1} << 20;

  /// digits(): the kDigits digits, then the count of the values that were not finite.
  using Digits = std::array<std::int64_t, kDigits + 1>;

  /// Adds x; a value that is not finite (NaN or an infinity) is counted, not added.
  void add(double x);
  /// Adds each value in turn.
  void add(std::span<const double> values);
  /// Adds the other accumulator's sum and its count of values that were not finite: the
  /// same as adding its values here.
  void add(const ExactSum& other);

  /// The exact sum correctly rounded to the nearest double, ties to even: NaN when a value
  /// that was not finite was added (or the digits' capacity was exceeded, which 2^31
  /// additions of the largest double do not reach), +-infinity when the exact sum rounds
  /// beyond the largest double, +0 when it is 0.
  double value() const;

  /// The digits normalised: each in [0, 2^32) but the top one, which is signed and carries
  /// the sum's sign; then the count of values that were not finite. One sum has one set of
  /// digits, whatever the order of its values. The element-wise sum of up to
  /// kMostAccumulatorsSummed accumulators' digits is the digits (not normalised) of the sum
  /// of all their values.
  Digits digits() const;
  /// The accumulator whose digits() are these, or whose sum is the sum of the accumulators
  /// whose digits were summed element-wise into these. Throws std::invalid_argument when
  /// there are not kDigits + 1 of them or the count of values that were not finite is
  /// negative.
  static ExactSum from_digits(std::span<const std::int64_t> digits);

 private:
  static constexpr std::uint64_t kDigitMask = (std::uint64_t{1} << kDigitBits) - 1;
  static constexpr int kFractionBits = std::numeric_limits<double>::digits - 1;
  static constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << kFractionBits) - 1;
  static constexpr std::uint32_t kExponentMask = 0x7ff;  ///< the biased exponent of an infinity or NaN

  /// Propagates the carries: every digit but the top one into [0, 2^32), the same number.
  /// A top digit beyond the 64-bit integers counts the sum as lost (as a value that is not
  /// finite).
  void normalise();

  /// The sum is the sum over i of digits_[i] 2^(32 i) units (2^(32 i - 1074)).
  std::array<std::int64_t, kDigits> digits_{};
  /// The values that were not finite, and lost sums: value() is NaN while it is not 0.
  std::int64_t not_finite_ = 0;
  /// Additions since the digits were last normalised (< kAdditionsBetweenCarries).
  std::uint32_t additions_since_normalised_ = 0;
};

inline void ExactSum::add(double x) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const auto biased_exponent = static_cast<std::uint32_t>(bits >> kFractionBits) & kExponentMask;
  if (biased_exponent == kExponentMask) [[unlikely]] {
    ++not_finite_;
    return;
  }
  // x = significand 2^(position - 1074): a normal number has the hidden bit and its biased
  // exponent less one as the position; a subnormal (and zero) has position 0.
  const std::uint64_t normal = biased_exponent != 0;
  const std::uint64_t significand = (bits & kFractionMask) | (normal << kFractionBits);
  const std::uint32_t position = biased_exponent - static_cast<std::uint32_t>(normal);
  const std::uint32_t digit = position / kDigitBits, shift = position % kDigitBits;
  // The significand shifted into its first digit, 53 + 31 bits at most: bits 0-63 and 64-84.
  const std::uint64_t low = significand << shift;
  const std::uint64_t high = significand >> (63 - shift) >> 1;
  // Each piece negated for a negative x: (p ^ -1) + 1 = -p.
  const std::int64_t negative = -static_cast<std::int64_t>(bits >> 63);
  digits_[digit] += (static_cast<std::int64_t>(low & kDigitMask) ^ negative) - negative;
  digits_[digit + 1] += (static_cast<std::int64_t>(low >> kDigitBits) ^ negative) - negative;
  digits_[digit + 2] += (static_cast<std::int64_t>(high) ^ negative) - negative;
  if (++additions_since_normalised_ == kAdditionsBetweenCarries) [[unlikely]] normalise();
}

}  // namespace qmc
