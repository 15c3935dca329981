// The parameter derivatives beside one full evaluation: each iteration moves electron 1,
// makes the requests of an evaluator's evaluate() (J, and the gradient and Laplacian of the
// three terms by the matrix-product form) and then computes every parameter derivative.
// The iteration time is that of the derivatives alone; the evaluation before them is timed
// too, and `ratio` is the one over the other (the target is at most 3).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/generated_system.hpp"
#include "bench/machine_limits.hpp"
#include "bench/operation_counts.hpp"
#include "bench/registration.hpp"
#include "entities/protocol.hpp"
#include "entities/state.hpp"
#include "terms/parameter_derivatives.hpp"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

/// The requests of Evaluator::evaluate, in its order.
constexpr tavo::Provider kEvaluation[] = {tavo::Provider::jastrow_full, tavo::Provider::factor_ee_deriv_e,
                                          tavo::Provider::factor_en_deriv_e, tavo::Provider::factor_een_blas};

void evaluate(tavo::Graph& g) {
  for (tavo::Provider p : kEvaluation) tavo::request(g, p);
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void parameter_derivatives(benchmark::State& state) {
  GeneratedSystem system(static_cast<std::int32_t>(state.range(0)));
  tavo::Graph& g = system.graph();
  evaluate(g);
  const auto nparam = static_cast<std::size_t>(tavo::parameter_count(g.system));
  const auto nelec = static_cast<std::size_t>(g.nelec);
  std::vector<double> value(nparam), gradient(nparam * 3 * nelec), laplacian(nparam * nelec), kinetic(nparam);
  const tavo::ParameterDerivativeSpans out{value, gradient, laplacian, kinetic};
  tavo::compute_parameter_derivatives(g, out);

  double evaluation_seconds = 0;
  double derivative_seconds = 0;
  for (auto _ : state) {
    system.move_first_electron();
    const Clock::time_point start = Clock::now();
    evaluate(g);
    evaluation_seconds += seconds_since(start);
    const Clock::time_point derivatives_start = Clock::now();
    tavo::compute_parameter_derivatives(g, out);
    const double elapsed = seconds_since(derivatives_start);
    derivative_seconds += elapsed;
    state.SetIterationTime(elapsed);
    benchmark::DoNotOptimize(kinetic.data());
  }

  const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  const OperationCount cost = parameter_derivative_count(current_sizes(g), static_cast<double>(nparam));
  const MachineLimits& limits = machine_limits();
  state.counters["parameters"] = static_cast<double>(nparam);
  state.counters["evaluation_ns"] = evaluation_seconds / iterations * 1e9;
  state.counters["ratio"] = evaluation_seconds > 0 ? derivative_seconds / evaluation_seconds : 0;
  state.counters["operations"] = cost.operations;
  state.counters["bytes"] = cost.bytes;
  state.counters["roofline_bound_ns"] =
      std::max(cost.operations / limits.peak_flops, cost.bytes / limits.bandwidth_bytes) * 1e9;
}

}  // namespace

void register_parameter_derivatives(const Options& options) {
  const std::vector<std::int32_t> sizes = options.smoke ? options.scaling_sizes : std::vector<std::int32_t>{10, 100, 1000};
  auto* b = benchmark::RegisterBenchmark("ParameterDerivatives", parameter_derivatives);
  for (std::int32_t nelec : sizes) b->Arg(nelec);
  b->ArgName("nelec")->Unit(benchmark::kMicrosecond)->UseManualTime();
}

}  // namespace bench
