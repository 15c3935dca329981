// The evaluation: the sampling step of the system (move electron 1, touch elec_coord, make
// the requests of jastrow), timed as a whole and build by build (each build timed alone,
// requested right after the touch with all its dependencies already valid again); and the
// same at growing sizes: the whole evaluation, each form of the three-body term, and the
// matrix products of the matrix-product form alone.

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
#include "entities/registry.hpp"
#include "entities/state.hpp"
#include "terms/matrix_multiply.hpp"

namespace bench {
namespace {

void request_all(tavo::Graph& g, const std::vector<tavo::Provider>& providers) {
  for (tavo::Provider p : providers) tavo::request(g, p);
}

void sampling_step(benchmark::State& state) {
  GeneratedSystem system(static_cast<std::int32_t>(state.range(0)));
  tavo::Graph& g = system.graph();
  request_all(g, jastrow_requests());
  for (auto _ : state) {
    system.move_first_electron();
    request_all(g, jastrow_requests());
  }
  OperationCount cost;
  const CountedSizes sizes = current_sizes(g);
  for (tavo::Provider p : sampling_step_builds()) cost += count_of(p, sizes);
  report_bounds(state, cost);
}

void one_build(benchmark::State& state, tavo::Provider p) {
  GeneratedSystem system(static_cast<std::int32_t>(state.range(0)));
  tavo::Graph& g = system.graph();
  request_all(g, jastrow_requests());
  const tavo::ProviderInfo& provider = tavo::info(p);
  for (auto _ : state) {
    system.move_first_electron();
    for (tavo::Provider dependency : provider.dependencies) tavo::request(g, dependency);
    const auto start = std::chrono::steady_clock::now();
    tavo::request(g, p);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  report_bounds(state, count_of(p, current_sizes(g)));
}

// The 2 ncord products of the matrix-product build, on the current entity arrays, into
// scratch of the same shapes as the build's own.
void matrix_products(benchmark::State& state) {
  GeneratedSystem system(static_cast<std::int32_t>(state.range(0)));
  tavo::Graph& g = system.graph();
  request_all(g, jastrow_requests());
  tavo::Array<double, 3>& rescale_een_e = g.rescale_een_e;
  tavo::Array<double, 4>& rescale_een_e_deriv_e = g.rescale_een_e_deriv_e;
  tavo::Array<double, 3>& rescale_een_n = g.rescale_een_n;
  const std::int32_t nelec = g.nelec;
  const std::int32_t ncord = g.ncord;
  const std::int32_t columns = g.nnuc * (ncord + 1);
  std::vector<double> tmp_c(static_cast<std::size_t>(nelec) * columns * ncord);
  std::vector<double> dtmp_c(static_cast<std::size_t>(4 * nelec) * columns * ncord);
  for (auto _ : state) {
    for (std::int32_t k = 0; k <= ncord - 1; ++k)
      tavo::matrix_multiply('N', 'N', nelec, columns, nelec, 1.0, rescale_een_e.at(1, 1, k), nelec,
                            rescale_een_n.at(1, 1, 0), nelec, 0.0, tmp_c.data() + std::size_t(k) * nelec * columns,
                            nelec);
    for (std::int32_t k = 0; k <= ncord - 1; ++k)
      tavo::matrix_multiply('N', 'N', 4 * nelec, columns, nelec, 1.0, rescale_een_e_deriv_e.at(1, 1, 1, k),
                            4 * nelec, rescale_een_n.at(1, 1, 0), nelec, 0.0,
                            dtmp_c.data() + std::size_t(k) * 4 * nelec * columns, 4 * nelec);
    benchmark::DoNotOptimize(dtmp_c.data());
  }
  const double operations = matrix_product_operations(current_sizes(g));
  state.counters["operations"] = operations;
  state.counters["flops"] = benchmark::Counter(operations, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_flops"] = machine_limits().peak_flops;
}

}  // namespace

void register_scaling(const Options& options) {
  auto sized = [&](benchmark::internal::Benchmark* b) {
    for (std::int32_t nelec : options.scaling_sizes) b->Arg(nelec);
    b->ArgName("nelec")->Unit(benchmark::kMicrosecond);
  };
  sized(benchmark::RegisterBenchmark("Evaluation", sampling_step));
  for (tavo::Provider p : {tavo::Provider::factor_een, tavo::Provider::factor_een_deriv_e_ref,
                           tavo::Provider::factor_een_blas}) {
    const std::string name = "Form/" + std::string(tavo::kProviderNames[tavo::index_of(p)]);
    sized(benchmark::RegisterBenchmark(name.c_str(), one_build, p)->UseManualTime());
  }
  sized(benchmark::RegisterBenchmark("MatrixProducts", matrix_products));
}

void register_sampling_step(const Options&) {
  benchmark::RegisterBenchmark("SamplingStep", sampling_step)->Arg(10)->ArgName("nelec");
  for (tavo::Provider p : sampling_step_builds()) {
    const std::string name = "Build/" + std::string(tavo::kProviderNames[tavo::index_of(p)]);
    // Each iteration rebuilds the dependencies untimed: a short timed total keeps the run short.
    benchmark::RegisterBenchmark(name.c_str(), one_build, p)->Arg(10)->ArgName("nelec")->UseManualTime()->MinTime(0.05);
  }
}

}  // namespace bench
