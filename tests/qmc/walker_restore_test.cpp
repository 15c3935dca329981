// What a restart rests on: a random stream restored from its state draws what the stream
// would have drawn, wherever in its block of four words and its pair of normals it stood;
// and a walker restored from its positions and stream, at a block's start (after
// recompute()), is the walker that went on: its moves and local energies are the same
// bits, the Jastrow factor's internal tables built from the positions alone; and a copy of
// a walker (a branching walk's child), given the stream the walker has, moves as the walker
// does, without a recompute between: its determinants and Jastrow factor are the walker's state;
// and so does a walker made from the walker's state as bytes (as it travels to another
// rank), with a Jastrow system made separately from the same description, as another
// process has; bytes that are not a whole state are refused.

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "molecule_files.hpp"
#include "qmc/molden/read_molden.hpp"
#include "qmc/orbitals/cusp_corrected_orbitals.hpp"
#include "qmc/sampler/random_stream.hpp"
#include "qmc/sampler/walker.hpp"
#include "qmc/wavefunction/jastrow_factor.hpp"

namespace {

/// The next draws of a stream: uniforms and normals interleaved, so that both buffers
/// (the block's words and the spare normal) are crossed.
std::vector<std::uint64_t> draws(qmc::RandomStream& stream) {
  std::vector<std::uint64_t> out;
  for (int k = 0; k < 11; ++k) {
    out.push_back(std::bit_cast<std::uint64_t>(stream.uniform()));
    out.push_back(std::bit_cast<std::uint64_t>(stream.normal()));
  }
  return out;
}

TEST(RandomStreamState, ARestoredStreamDrawsWhatTheStreamWouldHave) {
  // From a fresh stream (no block drawn) to every word of a block, with and without a
  // spare normal waiting.
  for (int before = 0; before < 9; ++before) {
    qmc::RandomStream stream(7, 3);
    for (int k = 0; k < before; ++k) (k % 3 == 2) ? stream.normal() : stream.uniform();
    const qmc::RandomStreamState state = stream.state();
    qmc::RandomStream restored(7, 3);
    restored.uniform();  // elsewhere in its own stream before the restore
    restored.restore(state);
    EXPECT_EQ(restored.state(), state) << before;
    EXPECT_EQ(draws(restored), draws(stream)) << "after " << before << " draws";
  }
}

struct Sample {
  std::int32_t accepted;
  std::uint64_t energy;
  std::vector<double> positions;
  bool operator==(const Sample&) const = default;
};

std::vector<Sample> walk(qmc::Walker& walker, qmc::MoveKind kind, double step) {
  std::vector<Sample> out;
  walker.recompute();  // a block's start
  for (int s = 0; s < 30; ++s) {
    const std::int32_t accepted = walker.sweep(kind, step);
    out.push_back({accepted, std::bit_cast<std::uint64_t>(walker.local_energy().total()), walker.positions()});
  }
  return out;
}

/// Lithium hydride with a Jastrow factor of orders 3 whose every term is on.
struct LithiumHydride {
  qmc::Molecule m = qmc::cusp_corrected(qmc::read_molden(qmc_testing::molden_path("lih-6-31gs-cartesian")));
  jastrow::System system = [this] {
    qmc::JastrowShape shape;
    shape.electron_nucleus_order = shape.electron_electron_order = shape.three_body_order = 3;
    const jastrow::Description d = qmc::jastrow_description(m, shape);
    std::vector<double> c = qmc::cusp_only_coefficients(m, d);
    for (std::size_t k = 0; k < c.size(); ++k) c[k] += c[k] == 0 ? 0.01 * static_cast<double>(k % 5) : 0.0;
    return qmc::jastrow_system(m, d, c);
  }();
};

TEST(WalkerRestore, ARestoredWalkerMovesAsTheOneThatWentOn) {
  const LithiumHydride lih;
  const qmc::Molecule& m = lih.m;
  const jastrow::System& system = lih.system;
  for (const qmc::MoveKind kind : {qmc::MoveKind::scaled, qmc::MoveKind::drift, qmc::MoveKind::gaussian}) {
    const double step = kind == qmc::MoveKind::gaussian ? 0.4 : kind == qmc::MoveKind::drift ? 0.1 : 0.6;
    for (const jastrow::System* jastrow : {&system, static_cast<const jastrow::System*>(nullptr)}) {
      qmc::Walker original(m, jastrow, 5, 2);
      walk(original, kind, step);  // its tables now kept up by many accepted moves
      const std::vector<double> positions = original.positions();
      const qmc::RandomStreamState random = original.random_state();
      qmc::Walker restored(m, jastrow, 5, 2);
      restored.restore(positions, random);
      EXPECT_EQ(walk(restored, kind, step), walk(original, kind, step))
          << qmc::move_kind_name(kind) << (jastrow ? " with" : " without") << " Jastrow";
    }
  }
}

/// Drift-diffusion sweeps without a recompute: the updated tables carry on as they are.
std::vector<Sample> diffuse(qmc::Walker& walker) {
  std::vector<Sample> out;
  for (int s = 0; s < 20; ++s) {
    const std::int32_t accepted = walker.diffuse(0.05, 1.0).accepted;
    out.push_back({accepted, std::bit_cast<std::uint64_t>(walker.local_energy().total()), walker.positions()});
  }
  return out;
}

TEST(WalkerCopy, ACopyWithTheWalkersStreamMovesAsTheWalker) {
  const LithiumHydride lih;
  const qmc::Molecule& m = lih.m;
  const jastrow::System& system = lih.system;
  for (const jastrow::System* jastrow : {&system, static_cast<const jastrow::System*>(nullptr)}) {
    const char* which = jastrow ? "with Jastrow" : "without Jastrow";
    qmc::Walker parent(m, jastrow, 5, 2);
    diffuse(parent);  // its tables now kept up by many accepted moves
    // Made as a copy, and copied into a walker that walked elsewhere (a spare one).
    qmc::Walker made(parent, parent.random_stream());
    qmc::Walker spare(m, jastrow, 5, 9);
    diffuse(spare);
    spare.copy_from(parent, parent.random_stream());
    const std::vector<Sample> copied = diffuse(made), into_spare = diffuse(spare);
    const std::vector<Sample> walked = diffuse(parent);
    EXPECT_EQ(copied, walked) << which;
    EXPECT_EQ(into_spare, walked) << which;
  }
}

TEST(WalkerState, AWalkerMadeFromTheBytesOfAnotherMovesAsIt) {
  const LithiumHydride lih, elsewhere;  // elsewhere: the molecule and system another rank makes
  for (const bool with_jastrow : {true, false}) {
    const char* which = with_jastrow ? "with Jastrow" : "without Jastrow";
    const jastrow::System* here = with_jastrow ? &lih.system : nullptr;
    const jastrow::System* there = with_jastrow ? &elsewhere.system : nullptr;
    qmc::Walker walker(lih.m, here, 5, 2);
    diffuse(walker);  // its tables now kept up by many accepted moves
    std::vector<std::byte> bytes;
    walker.append_state(bytes);
    walker.append_state(bytes);  // two states one after the other, as a parcel of walkers holds
    qmc::StateReader in(bytes);
    qmc::Walker made(elsewhere.m, there, 5, in);
    qmc::Walker spare(elsewhere.m, there, 5, 9);
    diffuse(spare);
    spare.read_state(in);
    EXPECT_TRUE(in.rest().empty()) << which;
    EXPECT_EQ(made.random_stream().walker(), 2u) << which;
    const std::vector<Sample> from_bytes = diffuse(made), into_spare = diffuse(spare), walked = diffuse(walker);
    EXPECT_EQ(from_bytes, walked) << which;
    EXPECT_EQ(into_spare, walked) << which;

    // A state cut short anywhere, or of a walker with another Jastrow factor, is refused.
    std::vector<std::byte> one;
    walker.append_state(one);
    for (std::size_t length = 0; length < one.size(); length += 1 + length / 8) {
      qmc::StateReader cut(std::span<const std::byte>(one).first(length));
      EXPECT_THROW(qmc::Walker(elsewhere.m, there, 5, cut), std::exception) << which << ", " << length << " bytes";
    }
    qmc::StateReader other(one);
    EXPECT_THROW(qmc::Walker(elsewhere.m, with_jastrow ? nullptr : &elsewhere.system, 5, other), qmc::StateBytesError)
        << which;
  }
}

}  // namespace
