// The electron-nucleus term: worked values, the far electron, the term without a
// polynomial part, the derivatives against finite differences of the term, and what a
// touch of the coordinates rebuilds.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "entities/protocol.hpp"
#include "entities/state.hpp"
#include "entities/touches.hpp"
#include "tests/pair_terms_system.hpp"

namespace {
using pair_testing::Coefficients;
using pair_testing::PairSizes;
using pair_testing::PairTermsTest;
using tavo::Provider;
using ::testing::ElementsAre;

using ElectronNucleusTest = PairTermsTest;

// a_1 = 1 alone: the term is the sum of the rescaled electron-nucleus distances and each
// derivative column the sum over nuclei of the rescaled distances' derivatives, exactly.
TEST_F(ElectronNucleusTest, FirstOrderAloneSumsTheRescaledDistances) {
  place(rescale_testing::ten_electrons(), rescale_testing::two_nuclei(),
        Coefficients{{1.0, 0.0, 0.0, 0.0, 0.0, 0.0}, std::vector<double>(6, 0.0)});
  tavo::request(g, Provider::factor_en);
  tavo::request(g, Provider::factor_en_deriv_e);

  double sum = 0.0;
  for (std::int32_t a = 1; a <= 2; ++a)
    for (std::int32_t i = 1; i <= 10; ++i) sum += g.rescale_en(i, a);
  EXPECT_EQ(g.factor_en, sum);
  for (std::int32_t i = 1; i <= 10; ++i)
    for (std::int32_t r = 1; r <= 4; ++r)
      EXPECT_EQ(g.factor_en_deriv_e(r, i), g.rescale_en_deriv_e(r, i, 1) + g.rescale_en_deriv_e(r, i, 2))
          << "electron " << i << " row " << r;
}

// No asymptotic value is subtracted: an electron far from the nucleus contributes
// f(kappa_inv) = a_1 kappa_inv / (1 + a_2 kappa_inv) + sum a_(p+1) kappa_inv^p.
TEST_F(ElectronNucleusTest, FarElectronContributesTheValueAtInfiniteSeparation) {
  const std::vector<double> a = pair_testing::rich_en_coefficients();
  place({{0.0, 0.0, 5.0e3}}, {{0.0, 0.0, 0.0}}, Coefficients{a, std::vector<double>(6, 0.0)});
  tavo::request(g, Provider::factor_en);
  const double k = g.kappa_inv;
  const double expected =
      a[0] * k / (1.0 + a[1] * k) + a[2] * k * k + a[3] * k * k * k + a[4] * k * k * k * k + a[5] * k * k * k * k * k;
  EXPECT_NEAR(g.factor_en, expected, 1e-15);
  EXPECT_GT(std::fabs(g.factor_en), 0.1);
}

// naord = 1: two coefficients in the file's electron-nucleus group and no polynomial part.
TEST_F(ElectronNucleusTest, FirstOrderOnlyWithoutPolynomialPart) {
  place_ten_electrons(PairSizes{5, 1, 5});
  tavo::request(g, Provider::factor_en);
  const double a1 = -0.8, a2 = 1.3;
  double expected = 0.0;
  for (std::int32_t a = 1; a <= 2; ++a)
    for (std::int32_t i = 1; i <= 10; ++i) expected += a1 * g.rescale_en(i, a) / (1.0 + a2 * g.rescale_en(i, a));
  EXPECT_NEAR(g.factor_en, expected, 1e-14);
}

// The derivatives are those of the term: central differences of factor_en, for every
// electron, every coordinate and the Laplacian, at every order of the polynomial.
TEST_F(ElectronNucleusTest, DerivativesMatchFiniteDifferencesOfTheTerm) {
  for (const std::int32_t naord : {5, 2, 1}) {
    SCOPED_TRACE("naord " + std::to_string(naord));
    restart();
    place_ten_electrons(PairSizes{5, naord, 5});
    pair_testing::expect_finite_differences_match(g, Provider::factor_en_deriv_e, g.factor_en_deriv_e, [&] {
      tavo::request(g, Provider::factor_en);
      return g.factor_en;
    });
  }
}

// After a touch of the coordinates, factor_en rebuilds the electron-nucleus distances, the
// rescaled distances and itself, in that order, and reads no file.
TEST_F(ElectronNucleusTest, TouchOfTheCoordinatesRebuildsOnlyWhatDependsOnThem) {
  place_ten_electrons();
  tavo::request(g, Provider::factor_en);
  EXPECT_THAT(trace.opened_files, ElementsAre("jast_coeffs.txt", "elec_coord.txt", "geometry.txt"));
  const double before = g.factor_en;
  trace = {};

  g.elec_coord(7, 3) = g.elec_coord(7, 3) - 0.3;
  tavo::touch_elec_coord(g);
  tavo::request(g, Provider::factor_en);
  EXPECT_THAT(trace.builds, ElementsAre("elnuc_dist", "rescale_en", "factor_en"));
  EXPECT_THAT(trace.opened_files, ::testing::IsEmpty());
  EXPECT_NE(g.factor_en, before);
}

// The derivative array is cleared at the start of every build: a rebuild at the same
// configuration gives the same values, in the same storage.
TEST_F(ElectronNucleusTest, RebuildOfTheDerivativesStartsFromZero) {
  place_ten_electrons();
  tavo::request(g, Provider::factor_en_deriv_e);
  const double* storage = g.factor_en_deriv_e.data();
  const std::vector<double> first(storage, storage + g.factor_en_deriv_e.size());
  tavo::touch_elec_coord(g);
  tavo::request(g, Provider::factor_en_deriv_e);
  EXPECT_EQ(g.factor_en_deriv_e.data(), storage);
  EXPECT_EQ(std::vector<double>(storage, storage + g.factor_en_deriv_e.size()), first);
}

}  // namespace
