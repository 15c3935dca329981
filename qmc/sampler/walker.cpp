/*
 * Carries one walker through its Metropolis moves and evaluates the local energy where it stands.
 * Every move is proposed to the determinant of the electron's spin and to the Jastrow evaluator,
 * and the positions change only once it is accepted. The positions hold the spin-up electrons
 * first, then the spin-down ones. Accepted moves leave the stored Jastrow derivatives out of date,
 * and the next local energy renews them. Starts, displacements and acceptances draw from one
 * stream, so the order of the draws is part of what makes a run repeatable.
 */
#include "qmc/sampler/walker.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <utility>

namespace qmc {
namespace {

/// The drift v limited near nodes and nuclei, where |v| diverges or jumps: v scaled by
/// (-1 + sqrt(1 + 2 a v^2 tau)) / (a v^2 tau) (Umrigar, Nightingale and Runge, J. Chem.
/// Phys. 99, 2865, 1993; a = 1 in VMC, a settable in DMC), which keeps v where a v^2 tau
/// is small and bounds the displacement tau v by sqrt(2 tau / a).
std::array<double, 3> limited_drift(std::array<double, 3> v, double tau, double a) {
  // With a = 1, tau = 1 and |v| = 2, a v^2 tau is 4 and the scale (-1 + 3) / 4 = 0.5, so the drift
  // becomes 1.
  const double v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  const double av2tau = a * v2 * tau;
  // Below this the scale is 1 to rounding, and a zero drift would divide 0 by 0. A NaN also fails
  // the test and passes through to the caller's own check.
  if (av2tau > 1e-12) {
    const double scale = (-1.0 + std::sqrt(1.0 + 2.0 * av2tau)) / av2tau;
    for (double& c : v) c *= scale;
  }
  return v;
}

std::vector<double> spin_block(const std::vector<double>& positions, std::int32_t first, std::int32_t count) {
  return {positions.begin() + 3 * first, positions.begin() + 3 * (first + count)};
}

// One sum tests all three: an infinity or NaN survives the addition, and opposite infinities give
// NaN.
bool finite(const std::array<double, 3>& v) { return std::isfinite(v[0] + v[1] + v[2]); }

/// The first of `values` that is not finite (0 when all are).
double first_not_finite(std::span<const double> values) {
  for (const double v : values)
    if (!std::isfinite(v)) return v;
  return 0;
}

}  // namespace

const char* move_kind_name(MoveKind kind) {
  switch (kind) {
    case MoveKind::drift: return "drift";
    case MoveKind::gaussian: return "gaussian";
    case MoveKind::scaled: return "scaled";
  }
  return "drift";
}

// The step is multiplied by the squared distance to the nearest nucleus, so moves shorten near
// nuclei: a step of 0.1 at a distance of 0.5, if within the bounds, gives 0.025. Since the result
// depends on the position, the way back has another time step, which move() must account for.
double Walker::scaled_time_step(const std::array<double, 3>& r, double step) const {
  // Without nuclei this value stays and the distance is clamped to the reach.
  double nearest = 1e300;
  std::int32_t charge = 1;
  for (const Nucleus& nucleus : molecule_->nuclei) {
    double d2 = 0;
    for (int x = 0; x < 3; ++x) d2 += (r[x] - nucleus.position[x]) * (r[x] - nucleus.position[x]);
    if (d2 < nearest) {
      nearest = d2;
      charge = std::max(nucleus.charge, 1);  // a molecule made in code may hold a charge of 0
    }
  }
  // The lower bound shrinks with the charge, as the inner shell does, and keeps the time step from
  // vanishing at a nucleus, where move() would divide by it.
  const double d = std::clamp(std::sqrt(nearest), kScaledMoveFloor / charge, kScaledMoveReach);
  return step * d * d;
}

// The base is initialised first, so the message is built from the text before it is moved into the
// member.
NotFinite::NotFinite(std::string what, std::int32_t electron, double value)
    : std::runtime_error("expected a finite " + what + ", found " + std::to_string(value)),
      quantity_(std::move(what)),
      electron_(electron),
      value_(value) {}

// Sizes the arrays but places no electron: the determinants are not yet computed for any
// configuration. The constructors that delegate here must follow with read_state() or with drawn
// positions and recompute().
Walker::Walker(const Molecule& molecule, const jastrow::System* jastrow, std::uint64_t seed, std::uint64_t index,
               Unplaced)
    : molecule_(&molecule),
      spin_up_(molecule.up->count()),
      up_(molecule.up),
      down_(molecule.down),
      random_(seed, index) {
  const std::int32_t n = molecule.up->count() + molecule.down->count();
  if (jastrow != nullptr) evaluator_.emplace(*jastrow);
  positions_.assign(3 * static_cast<std::size_t>(n), 0.0);
  jastrow_gradient_.assign(3 * static_cast<std::size_t>(n), 0.0);
  jastrow_laplacian_.assign(static_cast<std::size_t>(n), 0.0);
  determinant_gradient_.assign(3 * static_cast<std::size_t>(n), 0.0);
  determinant_laplacian_.assign(static_cast<std::size_t>(n), 0.0);
}

// The walker number 0 is a placeholder: read_state() keys the stream again with the stored number.
// The seed is not among the stored bytes, so it must be the one the walker was saved under.
Walker::Walker(const Molecule& molecule, const jastrow::System* jastrow, std::uint64_t seed, StateReader& state)
    : Walker(molecule, jastrow, seed, 0, Unplaced{}) {
  read_state(state);
}

Walker::Walker(const Molecule& molecule, const jastrow::System* jastrow, std::uint64_t seed, std::uint64_t index)
    : Walker(molecule, jastrow, seed, index, Unplaced{}) {
  const std::int32_t n = electrons();
  // The sites: each nucleus as many times as its charge, its first two the 1s shell's.
  // Spin-up electrons take the even sites, spin-down ones the odd, so that both spins
  // spread over the molecule alike; an electron lands a normal step from its site, of
  // 1 / Z bohr in a 1s shell and of one bohr elsewhere.
  struct Site {
    const Nucleus* nucleus;
    double spread;
  };
  std::vector<Site> sites;
  // A charge of 8 gives two sites of spread 1/8 and six of spread 1.
  for (const Nucleus& nucleus : molecule.nuclei)
    for (std::int32_t z = 0; z < nucleus.charge; ++z) sites.push_back({&nucleus, z < 2 ? 1.0 / nucleus.charge : 1.0});
  // A start where Psi is 0 (or its logarithm not finite) is drawn again: a walk cannot
  // leave it. Orbitals that are linearly dependent make Psi 0 everywhere.
  constexpr int kStartDraws = 100;
  for (int draw = 0; draw < kStartDraws; ++draw) {
    for (std::int32_t i = 0; i < n; ++i) {
      // With charges 8, 1, 1 and five electrons of each spin, the up ones take sites 0, 2, 4, 6, 8
      // and the down ones 1, 3, 5, 7, 9, so each hydrogen gets one electron.
      const std::int32_t order = i < spin_up_ ? 2 * i : 2 * (i - spin_up_) + 1;
      // The remainder wraps round when the order runs past the sites, as in an anion or with
      // unequal spins.
      const Site& site = sites[static_cast<std::size_t>(order) % sites.size()];
      for (int x = 0; x < 3; ++x)
        positions_[3 * static_cast<std::size_t>(i) + x] = site.nucleus->position[x] + site.spread * random_.normal();
    }
    // The determinants must follow the new positions before their logarithm is tested. A further
    // draw continues the same stream, so the start stays a function of seed and number.
    recompute();
    if (std::isfinite(log_abs())) return;
  }
  throw jastrow::InputError("expected orbitals whose determinants are not 0 everywhere, found them 0 at " +
                            std::to_string(kStartDraws) + " start configurations of walker " + std::to_string(index));
}

// Takes over the parent's determinants and derivatives as they stand, so nothing is recomputed.
// Only the stream differs, without which both walkers would draw the same numbers and move alike.
Walker::Walker(const Walker& parent, const RandomStream& stream)
    : molecule_(parent.molecule_),
      spin_up_(parent.spin_up_),
      up_(parent.up_),
      down_(parent.down_),
      evaluator_(parent.evaluator_),
      random_(stream),
      positions_(parent.positions_),
      jastrow_gradient_(parent.jastrow_gradient_),
      jastrow_laplacian_(parent.jastrow_laplacian_),
      jastrow_current_(parent.jastrow_current_),
      determinant_gradient_(parent.determinant_gradient_),
      determinant_laplacian_(parent.determinant_laplacian_) {}

// Does for an existing walker what the constructor above does for a new one. The molecule and the
// spin-up count are not copied, so both walkers must belong to the same molecule.
void Walker::copy_from(const Walker& parent, const RandomStream& stream) {
  // Onto itself, only the stream has to change.
  if (&parent == this) {
    random_ = stream;
    return;
  }
  up_ = parent.up_;
  down_ = parent.down_;
  // The evaluator ends up present exactly when the parent has one; one already here is overwritten
  // instead of constructed anew.
  if (!parent.evaluator_)
    evaluator_.reset();
  else if (evaluator_)
    evaluator_->copy_from(*parent.evaluator_);
  else
    evaluator_.emplace(*parent.evaluator_);
  random_ = stream;
  positions_ = parent.positions_;
  jastrow_gradient_ = parent.jastrow_gradient_;
  jastrow_laplacian_ = parent.jastrow_laplacian_;
  jastrow_current_ = parent.jastrow_current_;
  determinant_gradient_ = parent.determinant_gradient_;
  determinant_laplacian_ = parent.determinant_laplacian_;
}

// The order of the fields is the format: read_state() reads them in the same order, so a change
// here needs its match there. The updated determinants and derivatives are written too, not only
// the positions, since recomputing them could round differently.
void Walker::append_state(std::vector<std::byte>& out) const {
  const RandomStreamState stream = random_.state();
  put_value(out, random_.walker());
  put_value(out, stream.counter);
  put_value(out, stream.next);
  put_value(out, stream.has_spare);
  put_value(out, stream.spare);
  put_values<double>(out, positions_);
  put_values<double>(out, jastrow_gradient_);
  put_values<double>(out, jastrow_laplacian_);
  put_value(out, jastrow_current_);
  put_values<double>(out, determinant_gradient_);
  put_values<double>(out, determinant_laplacian_);
  up_.append_state(out);
  down_.append_state(out);
  put_value(out, evaluator_.has_value());
  if (evaluator_) evaluator_->append_state(out);
}

void Walker::read_state(StateReader& in) {
  const auto number = in.value<std::uint64_t>();
  RandomStreamState stream;
  stream.counter = in.value<decltype(stream.counter)>();
  stream.next = in.value<std::int32_t>();
  stream.has_spare = in.value<bool>();
  stream.spare = in.value<double>();
  in.values<double>(positions_);
  in.values<double>(jastrow_gradient_);
  in.values<double>(jastrow_laplacian_);
  jastrow_current_ = in.value<bool>();
  in.values<double>(determinant_gradient_);
  in.values<double>(determinant_laplacian_);
  up_.read_state(in);
  down_.read_state(in);
  // The flag is compared before the evaluator's bytes are touched, because a walker with a Jastrow
  // factor and one without differ in what follows.
  if (in.value<bool>() != evaluator_.has_value())
    throw StateBytesError(std::string("a walker's state: expected one ") + (evaluator_ ? "with" : "without") +
                          " a Jastrow factor, found one " + (evaluator_ ? "without" : "with"));
  // The evaluator reads from what remains and returns how much it used, which the reader then
  // passes over.
  if (evaluator_) in.skip(evaluator_->read_state(in.rest()));
  // The key must be set before the state: restore() leaves the key alone and redraws the current
  // block under it.
  random_ = RandomStream(random_.seed(), number);
  random_.restore(stream);
}

// Rebuilds everything from the positions, dropping the rounding gathered by accepted moves. The
// determinants' gradients and Laplacians are not stored here; local_energy() fetches them.
void Walker::recompute() {
  up_.recompute(spin_block(positions_, 0, spin_up_));
  down_.recompute(spin_block(positions_, spin_up_, down_.size()));
  if (evaluator_) {
    evaluator_->set_positions(positions_);
    evaluator_->evaluate(jastrow_gradient_, jastrow_laplacian_);
  }
  jastrow_current_ = true;
}

void Walker::set_positions(std::span<const double> positions) {
  positions_.assign(positions.begin(), positions.end());
  recompute();
}

// Keeps the stream's key and sets only where it stands, so the walker must already have the right
// seed and number.
void Walker::restore(std::span<const double> positions, const RandomStreamState& random) {
  random_.restore(random);
  set_positions(positions);
}

// Replaces the whole stream, key included, so the walker also takes on that stream's number.
void Walker::restore(std::span<const double> positions, const RandomStream& stream) {
  random_ = stream;
  set_positions(positions);
}

// The logarithm of |Psi|: the determinants' logarithms plus the Jastrow exponent. The empty
// arguments leave the stored Jastrow derivatives untouched.
double Walker::log_abs() {
  double log = up_.log_abs() + down_.log_abs();
  if (evaluator_) log += evaluator_->evaluate({}, {}).total;
  return log;
}

// The gradient of log |Psi| with respect to electron i, not yet limited; move() limits it.
std::array<double, 3> Walker::drift(std::int32_t i) {
  std::array<double, 3> v = determinant_of(i).gradient(index_in_determinant(i));
  if (evaluator_) {
    // Electron i's gradient of J, which accepted moves keep current: a read.
    const std::array<double, 4> j = evaluator_->electron_derivatives(i);
    for (int x = 0; x < 3; ++x) v[x] += j[static_cast<std::size_t>(x)];
  }
  return v;
}

// One Metropolis-Hastings move of electron i: draw r', take the ratio of Psi there, correct for
// the proposal's asymmetry, then accept or reject. A tally marks a diffusion move, which adds the
// fixed-node rule and the sums of squared displacements.
bool Walker::move(std::int32_t i, MoveKind kind, double step, double drift_limit, DiffusionTally* tally) {
  SlaterDeterminant& determinant = determinant_of(i);
  const std::int32_t k = index_in_determinant(i);
  const std::array<double, 3> r{positions_[3 * i], positions_[3 * i + 1], positions_[3 * i + 2]};
  const bool drifts = kind != MoveKind::gaussian;
  // The time steps from r and, once r' is drawn, from r' (equal but for scaled moves).
  const double tau = kind == MoveKind::scaled ? scaled_time_step(r, step) : step;
  std::array<double, 3> r_new{};
  std::array<double, 3> v{};
  if (drifts) {
    // The limited drift serves both the proposal and the forward Green's function below; the two
    // must agree or detailed balance is lost.
    v = limited_drift(drift(i), tau, drift_limit);
    if (!finite(v)) throw NotFinite("drift", i, first_not_finite(v));
    const double width = std::sqrt(tau);
    for (int x = 0; x < 3; ++x) r_new[x] = r[x] + tau * v[x] + width * random_.normal();
  } else {
    // Here the step is the width itself, in units of length. The proposal is symmetric, so no
    // Green's function enters the acceptance.
    for (int x = 0; x < 3; ++x) r_new[x] = r[x] + step * random_.normal();
  }
  // Checked before anything is proposed, so a throw leaves no proposal pending.
  if (!finite(r_new)) throw NotFinite("position", i, first_not_finite(r_new));
  const DeterminantMove d = determinant.propose(k, r_new);
  // Only the moved electron's spin determinant changes; the other cancels in the ratio. The sign
  // is kept for the node test.
  double ratio = d.ratio;
  std::array<double, 3> v_new = d.gradient;
  if (evaluator_) {
    if (drifts) {
      // The gradient alone: the moved electron's Laplacian is the acceptance's.
      const jastrow::GradientProposal j = evaluator_->ratio_and_gradient(i, r_new);
      ratio *= j.ratio;
      for (int x = 0; x < 3; ++x) v_new[x] += j.gradient[x];
    } else {
      ratio *= evaluator_->ratio(i, r_new);
    }
  }
  double probability = ratio * ratio;
  double square = 0;
  // The displacement is counted before the node test, so refused moves count as proposed. A ratio
  // of -0.8 would otherwise be accepted with probability 0.64 before the drift's correction; the
  // negated comparison also refuses 0 and NaN.
  if (tally != nullptr) {
    for (int x = 0; x < 3; ++x) square += (r_new[x] - r[x]) * (r_new[x] - r[x]);
    tally->proposed_square += square;
    // The fixed-node condition: the walk stays in the nodal pocket it is in.
    if (!(ratio > 0)) {
      ++tally->node_crossings;
      probability = 0;
    }
  }
  if (drifts) {
    // The Green's functions' ratio G(r' -> r) / G(r -> r').
    const double tau_new = kind == MoveKind::scaled ? scaled_time_step(r_new, step) : step;
    // Limited with the time step at r', as the drift of the reverse move would be.
    v_new = limited_drift(v_new, tau_new, drift_limit);
    double forward = 0, backward = 0;
    for (int x = 0; x < 3; ++x) {
      // f is the random part of the step taken, b the one the way back would need. Along one axis
      // with tau 0.1, a step from 0 to 0.3 and both drifts 1, f is 0.2 and b is -0.4, a factor of
      // exp(-0.6), about 0.55.
      const double f = r_new[x] - r[x] - tau * v[x];
      const double b = r[x] - r_new[x] - tau_new * v_new[x];
      forward += f * f;
      backward += b * b;
    }
    // With unequal time steps the Gaussians' normalisations no longer cancel: tau 0.04 and tau_new
    // 0.01 give a prefactor of 4^1.5 = 8.
    if (kind == MoveKind::scaled)
      probability *= std::pow(tau / tau_new, 1.5) * std::exp(forward / (2 * tau) - backward / (2 * tau_new));
    else
      probability *= std::exp((forward - backward) / (2 * step));
  }
  // The uniform number is drawn last and only for a finite, positive probability, so a refused
  // crossing uses none; reordering these tests would shift all later draws. As the number lies
  // below 1, a probability of 1 or more is accepted outright.
  const bool accepted = std::isfinite(probability) && probability > 0 && random_.uniform() < probability;
  if (accepted) {
    determinant.accept();
    if (evaluator_) {
      evaluator_->accept();
      // The evaluator is up to date, but the stored gradient and Laplacian arrays still belong to
      // the old position.
      jastrow_current_ = false;
    }
    std::copy(r_new.begin(), r_new.end(), positions_.begin() + 3 * i);
    if (tally != nullptr) {
      ++tally->accepted;
      tally->accepted_square += square;
    }
  } else if (evaluator_) {
    evaluator_->reject();
  }
  return accepted;
}

// Electrons move in turn, each seeing the moves accepted before it.
std::int32_t Walker::sweep(MoveKind kind, double step) {
  std::int32_t accepted = 0;
  for (std::int32_t i = 0; i < electrons(); ++i) accepted += move(i, kind, step) ? 1 : 0;
  return accepted;
}

DiffusionTally Walker::diffuse(double tau, double drift_limit) {
  DiffusionTally tally;
  for (std::int32_t i = 0; i < electrons(); ++i) move(i, MoveKind::drift, tau, drift_limit, &tally);
  return tally;
}

LocalEnergy Walker::local_energy() {
  const std::int32_t n = electrons();
  for (std::int32_t i = 0; i < n; ++i) {
    const SlaterDeterminant& determinant = determinant_of(i);
    const std::int32_t k = index_in_determinant(i);
    const std::array<double, 3> g = determinant.gradient(k);
    std::copy(g.begin(), g.end(), determinant_gradient_.begin() + 3 * i);
    determinant_laplacian_[static_cast<std::size_t>(i)] = determinant.laplacian(k);
  }
  LocalEnergy e;
  if (evaluator_) {
    // One evaluation serves a whole sweep, and none is needed when every move was rejected.
    if (!jastrow_current_) {
      evaluator_->evaluate(jastrow_gradient_, jastrow_laplacian_);
      jastrow_current_ = true;
    }
    e.kinetic = kinetic_energy(determinant_gradient_, determinant_laplacian_, jastrow_gradient_, jastrow_laplacian_);
  } else {
    e.kinetic = kinetic_energy(determinant_gradient_, determinant_laplacian_, {}, {});
  }
  e.electron_electron = electron_electron_potential(positions_);
  e.electron_nucleus = electron_nucleus_potential(positions_, molecule_->nuclei);
  e.nuclear = nuclear_repulsion(molecule_->nuclei);
  if (!std::isfinite(e.total())) {
    // The first electron whose position or terms are not finite, if any.
    for (std::int32_t i = 0; i < n; ++i) {
      const auto at = static_cast<std::size_t>(i);
      // The squares are summed here because a finite gradient can still overflow once squared.
      double gradient_square = 0, laplacian = determinant_laplacian_[at] + (evaluator_ ? jastrow_laplacian_[at] : 0.0);
      for (std::size_t x = 0; x < 3; ++x) {
        const double g = determinant_gradient_[3 * at + x] + (evaluator_ ? jastrow_gradient_[3 * at + x] : 0.0);
        gradient_square += g * g;
      }
      const double terms[] = {positions_[3 * at], positions_[3 * at + 1], positions_[3 * at + 2], gradient_square,
                              laplacian};
      if (!std::isfinite(first_not_finite(terms))) throw NotFinite("local energy", i, e.total());
    }
    // No single electron is to blame, as when two of them coincide; -1 tells the caller to name
    // none.
    throw NotFinite("local energy", -1, e.total());
  }
  return e;
}

}  // namespace qmc
