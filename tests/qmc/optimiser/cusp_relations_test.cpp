// The cusp-keeping parameter map: the triples in the coefficient file's order, and, with
// the library's evaluator, coefficients p0 + B x whose J has at every coalescence the slope
// of the cusp terms only (the first electron-nucleus coefficient at a nucleus, 1/2 and 1/4
// of the first electron-electron one for opposite and equal spins), while three-body
// coefficients outside the subspace change it.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <jastrow/jastrow.hpp>

#include "../coalescence_slope.hpp"
#include "qmc/optimiser/cusp_relations.hpp"
#include "qmc/optimiser/optimisation_start.hpp"
#include "qmc/wavefunction/jastrow_factor.hpp"
#include "qmc/optimiser/parameter_map.hpp"

namespace {

TEST(ThreeBodyTriples, FollowTheCoefficientFilesOrderAndCount) {
  const std::vector<qmc::Triple> t = qmc::three_body_triples(5);
  ASSERT_EQ(t.size(), 23u);
  EXPECT_EQ((std::array{t[0].l, t[0].k, t[0].p}), (std::array{1, 1, 2}));
  EXPECT_EQ((std::array{t[1].l, t[1].k, t[1].p}), (std::array{0, 0, 2}));
  EXPECT_EQ((std::array{t[9].l, t[9].k, t[9].p}), (std::array{3, 1, 4}));
  EXPECT_EQ((std::array{t[22].l, t[22].k, t[22].p}), (std::array{1, 0, 5}));
  for (const qmc::Triple& x : t) EXPECT_EQ(x.k + x.l + 2 * x.m, x.p);
  const std::array<std::size_t, 9> counts{0, 0, 2, 6, 13, 23, 37, 55, 78};
  for (std::int32_t order = 0; order <= 8; ++order) {
    EXPECT_EQ(qmc::three_body_triples(order).size(), counts[static_cast<std::size_t>(order)]) << order;
  }
}

TEST(NullSpaceBasis, IsOrthonormalAndAnnihilatedByTheRelations) {
  for (std::int32_t order = 2; order <= 8; ++order) {
    const auto relations = qmc::three_body_cusp_relations(order);
    const std::size_t n = qmc::three_body_triples(order).size();
    const auto basis = qmc::null_space_basis(relations, n);
    // The relations are independent (2 order - 2 of them): order 2's two triples both have
    // slopes, order 5 keeps 15 of its 23 coefficients free.
    EXPECT_EQ(relations.size(), static_cast<std::size_t>(2 * order - 2)) << order;
    EXPECT_EQ(basis.size(), n - relations.size()) << order;
    for (std::size_t a = 0; a < basis.size(); ++a) {
      for (const auto& row : relations) {
        double dot = 0;
        for (std::size_t j = 0; j < n; ++j) dot += row[j] * basis[a][j];
        EXPECT_NEAR(dot, 0.0, 1e-12) << order;
      }
      for (std::size_t b = 0; b <= a; ++b) {
        double dot = 0;
        for (std::size_t j = 0; j < n; ++j) dot += basis[a][j] * basis[b][j];
        EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-12) << order;
      }
    }
  }
}

/// A molecule of three nuclei of two types (charges 8 and 1) with six electrons, three up.
struct Molecule {
  jastrow::Description description;
  std::vector<double> nuclei{0.0, 0.0, 0.2, 1.43, 0.0, -0.9, -1.43, 0.1, -0.9};
  std::vector<double> electrons{0.3, -0.2, 0.5, -0.6, 0.4, 0.1, 1.1, 0.3, -0.4,
                                0.2, 0.7, -0.3, -1.0, -0.5, -0.6, 0.5, -0.8, 0.9};
  Molecule(std::int32_t order) {
    description.electrons = 6;
    description.spin_up = 3;
    description.nucleus_types = {1, 2, 2};
    description.kappa = 0.8;
    description.electron_nucleus_order = order;
    description.electron_electron_order = order;
    description.three_body_order = order;
  }
  /// Start coefficients: the cusps (-Z, 1/2) and nothing else.
  std::vector<double> start() const {
    std::vector<double> p(static_cast<std::size_t>(jastrow::parameter_count(description)), 0.0);
    const auto en = static_cast<std::size_t>(description.electron_nucleus_order) + 1;
    p[0] = -8.0;
    p[en] = -1.0;
    p[2 * en] = 0.5;
    return p;
  }
};

struct Path {
  const char* name;
  std::size_t electron;
  bool to_nucleus;       ///< through a nucleus, else through another electron
  std::size_t target;    ///< the nucleus or the electron passed through
  double cusp;           ///< the slope of the cusp terms there
};

class CuspSlope : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(CuspSlope, AtEveryCoalescenceIsThatOfTheCuspTermsOnly) {
  const Molecule m(GetParam());
  const std::vector<double> start = m.start();
  const qmc::ParameterMap map(m.description, start);
  ASSERT_GT(map.free_count(), 0u);
  EXPECT_EQ(map.start_cusp_violation(), 0.0);

