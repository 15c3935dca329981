// The exact sum of doubles: sums whose correctly rounded results are known (by hand, and
// from Python's math.fsum for sets of random values), the same bits and digits in any order
// and any grouping over accumulators, and its capacity.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "qmc/statistics/exact_sum.hpp"

namespace {

using qmc::ExactSum;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kLeastSubnormal = std::numeric_limits<double>::denorm_min();

ExactSum sum_of(const std::vector<double>& values) {
  ExactSum sum;
  for (const double x : values) sum.add(x);
  return sum;
}

/// The bits of a double, for comparisons that tell +0 from -0 and print in hex.
std::string bits_of(double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%a (%016llx)", x, static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(x)));
  return text;
}

void expect_same_bits(double found, double expected, const std::string& name) {
  if (std::isnan(expected))
    EXPECT_TRUE(std::isnan(found)) << name << ": found " << bits_of(found);
  else
    EXPECT_EQ(bits_of(found), bits_of(expected)) << name;
}

TEST(ExactSum, SumsWithKnownCorrectlyRoundedResults) {
  const double two53 = 0x1p53;
  struct Case {
    std::string name;
    std::vector<double> values;
    double expected;
  };
  const std::vector<Case> cases = {
      {"cancellation", {1e308, 1, -1e308}, 1},
      {"cancellation of the large first", {1e308, -1e308, 1}, 1},
      {"a tie rounds to the even below", {two53, 1}, two53},
      {"a tie rounds to the even above", {two53 + 2, 1}, two53 + 4},
      {"just above a tie rounds up", {two53, 1, 0x1p-60}, two53 + 2},
      {"just below a tie rounds down", {two53 + 2, 1, -0x1p-60}, two53 + 2},
      {"a borrow through every digit below", {0x1p1000, -kLeastSubnormal}, 0x1p1000},
      {"a negative borrow through every digit below", {-0x1p1000, kLeastSubnormal}, -0x1p1000},
      {"three least subnormals", {kLeastSubnormal, kLeastSubnormal, kLeastSubnormal}, 3 * kLeastSubnormal},
      {"the least normal less the least subnormal", {DBL_MIN, -kLeastSubnormal}, 0x0.fffffffffffffp-1022},
      {"the least normal and the least subnormal", {DBL_MIN, kLeastSubnormal}, 0x1.0000000000001p-1022},
      {"the largest subnormal and the least, normal", {0x0.fffffffffffffp-1022, kLeastSubnormal}, DBL_MIN},
      {"beyond the doubles", {DBL_MAX, DBL_MAX}, kInf},
      {"beyond the doubles, negative", {-DBL_MAX, -DBL_MAX}, -kInf},
      {"beyond the doubles and back", {DBL_MAX, DBL_MAX, -DBL_MAX}, DBL_MAX},
      {"half an ulp above the largest double is a tie, to infinity", {DBL_MAX, 0x1p970}, kInf},
      {"just below that tie, the largest double", {DBL_MAX, 0x1p970, -kLeastSubnormal}, DBL_MAX},
      {"a negative tie to the even", {-1, -0x1p-53}, -1},
      {"a negative sum rounded", {-0.1, -0.2}, -0x1.3333333333334p-2},
      {"a negative sum of opposite signs", {1, -3, 0.5}, -1.5},
      {"no values", {}, 0.0},
      {"negative zeros", {-0.0, -0.0}, 0.0},
      {"a cancelled sum is +0", {-1.5, 1.5}, 0.0},
      {"the largest doubles cancelled", {-DBL_MAX, DBL_MAX}, 0.0},
      {"NaN", {1, kNaN}, kNaN},
      {"infinity", {kInf}, kNaN},
      {"infinities of both signs", {kInf, -kInf}, kNaN},
      {"an infinity among finite values", {2, -kInf, 1}, kNaN},
  };
  for (const Case& c : cases) expect_same_bits(sum_of(c.values).value(), c.expected, c.name);
}

/// splitmix64: the draws of the random sets, the same in tests/qmc/exact-sum-fsum.py.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t operator()() {
    std::uint64_t z = state_ += 0x9e3779b97f4a7c15;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

/// Values of random signs and fractions with biased exponents in [lowest, highest].
std::vector<double> draw(std::uint64_t seed, std::size_t count, std::uint64_t lowest, std::uint64_t highest) {
  SplitMix64 draws(seed);
  std::vector<double> values(count);
  for (double& x : values) {
    const std::uint64_t first = draws();
    const std::uint64_t exponent = lowest + draws() % (highest - lowest + 1);
    x = std::bit_cast<double>((first & std::uint64_t{1} << 63) | exponent << 52 | (first & ((std::uint64_t{1} << 52) - 1)));
  }
  return values;
}

struct RandomSet {
  std::string name;
  std::uint64_t seed;
  std::size_t count;
  std::uint64_t lowest, highest;
  bool cancelling;  ///< followed by its values negated and small values of another seed
  double expected;  ///< math.fsum of the values

