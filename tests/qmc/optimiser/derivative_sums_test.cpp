// The sums of derivative products: each product in its place (O_i E_j, not O_j E_i), two
// sets merged as if their samples had been added to one, and mismatched sizes refused; the
// packed form that travels between ranks adds as the sums themselves do, bit for bit.

#include <gtest/gtest.h>

#include <vector>

#include <jastrow/error.hpp>

#include "qmc/optimiser/derivative_sums.hpp"

namespace {

TEST(DerivativeSums, HoldEachProductInItsPlace) {
  qmc::DerivativeSums s(2);
  s.add(3.0, std::vector<double>{1.0, 2.0}, std::vector<double>{5.0, 7.0});
  EXPECT_EQ(s.samples, 1.0);
  EXPECT_EQ(s.e2, 9.0);
  EXPECT_EQ(s.o_e2, (std::vector<double>{9.0, 18.0}));
  EXPECT_EQ(s.d_e, (std::vector<double>{15.0, 21.0}));
  EXPECT_EQ(s.oo, (std::vector<double>{1.0, 2.0, 2.0, 4.0}));
  EXPECT_EQ(s.oo_e, (std::vector<double>{3.0, 6.0, 6.0, 12.0}));
  EXPECT_EQ(s.o_d, (std::vector<double>{5.0, 7.0, 10.0, 14.0}));  // [i n + j] = O_i E_j
  EXPECT_EQ(s.dd, (std::vector<double>{25.0, 35.0, 35.0, 49.0}));
}

TEST(DerivativeSums, MergeAsOneSetAndRefuseOtherSizes) {
  const std::vector<std::vector<double>> o{{0.5, -1.0}, {2.0, 0.25}, {-0.75, 1.5}};
  const std::vector<double> e{-1.0, 0.5, 2.0};
  qmc::DerivativeSums all(2), first(2), second(2);
  for (std::size_t k = 0; k < 3; ++k) {
    all.add(e[k], o[k], o[(k + 1) % 3]);
    (k == 0 ? first : second).add(e[k], o[k], o[(k + 1) % 3]);
  }
  first.add(second);
  EXPECT_EQ(first.samples, all.samples);
  EXPECT_EQ(first.e, all.e);
  EXPECT_EQ(first.oo_e, all.oo_e);  // exact: the values are dyadic
  EXPECT_EQ(first.o_d, all.o_d);
  EXPECT_THROW(all.add(qmc::DerivativeSums(3)), jastrow::UsageError);
  EXPECT_THROW(all.add(1.0, std::vector<double>{1.0}, std::vector<double>{1.0, 2.0}), jastrow::UsageError);
}

TEST(DerivativeSums, PackedSumsAddAsTheSumsDoAndRefuseOtherSizes) {
  // Values that are not dyadic, so that a sum out of its place or order shows in the bits.
  const std::vector<std::vector<double>> o{{0.1, -1.3, 0.7}, {2.2, 0.35, -0.9}, {-0.77, 1.1, 0.3}};
  const std::vector<double> e{-1.1, 0.6, 2.3};
  qmc::DerivativeSums base(3), walker(3);
  base.add(0.4, o[2], o[1]);
  for (std::size_t k = 0; k < 3; ++k) walker.add(e[k], o[k], o[(k + 2) % 3]);
  qmc::DerivativeSums merged = base, unpacked = base;
  merged.add(walker);
  std::vector<double> packed(walker.packed_size());
  EXPECT_EQ(packed.size(), 3u + 5u * 3u + 4u * 9u);
  walker.pack(packed);
  unpacked.add_packed(packed);
  EXPECT_EQ(unpacked.samples, merged.samples);
  EXPECT_EQ(unpacked.e, merged.e);
  EXPECT_EQ(unpacked.e2, merged.e2);
  for (auto member : {&qmc::DerivativeSums::o, &qmc::DerivativeSums::d, &qmc::DerivativeSums::o_e,
                      &qmc::DerivativeSums::o_e2, &qmc::DerivativeSums::d_e, &qmc::DerivativeSums::oo,
                      &qmc::DerivativeSums::oo_e, &qmc::DerivativeSums::o_d, &qmc::DerivativeSums::dd})
    EXPECT_EQ(unpacked.*member, merged.*member);
  std::vector<double> short_of_one(packed.size() - 1);
  EXPECT_THROW(walker.pack(short_of_one), jastrow::UsageError);
  EXPECT_THROW(unpacked.add_packed(std::vector<double>(packed.size() + 1)), jastrow::UsageError);
}

}  // namespace
