// The exponent triples in summation order, held against the published list, and their
// count for other orders (the same count as the packing order of the coefficient file).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "terms/three_body_triples.hpp"

namespace {

using tavo::ExponentTriple;

std::vector<ExponentTriple> summation_triples(std::int32_t ncord) {
  std::vector<ExponentTriple> triples;
  tavo::for_each_summation_triple(ncord, [&](ExponentTriple t) { triples.push_back(t); });
  return triples;
}

/// (p, k, l -> m) as the published list writes them.
ExponentTriple t(std::int32_t p, std::int32_t k, std::int32_t l, std::int32_t m) { return {l, k, p, m}; }

TEST(SummationTriples, AreThePublishedTwentyThreeInOrder) {
  EXPECT_THAT(summation_triples(5),
              ::testing::ElementsAre(t(2, 0, 0, 1), t(2, 1, 1, 0),                                         //
                                     t(3, 0, 1, 1), t(3, 1, 0, 1), t(3, 1, 2, 0), t(3, 2, 1, 0),           //
                                     t(4, 0, 0, 2), t(4, 0, 2, 1), t(4, 1, 1, 1), t(4, 1, 3, 0),           //
                                     t(4, 2, 0, 1), t(4, 2, 2, 0), t(4, 3, 1, 0),                          //
                                     t(5, 0, 1, 2), t(5, 0, 3, 1), t(5, 1, 0, 2), t(5, 1, 2, 1),           //
                                     t(5, 1, 4, 0), t(5, 2, 1, 1), t(5, 2, 3, 0), t(5, 3, 0, 1),           //
                                     t(5, 3, 2, 0), t(5, 4, 1, 0)));
}

TEST(SummationTriples, CountMatchesTheCoefficientCountForEveryOrder) {
  const std::vector<std::pair<std::int32_t, std::size_t>> counts = {{-1, 0}, {0, 0}, {1, 0},  {2, 2},  {3, 6},
                                                                    {4, 13}, {6, 37}, {7, 55}, {8, 78}};
  for (const auto& [ncord, count] : counts) EXPECT_EQ(summation_triples(ncord).size(), count) << "ncord " << ncord;
}

// Every triple satisfies the rules it is defined by; none falls outside the coefficient table.
TEST(SummationTriples, EveryTripleIsAcceptedAndInsideTheCoefficientTable) {
  for (const ExponentTriple& x : summation_triples(8)) {
    const std::int32_t lmax = x.k != 0 ? x.p - x.k : x.p - 2;
    EXPECT_GE(x.l, 0);
    EXPECT_LE(x.l, lmax);
    EXPECT_LT(x.k, x.p);
    EXPECT_GE(x.m, 0);
    EXPECT_EQ(x.k + x.m + (x.m + x.l), x.p);
    EXPECT_LE(x.l, 8 - 1);
    EXPECT_LE(x.m + x.l, 8);
  }
}

}  // namespace
