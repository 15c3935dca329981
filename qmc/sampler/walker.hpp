#pragma once
// A walker: one configuration of the electrons of Psi = D_up D_down exp(J), with the
// determinants of both spins, its own evaluator of the Jastrow factor (none when the
// factor is off) and its own random stream. It moves one electron at a time and answers
// the local energy at its configuration.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <jastrow/jastrow.hpp>

#include "qmc/determinants/slater_determinant.hpp"
#include "qmc/hamiltonian/local_energy.hpp"
#include "qmc/orbitals/molecule.hpp"
#include "qmc/parallel/state_bytes.hpp"
#include "qmc/sampler/random_stream.hpp"

namespace qmc {

/// How an electron's move is proposed.
enum class MoveKind {
  /// r' = r + tau v(r) + sqrt(tau) chi, v the (limited) drift grad ln |Psi|, accepted with
  /// the ratio of the Green's functions that keeps detailed balance; the step is tau.
  drift,
  /// r' = r + step chi, accepted with |Psi(R') / Psi(R)|^2.
  gaussian,
  /// Drift moves whose time step follows the electron's distance d to its nearest nucleus
  /// (of charge Z): tau(r) = step l^2 with l = d between kScaledMoveFloor / Z and
  /// kScaledMoveReach, so that an electron moves by a fixed fraction of its distance to the
  /// nucleus, the core electrons little and the valence ones far (the idea of Umrigar's
  /// accelerated Metropolis, Phys. Rev. Lett. 71, 408, 1993, in the drift-diffusion form).
  /// The floor keeps an electron that came close to a nucleus from taking ever smaller
  /// steps there: without it, such an electron stays for many steps where the local
  /// energy of orbitals without the exact cusp is far from its mean, and error bars of
  /// short runs came out too small (helium's, tests/qmc/vmc_exact_energies_test.cpp). The
  /// proposal's density depends on where it starts, and the acceptance takes its ratio
  /// whole, normalisation included:
  /// G(r' -> r) / G(r -> r') = (tau(r) / tau(r'))^(3/2) exp(|r' - r - tau v|^2 / (2 tau)
  /// - |r - r' - tau' v'|^2 / (2 tau')), which keeps detailed balance.
  scaled,
};

/// The distance (bohr) beyond which a scaled move's time step no longer grows, and the
/// one, times 1 / Z, below which it no longer shrinks (half of the 1s shell's radius 1/Z:
/// on optimised water 0.5/Z decorrelates the local energy 5 % faster than 0.25/Z, the
/// core electrons closest to the nucleus leaving it sooner; docs/performance.md).
inline constexpr double kScaledMoveReach = 1.0;
inline constexpr double kScaledMoveFloor = 0.5;
/// The name of a move kind in a run description and in a summary.
const char* move_kind_name(MoveKind kind);

/// What one sweep of diffusion Monte Carlo's moves did (Walker::diffuse): the moves
/// accepted, the moves refused because they would have changed the sign of Psi, and the
/// squared displacements proposed and accepted, whose ratio makes the effective time step.
struct DiffusionTally {
  std::int32_t accepted = 0;
  std::int32_t node_crossings = 0;
  double proposed_square = 0;  ///< sum of |r' - r|^2 over the proposed moves
  double accepted_square = 0;  ///< the same over the accepted moves
};

/// A number of a walker that is not finite: the drift at an electron's position, a proposed
/// position, or the local energy. A walk cannot go on from it, and a result made of it
/// would not be one: the run fails, and the sampler names the walker and the step.
/// (A proposed move at which Psi or its ratio is not finite, an electron on a nucleus or
/// two electrons at one point, is rejected instead: the walker stays where Psi is finite.)
class NotFinite : public std::runtime_error {
 public:
  /// `what`: "drift", "position" or "local energy"; `electron` the electron it belongs to,
  /// -1 for a local energy whose every electron's terms are finite (its potential).
  NotFinite(std::string what, std::int32_t electron, double value);
  const std::string& quantity() const { return quantity_; }
  std::int32_t electron() const { return electron_; }
  double value() const { return value_; }

 private:
  std::string quantity_;
  std::int32_t electron_;
  double value_;
};

class Walker {
 public:
  /// A walker of the molecule; `jastrow` null: the determinants alone. Its electrons are
  /// placed around the nuclei by charge with its stream.
  Walker(const Molecule& molecule, const jastrow::System* jastrow, std::uint64_t seed, std::uint64_t index);

  /// A copy of `parent` (its positions, determinants and Jastrow factor's state, so that
  /// it moves on with the bits `parent` would give) with the stream `stream`: a child of
  /// a branching walk, at the cost of copying its parent's state rather than computing it
  /// from the positions.
  Walker(const Walker& parent, const RandomStream& stream);
  /// The same into this walker, of the same molecule, reusing its storage.
  void copy_from(const Walker& parent, const RandomStream& stream);