  std::mt19937_64 random(17);
  std::uniform_real_distribution<double> uniform(-0.5, 0.5);
  std::vector<double> x(map.free_count());
  for (double& v : x) v = uniform(random);
  const std::vector<double> p = map.full(x);
  // The held coefficients kept, the rest moved.
  const auto en = static_cast<std::size_t>(m.description.electron_nucleus_order) + 1;
  EXPECT_EQ(p[0], -8.0);
  EXPECT_EQ(p[en], -1.0);
  EXPECT_EQ(p[2 * en], 0.5);
  const std::vector<double> back = map.free_of(p);
  for (std::size_t c = 0; c < x.size(); ++c) EXPECT_NEAR(back[c], x[c], 1e-14);

  const std::array<Path, 5> paths{{{"opposite spins", 0, false, 4, 0.5},
                                   {"equal spins", 0, false, 1, 0.25},
                                   {"equal spins, down", 5, false, 3, 0.25},
                                   {"nucleus of type 1", 2, true, 0, -8.0},
                                   {"nucleus of type 2", 1, true, 2, -1.0}}};
  const std::array<double, 3> u{0.48, -0.6, 0.64};  // a unit vector

  // Three-body coefficients outside the subspace: the same p with one random block.
  std::vector<double> broken = p;
  const std::size_t three_body = 3 * en + static_cast<std::size_t>(m.description.electron_electron_order) + 1;
  for (std::size_t j = three_body; j < broken.size(); ++j) broken[j] += uniform(random);

  for (const std::vector<double>* coefficients : std::array<const std::vector<double>*, 2>{&p, &broken}) {
    jastrow::System system(m.description, m.nuclei, *coefficients);
    jastrow::Evaluator ev(system);
    double worst_outside = 0;
    for (const Path& path : paths) {
      std::array<double, 3> point;
      const std::vector<double>& source = path.to_nucleus ? m.nuclei : m.electrons;
      for (std::size_t c = 0; c < 3; ++c) point[c] = source[3 * path.target + c];
      const double slope = qmc_testing::kink(ev, m.electrons, path.electron, point, u);
      if (coefficients == &p) {
        EXPECT_NEAR(slope, path.cusp, 1e-10) << path.name;
      } else {  // NOLINT
        worst_outside = std::max(worst_outside, std::abs(slope - path.cusp));
      }
    }
    if (coefficients == &broken) {
      EXPECT_GT(worst_outside, 1e-3);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, CuspSlope, ::testing::Values(2, 3, 5, 7),
                         [](const ::testing::TestParamInfo<std::int32_t>& case_info) { return "Order" + std::to_string(case_info.param); });

TEST(ParameterMap, ProjectsAStartThatBreaksTheRelationsAndHoldsUnusedTypes) {
  Molecule m(5);
  m.description.nucleus_types = {1, 3, 3};  // type 2 has no nucleus
  std::vector<double> start(static_cast<std::size_t>(jastrow::parameter_count(m.description)), 0.0);
  const std::size_t three_body = 3 * 6 + 6;
  start[three_body] = 1.0;  // triple (1, 1, 2) alone has an electron-electron slope
  const qmc::ParameterMap map(m.description, start);
  EXPECT_GT(map.start_cusp_violation(), 0.1);
  const std::size_t basis = qmc::null_space_basis(qmc::three_body_cusp_relations(5), 23).size();
  // Types 1 and 3: 5 free electron-nucleus coefficients and a three-body subspace each, and
  // 5 electron-electron coefficients.
  EXPECT_EQ(map.free_count(), 2 * 5 + 5 + 2 * basis);
  std::vector<double> d(map.full_count(), 0.0);
  for (std::size_t j = 6; j < 12; ++j) d[j] = 1.0;  // type 2's electron-nucleus block
  std::vector<double> projected(map.free_count());
  map.project(d, projected);
  for (double v : projected) EXPECT_EQ(v, 0.0);
  std::vector<double> p = map.origin();
  EXPECT_TRUE(map.admissible(p));
  p[1] = -m.description.kappa;
  EXPECT_FALSE(map.admissible(p));
}

TEST(OptimisationStart, ConfinesTheNuclearCuspTermOfTheCuspOnlyStartKeepingTheRest) {
  const Molecule m(4);
  std::vector<double> given = m.start();
  const std::size_t en = 5;
  given[en + 1] = 0.7;  // type 2's a_2 given: kept
  const std::vector<double> start = qmc::optimisation_start(m.description, given);
  EXPECT_EQ(start[1], 8 * qmc::kStartNuclearDenominatorPerCharge);  // the confinement of type 1 (a_1 = -8)
  EXPECT_EQ(start[en + 1], 0.7);
  for (std::size_t k = 0; k < start.size(); ++k) {
    if (k != 1) {
      EXPECT_EQ(start[k], given[k]) << k;
    }
  }
  // The cusps are kept: the start is a map's origin as it is.
  const qmc::ParameterMap map(m.description, start);
  EXPECT_EQ(map.origin(), start);
}

}  // namespace
