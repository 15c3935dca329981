// The ensemble: its walkers' evaluators and the pool that runs them. Each call checks
// everything it is given and every walker's state first, then runs the walkers' own calls
// on the pool, one item per walker: walker k goes to the same thread from call to call, with
// its tables in that core's caches, unless another thread has to take it over
// (library/worker_pool.hpp).

#include "jastrow/walkers.hpp"

#include <cstddef>
#include <string>
#include <utility>

#include "jastrow/error.hpp"
#include "library/checks.hpp"
#include "library/errors.hpp"
#include "library/worker_pool.hpp"

namespace jastrow {

namespace {

// Returns the count so that the check can stand inside State's initializer list, ahead of the
// pool's threads and the first evaluator.
std::int32_t checked_count(std::int32_t count) {
  if (count < 1) throw detail::input_error("Walkers", "a count of walkers >= 1", std::to_string(count));
  return count;
}

// The pool never has more threads than walkers, since a call has one item per walker: 16 threads
// asked for 4 walkers give 4. A larger request is lowered, not refused, and threads() reports the
// lowered number.
std::int32_t pool_size(std::int32_t threads, std::int32_t count) {
  if (threads < 0)
    throw detail::input_error("Walkers", "threads >= 0 (0: the cores this process may run on)",
                              std::to_string(threads));
  const std::int32_t wanted = threads == 0 ? detail::usable_cores() : threads;
  return wanted < count ? wanted : count;
}

}  // namespace

// What the ensemble owns. The members are built in the order of their declaration and destroyed in
// reverse, and both the evaluators and the pool rely on that order.
struct Walkers::State {
  State(const System& s, std::int32_t count, std::int32_t threads)
      : system(s), parameters(static_cast<std::size_t>(s.parameter_count())), pool(pool_size(threads, checked_count(count))) {
    // Room for the whole ensemble is taken at once, so evaluators are not moved while others are
    // added. They are built one after another on the calling thread.
    walkers.reserve(static_cast<std::size_t>(count));
    for (std::int32_t k = 0; k < count; ++k) walkers.emplace_back(system);
  }

  /// Runs work(k) for every walker k on the pool.
  template <class Work>
  void on_every_walker(Work&& work) {
    // The pool keeps a bare pointer to this callable, so it must live until the call ends;
    // dispatch returns after the last item is done. An exception in one item does not stop the
    // others there: the one of the lowest k is rethrown at the end, when other walkers may already
    // have changed.
    auto item = [&](std::int32_t k) { work(static_cast<std::size_t>(k)); };
    pool.run(static_cast<std::int32_t>(walkers.size()), item);
  }

  /// UsageError naming the first walker without positions.
  void require_positions() const {
    // Goes in order on the calling thread, so the lowest such walker is named.
    for (std::size_t k = 0; k < walkers.size(); ++k)
      detail::require_positions(walkers[k].has_positions(), static_cast<std::int32_t>(k));
  }

  std::size_t count() const { return walkers.size(); }
  std::size_t electrons() const { return static_cast<std::size_t>(system.electrons()); }

