// Numbers that are not finite in a walk: a proposed move where the wave function cannot be
// evaluated finitely is rejected, and the walk goes on where it is finite; a local energy
// (or a drift) that is not finite at the walker's own configuration is a failure of the
// run, named by walker, electron and step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <regex>
#include <stdexcept>

#include "model_orbitals.hpp"
#include "qmc/sampler/dmc.hpp"
#include "qmc/sampler/vmc.hpp"

namespace {

/// The toy's orbitals, but beyond x = 1 bohr their values (or only their Laplacians) are
/// not a number.
class PoisonedBeyond : public qmc::OrbitalSet {
 public:
  PoisonedBeyond(std::shared_ptr<const qmc::OrbitalSet> orbitals, bool values)
      : orbitals_(std::move(orbitals)), values_(values) {}
  std::int32_t count() const override { return orbitals_->count(); }
  std::size_t workspace_size() const override { return orbitals_->workspace_size(); }
  void evaluate(const std::array<double, 3>& r, std::span<double> value, std::span<double> gradient,
                std::span<double> laplacian, std::span<double> workspace) const override {
    orbitals_->evaluate(r, value, gradient, laplacian, workspace);
    if (r[0] <= 1) return;
    for (double& v : values_ ? value : laplacian) v = std::numeric_limits<double>::quiet_NaN();
  }

 private:
  std::shared_ptr<const qmc::OrbitalSet> orbitals_;
  bool values_;
};

/// The toy's orbitals, which throw beyond x = 1 bohr: a failure of one walker that is not
/// a number of the walk.
class ThrowingBeyond : public qmc::OrbitalSet {
 public:
  explicit ThrowingBeyond(std::shared_ptr<const qmc::OrbitalSet> orbitals) : orbitals_(std::move(orbitals)) {}
  std::int32_t count() const override { return orbitals_->count(); }
  std::size_t workspace_size() const override { return orbitals_->workspace_size(); }
  void evaluate(const std::array<double, 3>& r, std::span<double> value, std::span<double> gradient,
                std::span<double> laplacian, std::span<double> workspace) const override {
    if (r[0] > 1) throw std::runtime_error("no orbitals beyond x = 1");
    orbitals_->evaluate(r, value, gradient, laplacian, workspace);
  }

 private:
  std::shared_ptr<const qmc::OrbitalSet> orbitals_;
};

qmc::Molecule poisoned(bool values) {
  qmc::Molecule m = qmc_test::lithium_hydride_toy();
  m.up = std::make_shared<PoisonedBeyond>(m.up, values);
  m.down = std::make_shared<PoisonedBeyond>(m.down, values);
  return m;
}

qmc::SamplingSettings short_run(qmc::MoveKind moves) {
  qmc::SamplingSettings s;
  s.walkers = 8;
  s.warmup = 20;
  s.blocks = 4;
  s.steps_per_block = 10;
  s.moves = moves;
  s.step = moves == qmc::MoveKind::drift ? 0.3 : 1.0;
  s.threads = 2;
  return s;
}

// Psi not a number beyond x = 1: every move there is rejected, no electron is ever found
// there, and the run's numbers are finite.
TEST(NotFinite, MovesWherePsiIsNotANumberAreRejected) {
  const qmc::Molecule m = poisoned(true);
  for (const qmc::MoveKind moves : {qmc::MoveKind::drift, qmc::MoveKind::gaussian}) {
    bool inside = true;
    const qmc::VmcResult r = qmc::run_vmc(m, nullptr, short_run(moves), {}, [&](std::int32_t, qmc::Walker& w, const qmc::LocalEnergy&) {
      for (std::int32_t i = 0; i < w.electrons(); ++i) inside = inside && w.positions()[3 * i] <= 1;
    });
    EXPECT_TRUE(inside);
    EXPECT_TRUE(std::isfinite(r.energy) && std::isfinite(r.energy_error) && std::isfinite(r.variance));
    EXPECT_GT(r.acceptance, 0.1);
  }
}

// Psi finite beyond x = 1 but its Laplacian not: a walker that gets there has a local
// energy that is not a number, and the run fails saying which walker, electron and step.
TEST(NotFinite, ALocalEnergyThatIsNotANumberFailsTheRunNamingWalkerElectronAndStep) {
  const qmc::Molecule m = poisoned(false);
  for (const qmc::MoveKind moves : {qmc::MoveKind::drift, qmc::MoveKind::gaussian}) {
    try {
      qmc::run_vmc(m, nullptr, short_run(moves));
      ADD_FAILURE() << "the run gave a result";
    } catch (const std::runtime_error& failure) {
      EXPECT_TRUE(std::regex_match(failure.what(), std::regex("walker [0-9]+, electron [1-4], step [0-9]+ of "
                                                              "(the warm-up|block [0-9]+): expected a finite local "
                                                              "energy, found -?nan")))
          << failure.what();
    }
  }
}

// The DMC from a healthy VMC's walkers, on orbitals whose Laplacians are not a number
// beyond x = 1: the first walker to get there ends the run, naming it and its electron.
TEST(NotFinite, AWalkerThatFailsEndsTheDmcNamingItOrWithWhatItThrew) {
  qmc::SamplingSettings vmc = short_run(qmc::MoveKind::drift);
  qmc::SamplerState start;
  qmc::VmcControl control;
  control.finish = &start;
  const qmc::VmcResult r = qmc::run_vmc(qmc_test::lithium_hydride_toy(), nullptr, vmc, {}, {}, control);
  // Every electron of the start where the poisoned orbitals are finite: the DMC gets there.
  for (std::size_t x = 0; x < start.positions.size(); x += 3) start.positions[x] = std::min(start.positions[x], 0.5);
  qmc::DmcSettings dmc;
  dmc.time_steps = {0.05};
  dmc.walkers = 16;
  dmc.warmup = 2000;
  dmc.blocks = 2;
  dmc.steps_per_block = 10;
  try {
    qmc::run_dmc(poisoned(false), nullptr, dmc, vmc, start, r.energy);
    ADD_FAILURE() << "the DMC gave a result";
  } catch (const qmc::DmcFailure& failure) {
    EXPECT_TRUE(std::regex_match(failure.what(), std::regex("expected a finite local energy, found -?nan at generation "
                                                            "[0-9]+ of time step 0.05, walker [0-9]+, electron [1-4] "
                                                            "\\(the DMC cannot go on\\)")))
        << failure.what();
  }
  // A walker that fails otherwise (its orbitals throw) ends the DMC with what was thrown.
  qmc::Molecule throwing = qmc_test::lithium_hydride_toy();
  throwing.up = std::make_shared<ThrowingBeyond>(throwing.up);
  throwing.down = std::make_shared<ThrowingBeyond>(throwing.down);
  try {
    qmc::run_dmc(throwing, nullptr, dmc, vmc, start, r.energy);
    ADD_FAILURE() << "the DMC gave a result";
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "no orbitals beyond x = 1");
  }
}

}  // namespace
