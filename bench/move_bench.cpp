// One-electron moves beside the full evaluation they replace, at 10, 100 and 1000
// electrons: a proposal with the moved electron's gradient and Laplacian, its acceptance
// (each timed alone), a proposal followed by its acceptance, and the full evaluation of an
// evaluator (the terms, exp(J) and every electron's derivatives after a change of the
// positions). Each reports its operation-count bound.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/bound_counters.hpp"
#include "bench/generated_system.hpp"
#include "bench/machine_limits.hpp"
#include "bench/operation_counts.hpp"
#include "bench/registration.hpp"
#include "entities/protocol.hpp"
#include "entities/state.hpp"
#include "entities/touches.hpp"
#include "terms/one_electron_move.hpp"

namespace bench {
namespace {

/// What an evaluator's evaluate() requests.
constexpr tavo::Provider kEvaluation[] = {tavo::Provider::jastrow_full, tavo::Provider::factor_ee_deriv_e,
                                          tavo::Provider::factor_en_deriv_e, tavo::Provider::factor_een_blas};

void request_evaluation(tavo::Graph& g) {
  for (tavo::Provider p : kEvaluation) tavo::request(g, p);
}

/// A walk of moves that keeps the configuration in place: electron after electron, each
/// moved by a small step and, on its next turn, back.
class MoveWalk {
 public:
  explicit MoveWalk(tavo::Graph& g) : g_(g) {}
  /// Proposes the next move.
  void propose() {
    electron_ = electron_ % g_.nelec + 1;
    if (electron_ == 1) step_ = -step_;
    const double r[3] = {g_.elec_coord(electron_, 1) + step_, g_.elec_coord(electron_, 2) - step_,
                         g_.elec_coord(electron_, 3) + 0.5 * step_};
    tavo::propose_move(g_, electron_, r);
  }

 private:
  tavo::Graph& g_;
  std::int32_t electron_ = 0;
  double step_ = 1e-2;
};

enum class Timed { proposal, acceptance, both };

void move(benchmark::State& state, Timed timed) {
  GeneratedSystem system(static_cast<std::int32_t>(state.range(0)));
  tavo::Graph& g = system.graph();
  request_evaluation(g);
  MoveWalk walk(g);
  walk.propose();
  tavo::accept_move(g);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    walk.propose();
    const auto proposed = std::chrono::steady_clock::now();
    tavo::accept_move(g);
    const auto accepted = std::chrono::steady_clock::now();
    const auto from = timed == Timed::acceptance ? proposed : start;
    const auto to = timed == Timed::proposal ? proposed : accepted;
    state.SetIterationTime(std::chrono::duration<double>(to - from).count());
  }
  const CountedSizes sizes = current_sizes(g);
  OperationCount cost;
  if (timed != Timed::acceptance) cost += move_proposal_count(sizes);
  if (timed != Timed::proposal) cost += move_acceptance_count(sizes);
  report_bounds(state, cost);
}

// A change of the positions and the evaluation of everything an evaluator answers.
void full_evaluation(benchmark::State& state) {
  GeneratedSystem system(static_cast<std::int32_t>(state.range(0)));
  tavo::Graph& g = system.graph();
  request_evaluation(g);
  for (auto _ : state) {
    system.move_first_electron();
    request_evaluation(g);
  }
  OperationCount cost;
  const CountedSizes sizes = current_sizes(g);
  for (tavo::Provider p : sampling_step_builds())
    if (p != tavo::Provider::factor_een_deriv_e_ref && p != tavo::Provider::factor_een_deriv_e &&
        p != tavo::Provider::rescale_een_e_deriv_e_t)
      cost += count_of(p, sizes);
  report_bounds(state, cost);
}

// A sweep: every electron once, a proposal with its gradient and the acceptance, the way a
// walk moves a walker in one step; compared with one full evaluation.
void sweep(benchmark::State& state) {
  GeneratedSystem system(static_cast<std::int32_t>(state.range(0)));
  tavo::Graph& g = system.graph();
  request_evaluation(g);
  MoveWalk walk(g);
  for (auto _ : state)
    for (std::int32_t n = 0; n < g.nelec; ++n) {
      walk.propose();
      tavo::accept_move(g);
    }
  const CountedSizes sizes = current_sizes(g);
  OperationCount cost;
  for (std::int32_t n = 0; n < g.nelec; ++n) {
    cost += move_proposal_count(sizes);
    cost += move_acceptance_count(sizes);
  }
  report_bounds(state, cost);
}

// A full evaluation after an accepted move: the electron-pair tables are built again, their
// storage created anew (an acceptance gave it back).
void full_evaluation_after_a_move(benchmark::State& state) {
  GeneratedSystem system(static_cast<std::int32_t>(state.range(0)));
  tavo::Graph& g = system.graph();
  request_evaluation(g);
  MoveWalk walk(g);
  for (auto _ : state) {
    state.PauseTiming();
    walk.propose();
    tavo::accept_move(g);
    state.ResumeTiming();
    system.move_first_electron();
    request_evaluation(g);
  }
}

}  // namespace

void register_moves(const Options& options) {
  const std::vector<std::int32_t> sizes =
      options.smoke ? std::vector<std::int32_t>{10} : std::vector<std::int32_t>{10, 100, 1000};
  auto sized = [&](benchmark::internal::Benchmark* b) {
    for (std::int32_t nelec : sizes) b->Arg(nelec);
    b->ArgName("nelec")->Unit(benchmark::kMicrosecond);
  };
  sized(benchmark::RegisterBenchmark("Move/Proposal", move, Timed::proposal)->UseManualTime());
  sized(benchmark::RegisterBenchmark("Move/Acceptance", move, Timed::acceptance)->UseManualTime());
  sized(benchmark::RegisterBenchmark("Move/ProposalAndAcceptance", move, Timed::both)->UseManualTime());
  sized(benchmark::RegisterBenchmark("Move/FullEvaluation", full_evaluation));
  sized(benchmark::RegisterBenchmark("Move/Sweep", sweep));
  sized(benchmark::RegisterBenchmark("Move/FullEvaluationAfterAMove", full_evaluation_after_a_move));
}

}  // namespace bench
