// The local energy a walker answers after many accepted one-electron moves, from the
// gradients and Laplacians that the moves keep current (the determinants' by
// Sherman-Morrison, the Jastrow factor's by the library's acceptances), against a full
// evaluation at the same positions: within 1e-10 relative, for each move kind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "molecule_files.hpp"
#include "qmc/molden/read_molden.hpp"
#include "qmc/orbitals/cusp_corrected_orbitals.hpp"
#include "qmc/sampler/walker.hpp"
#include "qmc/wavefunction/jastrow_factor.hpp"

namespace {

constexpr double kAgreement = 1e-10;

/// The largest difference relative to the largest entry of `expected`.
double relative_difference(std::span<const double> actual, std::span<const double> expected) {
  double largest = 0, difference = 0;
  for (std::size_t n = 0; n < expected.size(); ++n) {
    largest = std::max(largest, std::abs(expected[n]));
    difference = std::max(difference, std::abs(actual[n] - expected[n]));
  }
  return difference == 0 ? 0 : difference / largest;
}

TEST(WalkerLocalEnergy, AfterManyMovesIsThatOfAFullEvaluation) {
  // Water in cc-pVTZ, corrected near each nucleus, with every coefficient of the Jastrow
  // factor away from 0, so that each of its terms has derivatives to keep.
  const qmc::Molecule m = qmc::cusp_corrected(qmc::read_molden(qmc_testing::molden_path("h2o-cc-pvtz")));
  const jastrow::Description d = qmc::jastrow_description(m, {});
  std::vector<double> c = qmc::cusp_only_coefficients(m, d);
  for (std::size_t k = 0; k < c.size(); ++k) c[k] += c[k] == 0 ? 0.02 * std::sin(static_cast<double>(k)) : 0.0;
  const jastrow::System system = qmc::jastrow_system(m, d, c);
  struct Moves {
    qmc::MoveKind kind;
    double step;
  };
  for (const Moves moves :
       {Moves{qmc::MoveKind::scaled, 0.6}, Moves{qmc::MoveKind::drift, 0.05}, Moves{qmc::MoveKind::gaussian, 0.3}}) {
    const qmc::MoveKind kind = moves.kind;
    qmc::Walker walker(m, &system, 3, 1);
    std::int64_t accepted = 0;
    for (int sweep = 0; sweep < 40; ++sweep) {
      accepted += walker.sweep(kind, moves.step);
      const qmc::LocalEnergy kept = walker.local_energy();
      qmc::Walker full(m, &system, 3, 1);
      full.set_positions(walker.positions());
      const qmc::LocalEnergy fresh = full.local_energy();
      EXPECT_LE(std::abs(kept.total() - fresh.total()), kAgreement * std::abs(fresh.total())) << "sweep " << sweep;
      EXPECT_LE(std::abs(kept.kinetic - fresh.kinetic), kAgreement * std::abs(fresh.kinetic)) << "sweep " << sweep;
      EXPECT_LE(relative_difference(walker.jastrow_gradient(), full.jastrow_gradient()), kAgreement);
      EXPECT_LE(relative_difference(walker.jastrow_laplacian(), full.jastrow_laplacian()), kAgreement);
    }
    EXPECT_GT(accepted, 40 * walker.electrons() / 4) << "too few moves accepted to test anything";
  }
}

}  // namespace