  /// A walker of the molecule made from a state that append_state() wrote, in this process
  /// or another of the same run (`seed` the run's); throws StateBytesError for bytes that
  /// are not such a state, and what Evaluator::read_state throws.
  Walker(const Molecule& molecule, const jastrow::System* jastrow, std::uint64_t seed, StateReader& state);
  /// Appends the walker's whole state to `out`: its positions, its stream, its
  /// determinants', its Jastrow factor's (jastrow::Evaluator::append_state) and what its
  /// last local energy read, so that a walker made from the bytes on another rank moves on
  /// with the bits this one would give, at the cost of copying its state rather than
  /// computing it from the positions.
  void append_state(std::vector<std::byte>& out) const;
  /// Makes this walker, of the same molecule, the one whose state `state` reads next.
  /// Throws as the constructor above, leaving a walker to be dropped.
  void read_state(StateReader& state);

  /// Computes the determinants and the Jastrow factor again from the positions.
  void recompute();
  /// Puts the electrons at `positions` (3 * electrons() values) and recomputes.
  void set_positions(std::span<const double> positions);

  /// Where the walker's random stream stands.
  RandomStreamState random_state() const { return random_.state(); }
  /// Puts the electrons at `positions` and the stream where `random` stood, and recomputes:
  /// the walker is then the one that stood there (its state after recompute() is a function
  /// of its positions alone).
  void restore(std::span<const double> positions, const RandomStreamState& random);

  /// Moves every electron once, in order; returns the number of moves accepted. Throws
  /// NotFinite when a drift or a proposed position is not finite.
  std::int32_t sweep(MoveKind kind, double step);
  /// Moves every electron once, in order, by the drift-diffusion move of fixed-node
  /// diffusion Monte Carlo: the drift move of time step `tau`, its drift limited with the
  /// parameter `drift_limit` (a of limited_drift in walker.cpp), and a move that would
  /// change the sign of Psi refused.
  DiffusionTally diffuse(double tau, double drift_limit);

  /// The walker's random stream: drawn from by a driver's decisions about this walker
  /// (diffusion Monte Carlo's branching), so that they follow the walker wherever it runs.
  RandomStream& random_stream() { return random_; }
  /// Puts the electrons at `positions` and gives the walker `stream`, and recomputes: the
  /// walker is then a copy of the one at `positions` with a stream of its own.
  void restore(std::span<const double> positions, const RandomStream& stream);

  /// The local energy at the current configuration. Throws NotFinite when it is not finite.
  LocalEnergy local_energy();

  std::int32_t electrons() const { return static_cast<std::int32_t>(positions_.size() / 3); }
  const std::vector<double>& positions() const { return positions_; }
  /// ln |Psi| at the current configuration.
  double log_abs();

  // What an optimiser of the Jastrow coefficients reads at the configuration of the last
  // local_energy(): the determinants' grad ln |D| (3 per electron) and lapl D / D (one per
  // electron), the Jastrow factor's gradient and Laplacian, and its evaluator (null when
  // the factor is off) for J and the parameter derivatives.
  std::span<const double> determinant_gradient() const { return determinant_gradient_; }
  std::span<const double> determinant_laplacian() const { return determinant_laplacian_; }
  std::span<const double> jastrow_gradient() const { return jastrow_gradient_; }
  std::span<const double> jastrow_laplacian() const { return jastrow_laplacian_; }
  jastrow::Evaluator* jastrow_evaluator() { return evaluator_ ? &*evaluator_ : nullptr; }

 private:
  /// Moves electron i; with a tally (diffusion Monte Carlo), a move that changes the sign
  /// of Psi is refused and the move is counted there.
  bool move(std::int32_t i, MoveKind kind, double step, double drift_limit = 1.0, DiffusionTally* tally = nullptr);
  /// The time step of a scaled move from r.
  double scaled_time_step(const std::array<double, 3>& r, double step) const;
  std::array<double, 3> drift(std::int32_t i);
  /// A walker of the molecule sized for its electrons, its electrons not yet placed.
  struct Unplaced {};
  Walker(const Molecule& molecule, const jastrow::System* jastrow, std::uint64_t seed, std::uint64_t index, Unplaced);
  SlaterDeterminant& determinant_of(std::int32_t i) { return i < spin_up_ ? up_ : down_; }
  std::int32_t index_in_determinant(std::int32_t i) const { return i < spin_up_ ? i : i - spin_up_; }

  const Molecule* molecule_;
  std::int32_t spin_up_;
  SlaterDeterminant up_, down_;
  std::optional<jastrow::Evaluator> evaluator_;
  RandomStream random_;
  std::vector<double> positions_;
  // The Jastrow gradient and Laplacian at the current configuration, valid while
  // jastrow_current_.
  std::vector<double> jastrow_gradient_, jastrow_laplacian_;
  bool jastrow_current_ = false;
  std::vector<double> determinant_gradient_, determinant_laplacian_;
};

}  // namespace qmc