  System system;
  /// The system's parameter count, worked out once (the system works it out anew on each
  /// question, allocating).
  std::size_t parameters;
  // Declared before the pool and so destroyed after it: the pool joins its threads while the
  // evaluators still exist.
  std::vector<Evaluator> walkers;
  detail::WorkerPool pool;
};

namespace {

/// Walker k's share of an array of `per_walker` values per walker, or an empty span for an
/// empty array.
template <class T>
std::span<T> share(std::span<T> values, std::size_t k, std::size_t per_walker) {
  // An empty array stays empty for each walker, which is how evaluate passes on that a result is
  // not wanted. Otherwise the shares do not overlap, so the threads write without a lock: with 12
  // values per walker, walker 2 has 24 to 35.
  if (values.empty()) return {};
  return values.subspan(k * per_walker, per_walker);
}

/// Walker k's point of the count * 3 values of a proposal.
std::span<const double, 3> point(std::span<const double> r, std::size_t k) {
  // Checks no bounds, so the length of r must have been checked before. Walker 2 reads r[6], r[7]
  // and r[8].
  return std::span<const double, 3>(r.data() + 3 * k, 3);
}

}  // namespace

Walkers::Walkers(const System& system, std::int32_t count, std::int32_t threads)
    : state_(std::make_unique<State>(system, count, threads)) {}
// Defaulted here, where State is complete, because unique_ptr needs the whole type to delete it.
Walkers::~Walkers() = default;
// A moved-from ensemble has no state, and the other members dereference it without a test: it can
// just be destroyed or assigned to.
Walkers::Walkers(Walkers&&) noexcept = default;
Walkers& Walkers::operator=(Walkers&&) noexcept = default;

const System& Walkers::system() const { return state_->system; }
std::int32_t Walkers::count() const { return static_cast<std::int32_t>(state_->count()); }
std::int32_t Walkers::electrons() const { return state_->system.electrons(); }
// The calling thread counts as one: a pool of size 4 starts 3 threads and the caller takes items
// too.
std::int32_t Walkers::threads() const { return state_->pool.size(); }

// A negative k is refused before the cast to an unsigned index. For 8 walkers the message names
// the range 0..7.
const Evaluator& Walkers::walker(std::int32_t k) const {
  if (k < 0 || k >= count())
    throw detail::input_error("walker", "a walker 0.." + std::to_string(count() - 1), "walker " + std::to_string(k));
  // The vector does not grow after construction, so the reference stays good while the state
  // lives, even if the ensemble is moved.
  return state_->walkers[static_cast<std::size_t>(k)];
}

// Shares the range check of the const form. Casting const away is allowed because the evaluators
// themselves are not const objects.
Evaluator& Walkers::walker(std::int32_t k) { return const_cast<Evaluator&>(std::as_const(*this).walker(k)); }

// Every walker's values are checked before the first walker changes, so a bad value for the last
// one leaves the whole ensemble as it was. With 2 walkers of 4 electrons, 24 values are wanted and
// walker 1 starts at 12.
void Walkers::set_positions(std::span<const double> positions) {
  State& s = *state_;
  const std::size_t per_walker = 3 * s.electrons();
  detail::check_length("positions", positions, s.count() * per_walker);
  for (std::size_t k = 0; k < s.count(); ++k)
    detail::check_finite_positions(positions.subspan(k * per_walker, per_walker), static_cast<std::int32_t>(k));
  s.on_every_walker([&](std::size_t k) { s.walkers[k].set_positions(positions.subspan(k * per_walker, per_walker)); });
}

void Walkers::positions(std::span<double> out) const {
  State& s = *state_;
  const std::size_t per_walker = 3 * s.electrons();
  detail::check_length("positions", out, s.count() * per_walker);
  s.require_positions();
  s.on_every_walker([&](std::size_t k) { s.walkers[k].positions(out.subspan(k * per_walker, per_walker)); });
}

// One walker without positions makes the result empty, where the form that fills a span throws
// instead.
std::vector<double> Walkers::positions() const {
  for (const Evaluator& walker : state_->walkers)
    if (!walker.has_positions()) return {};
  std::vector<double> out(state_->count() * 3 * state_->electrons());
  positions(out);
  return out;
}

// The terms are required, one for each walker; the gradient and the laplacian may each be empty,
// and are held to their length just when given.
void Walkers::evaluate(std::span<Terms> terms, std::span<double> gradient, std::span<double> laplacian) {
  State& s = *state_;
  const std::size_t n = s.electrons();
  detail::check_count("terms", terms.size(), s.count());
  if (!gradient.empty()) detail::check_length("gradient", gradient, s.count() * 3 * n);
  if (!laplacian.empty()) detail::check_length("laplacian", laplacian, s.count() * n);
  s.require_positions();
  s.on_every_walker([&](std::size_t k) {
    terms[k] = s.walkers[k].evaluate(share(gradient, k, 3 * n), share(laplacian, k, n));
  });
}

// Sizes the three arrays to the lengths the other form checks, so both derivatives are asked for.
Evaluations Walkers::evaluate() {
  Evaluations e;
  e.terms.resize(state_->count());
  e.gradient.resize(state_->count() * 3 * state_->electrons());
  e.laplacian.resize(state_->count() * state_->electrons());
  evaluate(e.terms, e.gradient, e.laplacian);
  return e;
}

namespace {

/// The checks of a proposal of electron i of every walker at its point of r.
void check_proposals(const std::vector<Evaluator>& walkers, std::int32_t i, std::span<const double> r,
                     std::int32_t electrons) {
  // The order matters: the length must be right before point() reads r. Missing positions are
  // looked for last, so a malformed argument is reported first, and no walker has taken a proposal
  // when a check fails.
  detail::check_electron(i, electrons);
  detail::check_length("proposals", r, 3 * walkers.size());
  for (std::size_t k = 0; k < walkers.size(); ++k)
    detail::check_proposed_position(point(r, k), static_cast<std::int32_t>(k));
  for (std::size_t k = 0; k < walkers.size(); ++k)
    detail::require_positions(walkers[k].has_positions(), static_cast<std::int32_t>(k));
}

}  // namespace

// Each evaluator takes its own proposal for the same electron i, at its own point. These proposals
// are what a later accept(mask) settles, walker by walker.
void Walkers::ratio(std::int32_t i, std::span<const double> r, std::span<double> ratio) {
  State& s = *state_;
  detail::check_count("ratio", ratio.size(), s.count());
  check_proposals(s.walkers, i, r, electrons());
  s.on_every_walker([&](std::size_t k) { ratio[k] = s.walkers[k].ratio(i, point(r, k)); });
}

std::vector<double> Walkers::ratio(std::int32_t i, std::span<const double> r) {
  std::vector<double> out(state_->count());
  ratio(i, r, out);
  return out;
}

// The three outputs are all required here, unlike the derivatives of evaluate. The gradient has 3
// values per walker, not 3 for each electron.
void Walkers::ratio_gradient(std::int32_t i, std::span<const double> r, std::span<double> ratio,
                             std::span<double> gradient, std::span<double> laplacian) {
  State& s = *state_;
  detail::check_count("ratio", ratio.size(), s.count());
  detail::check_length("gradient", gradient, 3 * s.count());
  detail::check_length("laplacian", laplacian, s.count());
  check_proposals(s.walkers, i, r, electrons());
  s.on_every_walker([&](std::size_t k) {
    const Proposal p = s.walkers[k].ratio_gradient(i, point(r, k));
    ratio[k] = p.ratio;
    // Walker 2 writes gradient[6] to gradient[8], so no two walkers share an element.
    for (std::size_t x = 0; x < 3; ++x) gradient[3 * k + x] = p.gradient[x];
    laplacian[k] = p.laplacian;
  });
}

Proposals Walkers::ratio_gradient(std::int32_t i, std::span<const double> r) {
  Proposals p;
  p.ratio.resize(state_->count());
  p.gradient.resize(3 * state_->count());
  p.laplacian.resize(state_->count());
  ratio_gradient(i, r, p.ratio, p.gradient, p.laplacian);
  return p;
}

// Settles the proposals of the whole ensemble at once: walkers with a true mask accept, the others
// reject. A walker that is to reject need not have an acceptable proposal.
void Walkers::accept(std::span<const bool> mask) {
  State& s = *state_;
  detail::check_count("mask", mask.size(), s.count());
  // A pass of its own before the pool runs: if one chosen walker's pending ratio is refused, no
  // walker has yet accepted or rejected.
  for (std::size_t k = 0; k < s.count(); ++k)
    if (mask[k]) detail::check_acceptable(s.walkers[k].pending_ratio(), static_cast<std::int32_t>(k));
  s.on_every_walker([&](std::size_t k) {
    if (mask[k])
      s.walkers[k].accept();
    else
      s.walkers[k].reject();
  });
}

// Positions are required of the whole ensemble first, so one walker without them keeps the others
// from being refreshed.
void Walkers::refresh() {
  State& s = *state_;
  s.require_positions();
  s.on_every_walker([&](std::size_t k) { s.walkers[k].refresh(); });
}

// Every walker gets the same values, so they are checked once against the stored count. Positions
// are not needed for this.
void Walkers::set_parameters(std::span<const double> parameters) {
  State& s = *state_;
  detail::check_parameters(parameters, s.parameters);
  s.on_every_walker([&](std::size_t k) { s.walkers[k].set_parameters(parameters); });
}

// Each array is laid out walker by walker. With 2 walkers, 10 parameters and 4 electrons the
// gradient has 2 * 10 * 3 * 4 = 240 values, and walker 1 starts at 120.
void Walkers::parameter_derivatives(std::span<double> value, std::span<double> gradient, std::span<double> laplacian,
                                    std::span<double> kinetic) {
  State& s = *state_;
  const std::size_t nparam = s.parameters;
  const std::size_t n = s.electrons();
  // Each of the four lengths is checked whether or not the array is empty, so none can be left out
  // as in evaluate.
  detail::check_length("parameter value derivatives", value, s.count() * nparam);
  detail::check_length("parameter gradient derivatives", gradient, s.count() * nparam * 3 * n);
  detail::check_length("parameter laplacian derivatives", laplacian, s.count() * nparam * n);
  detail::check_length("parameter kinetic derivatives", kinetic, s.count() * nparam);
  s.require_positions();
  s.on_every_walker([&](std::size_t k) {
    s.walkers[k].parameter_derivatives(share(value, k, nparam), share(gradient, k, nparam * 3 * n),
                                       share(laplacian, k, nparam * n), share(kinetic, k, nparam));
  });
}

// The sizes must stay in step with the lengths checked by the form above, which does the work and
// refuses any other length.
ParameterDerivatives Walkers::parameter_derivatives() {
  const std::size_t count = state_->count();
  const std::size_t nparam = state_->parameters;
  const std::size_t n = state_->electrons();
  ParameterDerivatives d;
  d.value.resize(count * nparam);
  d.gradient.resize(count * nparam * 3 * n);
  d.laplacian.resize(count * nparam * n);
  d.kinetic.resize(count * nparam);
  parameter_derivatives(d.value, d.gradient, d.laplacian, d.kinetic);
  return d;
}

}  // namespace jastrow