  std::vector<double> values() const {
    std::vector<double> values = draw(seed, count, lowest, highest);
    if (cancelling) {
      for (std::size_t i = 0; i < count; ++i) values.push_back(-values[i]);
      const std::vector<double> small = draw(seed + 100, count, 1000, 1010);
      values.insert(values.end(), small.begin(), small.end());
    }
    return values;
  }
};

// The expected sums printed by `python3 tests/qmc/exact-sum-fsum.py` (math.fsum, correctly
// rounded, checked there against the exact rational sum).
const std::vector<RandomSet> kRandomSets = {
    {"ten binades about one", 1, 10000, 1020, 1030, false, 0x1.b7e40a466c985p+13},
    {"forty binades", 2, 10000, 1003, 1043, false, 0x1.7129e4bf981efp+21},
    {"every binade to 2^1017", 3, 10000, 0, 2040, false, -0x1.09a4a57e4dcb1p+1017},
    {"subnormals and the least normals", 4, 10000, 0, 2, false, -0x1.1ad343c88bf21p-1016},
    {"large values cancelled, small left", 5, 5000, 1900, 2000, true, 0x1.9d2161b6364dep-8},
};

TEST(ExactSum, SumsOfRandomValuesAreMathFsums) {
  for (const RandomSet& set : kRandomSets) expect_same_bits(sum_of(set.values()).value(), set.expected, set.name);
}

/// The element-wise integer sum of accumulators' digits, as a sum over processes makes it.
ExactSum::Digits summed_digits(const std::vector<ExactSum>& sums) {
  ExactSum::Digits total{};
  for (const ExactSum& sum : sums) {
    const ExactSum::Digits digits = sum.digits();
    for (std::size_t i = 0; i < total.size(); ++i) total[i] += digits[i];
  }
  return total;
}

TEST(ExactSum, SameDigitsAndBitsInAnyOrderAndGrouping) {
  std::mt19937_64 random(7);
  for (const RandomSet& set : kRandomSets) {
    std::vector<double> values = set.values();
    // Values that are not finite are counted alike in any order.
    const bool with_not_finite = set.name == "forty binades";
    if (with_not_finite) values.insert(values.begin() + 17, {kNaN, kInf, -kInf});
    const ExactSum in_order = sum_of(values);
    const ExactSum::Digits digits = in_order.digits();
    const double expected = with_not_finite ? kNaN : set.expected;
    expect_same_bits(in_order.value(), expected, set.name);
    for (int shuffle = 0; shuffle < 4; ++shuffle) {
      std::shuffle(values.begin(), values.end(), random);
      EXPECT_EQ(sum_of(values).digits(), digits) << set.name << ", shuffle " << shuffle;
    }
    for (const std::size_t k : {2, 3, 16, 1000}) {
      const std::string name = set.name + ", " + std::to_string(k) + " accumulators";
      // Each value to an accumulator drawn at random, as walkers spread over ranks.
      std::vector<ExactSum> parts(k);
      std::uniform_int_distribution<std::size_t> part(0, k - 1);
      for (const double x : values) parts[part(random)].add(x);
      const ExactSum::Digits total = summed_digits(parts);
      const ExactSum combined = ExactSum::from_digits(total);
      EXPECT_EQ(combined.digits(), digits) << name;
      expect_same_bits(combined.value(), expected, name);
      // And the parts added to one another, in a random order.
      std::shuffle(parts.begin(), parts.end(), random);
      ExactSum merged;
      for (const ExactSum& p : parts) merged.add(p);
      EXPECT_EQ(merged.digits(), digits) << name << ", merged";
    }
  }
}

TEST(ExactSum, AddingAnAccumulatorIsAddingItsValues) {
  const std::vector<double> first = kRandomSets[2].values(), second = kRandomSets[3].values();
  std::vector<double> both = first;
  both.insert(both.end(), second.begin(), second.end());
  ExactSum sum = sum_of(first);
  sum.add(sum_of(second));
  EXPECT_EQ(sum.digits(), sum_of(both).digits());
  // Onto itself: twice the sum.
  ExactSum twice = sum_of(first);
  twice.add(twice);
  std::vector<double> first_twice = first;
  first_twice.insert(first_twice.end(), first.begin(), first.end());
  EXPECT_EQ(twice.digits(), sum_of(first_twice).digits());
  // An accumulator that has counted a value that is not finite makes the sum NaN.
  ExactSum with_nan;
  with_nan.add(kNaN);
  sum.add(with_nan);
  EXPECT_TRUE(std::isnan(sum.value()));
  EXPECT_EQ(sum.digits().back(), 1);
}

TEST(ExactSum, HoldsTwoToTheThirtyOneLargestDoublesSummedOverTwoToTheTwentyAccumulators) {
  // 2^n times a value, by adding the sum to itself n times.
  auto doubled = [](double x, int n) {
    ExactSum sum;
    sum.add(x);
    for (int i = 0; i < n; ++i) sum.add(sum);
    return sum;
  };
  const ExactSum most = doubled(DBL_MAX, 31);
  EXPECT_EQ(most.value(), kInf);
  ExactSum back = most;
  back.add(doubled(-DBL_MAX, 31));
  back.add(DBL_MAX);
  EXPECT_EQ(back.value(), DBL_MAX);
  // 2^20 such accumulators' digits summed element-wise: no digit overflows.
  ExactSum::Digits digits = most.digits();
  for (std::int64_t& digit : digits) ASSERT_FALSE(__builtin_mul_overflow(digit, std::int64_t{1} << 20, &digit));
  ExactSum all = ExactSum::from_digits(digits);
  EXPECT_EQ(all.digits(), doubled(DBL_MAX, 51).digits());
  all.add(doubled(-DBL_MAX, 51));
  all.add(-DBL_MAX);
  EXPECT_EQ(all.value(), -DBL_MAX);
}

TEST(ExactSum, DigitsStayExactOverMoreThanTwoToTheThirtyOneAdditions) {
  // -(2^53 - 1) 2^-1043: its significand, shifted by 31 within its digit, puts 2^32 - 1
  // into the next digit at each addition, which overflows 63 bits after 2^31 additions
  // unless the carries are propagated in between. (Added by add(span), in the library,
  // which is optimised in every build.)
  const std::uint64_t significand = (std::uint64_t{1} << 53) - 1;
  const double x = -std::ldexp(static_cast<double>(significand), -1043);
  const std::vector<double> block(std::size_t{1} << 16, x);
  ExactSum sum;
  const std::uint64_t blocks = (std::uint64_t{1} << 15) + (std::uint64_t{1} << 4);
  for (std::uint64_t b = 0; b < blocks; ++b) sum.add(block);
  // (2^31 + 2^20)(2^53 - 1) = 2^84 + 2^73 - 2^31 - 2^20, nearest with 53 bits:
  // 2^84 + 2^73 - 2^32, as (2^52 + 2^41 - 1) 2^32.
  const double expected = -std::ldexp(0x1p52 + 0x1p41 - 1, 32 - 1043);
  expect_same_bits(sum.value(), expected, "2^31 + 2^20 additions");
  // The same sum from a few additions of the total's pieces, each exact as a double.
  ExactSum pieces;
  pieces.add(-0x1p84 * 0x1p-1043);
  pieces.add(-0x1p73 * 0x1p-1043);
  pieces.add(0x1p31 * 0x1p-1043);
  pieces.add(0x1p20 * 0x1p-1043);
  EXPECT_EQ(sum.digits(), pieces.digits());
}

TEST(ExactSum, DigitsAreNormalisedAndFromDigitsTakesThemBack) {
  // Every digit but the top one in [0, 2^32), for sums of either sign: the bound on
  // element-wise sums over many accumulators rests on it.
  for (const RandomSet& set : kRandomSets) {
    const ExactSum sum = sum_of(set.values());
    const ExactSum::Digits digits = sum.digits();
    for (std::size_t i = 0; i + 1 < ExactSum::kDigits; ++i)
      EXPECT_TRUE(digits[i] >= 0 && digits[i] < std::int64_t{1} << 32) << set.name << ", digit " << i;
    EXPECT_EQ(digits[ExactSum::kDigits - 1] < 0, set.expected < 0) << set.name;
    const ExactSum back = ExactSum::from_digits(digits);
    EXPECT_EQ(back.digits(), digits) << set.name;
    expect_same_bits(back.value(), set.expected, set.name);
  }
}

TEST(ExactSum, FromDigitsRefusesTheWrongNumberOfDigitsAndANegativeCount) {
  const ExactSum::Digits digits = sum_of({1.5, -0x1p-1000}).digits();
  EXPECT_THROW(ExactSum::from_digits(std::span(digits).first(ExactSum::kDigits)), std::invalid_argument);
  std::vector<std::int64_t> longer(digits.begin(), digits.end());
  longer.push_back(0);
  EXPECT_THROW(ExactSum::from_digits(longer), std::invalid_argument);
  ExactSum::Digits negative_count = digits;
  negative_count.back() = -1;
  EXPECT_THROW(ExactSum::from_digits(negative_count), std::invalid_argument);
}

}  // namespace
