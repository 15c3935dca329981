#pragma once
// An ensemble of walkers: `count` evaluators of one system, moved and evaluated together,
// each call's work split over a pool of threads that the ensemble owns. What every walker
// answers is what an evaluator of its own answers for the same calls, to the last bit:
// each walker is an Evaluator (walker(k)), and the ensemble only hands each its share of
// the arrays and runs the walkers' calls side by side.
//
// Layouts: every array has the walker axis first, walker 0's values, then walker 1's, and
// so on; within a walker, the layout of the Evaluator's call (evaluator.hpp):
//   positions             count * electrons * 3: [(k * electrons + i) * 3 + x]
//   one point per walker  count * 3: [k * 3 + x], electron i's new position in walker k
//   gradient              count * electrons * 3;   laplacian  count * electrons
//   parameter derivatives count * (the lengths of ParameterDerivatives)
//
// A refused call changes no walker: every argument (lengths, values, each walker's state)
// is checked before the first walker is touched, and the refusal is the Evaluator's own
// message naming the walker where one walker's value or state is at fault, e.g.
//   "positions: expected finite coordinates, found coordinate y of electron 3 of walker 17 = nan".
// A StorageError may still leave some walkers computed and others not, as it leaves an
// evaluator without results.
//
// Threads: the ensemble's calls must not overlap (one thread at a time, like an
// evaluator's); separate ensembles may be used by separate threads at once. A call runs on
// the calling thread and the pool's threads, walker k on the same one from call to call
// unless that thread is held up and another takes the walker over. After the first call at
// its sizes, a call allocates nothing. Between calls the pool's threads watch for the next
// one for a fraction of a millisecond, then sleep.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "jastrow/evaluator.hpp"
#include "jastrow/system.hpp"

namespace jastrow {

/// What an ensemble's evaluate() gives.
struct Evaluations {
  std::vector<Terms> terms;       ///< count: each walker's terms, J and exp(J)
  std::vector<double> gradient;   ///< count * electrons * 3
  std::vector<double> laplacian;  ///< count * electrons
};

/// What an ensemble's ratio_gradient() gives.
struct Proposals {
  std::vector<double> ratio;      ///< count: exp(J(R') - J(R)) of each walker
  std::vector<double> gradient;   ///< count * 3: the gradient of J with respect to the moved electron at R'
  std::vector<double> laplacian;  ///< count: the Laplacian of J with respect to it at R'
};

class Walkers {
 public:
  /// `count` (>= 1) walkers of `system`, without positions, on min(threads, count)
  /// threads, the caller's included; threads = 0 takes the cores this process may run on
  /// (its affinity mask). With 1 no thread is started. Throws InputError for a count below
  /// 1 or negative threads.
  Walkers(const System& system, std::int32_t count, std::int32_t threads = 0);
  ~Walkers();
  Walkers(Walkers&&) noexcept;
  Walkers& operator=(Walkers&&) noexcept;
  Walkers(const Walkers&) = delete;
  Walkers& operator=(const Walkers&) = delete;

  const System& system() const;
  std::int32_t count() const;
  std::int32_t electrons() const;
  /// The threads a call runs on, the caller's included.
  std::int32_t threads() const;

  /// Walker k (0..count-1; InputError otherwise): its evaluator, for any call of its own,
  /// valid while the ensemble lives.
  Evaluator& walker(std::int32_t k);
  const Evaluator& walker(std::int32_t k) const;

  /// Sets every walker's positions (count * electrons * 3 finite values).
  void set_positions(std::span<const double> positions);
  /// Every walker's positions into count * electrons * 3 values. UsageError naming the
  /// first walker without positions.
  void positions(std::span<double> out) const;
  /// The same as a new vector; empty while a walker has no positions.
  std::vector<double> positions() const;

  /// Each walker's evaluation: `terms` of count values, and the gradient (count *
  /// electrons * 3) and Laplacian (count * electrons) of J in the caller's storage; an
  /// empty gradient or laplacian span is not written.
  void evaluate(std::span<Terms> terms, std::span<double> gradient, std::span<double> laplacian);
  Evaluations evaluate();

  /// Proposes electron i of every walker at its point of `r` (count * 3 values): each
  /// walker's exp(J(R') - J(R)) into `ratio` (count values). As Evaluator::ratio, walker by
  /// walker: the proposals stay pending until accept().
  void ratio(std::int32_t i, std::span<const double> r, std::span<double> ratio);
  std::vector<double> ratio(std::int32_t i, std::span<const double> r);
  /// The same with each walker's gradient (count * 3) and Laplacian (count) of J with
  /// respect to electron i at R'.
  void ratio_gradient(std::int32_t i, std::span<const double> r, std::span<double> ratio, std::span<double> gradient,
                      std::span<double> laplacian);
  Proposals ratio_gradient(std::int32_t i, std::span<const double> r);
  /// Accepts the pending proposal of every walker k whose mask[k] is true and rejects it
  /// elsewhere (count values). UsageError, nothing changed, when a walker to accept has no
  /// pending proposal or one whose ratio is not finite and positive.
  void accept(std::span<const bool> mask);
  /// Evaluates every walker again from its positions, as Evaluator::refresh.
  void refresh();

  /// Sets the parameters of every walker (System::parameter_count() finite values).
  void set_parameters(std::span<const double> parameters);
  /// Each walker's derivatives with respect to every parameter, into spans of count times
  /// the lengths of ParameterDerivatives' members.
  void parameter_derivatives(std::span<double> value, std::span<double> gradient, std::span<double> laplacian,
                             std::span<double> kinetic);
  /// The same as new vectors, walker after walker.
  ParameterDerivatives parameter_derivatives();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace jastrow
