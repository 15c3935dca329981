// The evaluation: the sampling step of the system (move electron 1, touch elec_coord, make
// the requests of jastrow), timed as a whole and build by build (each build timed alone,
// requested right after the touch with all its dependencies already valid again); and the
// same at growing sizes, in two series: the electron count around two nuclei, and the
// nucleus count of a chain at a fixed electron count ("Nuclei/..."): the whole evaluation,
// each form of the three-body term, and the matrix products of the matrix-product form
// alone.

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

/// The generated system of a benchmark run, from its arguments.
using SystemOf = SystemFiles (*)(const benchmark::State&);

SystemFiles two_nuclei_of(const benchmark::State& state) {
  return two_nuclei_system(static_cast<std::int32_t>(state.range(0)));
}
SystemFiles nucleus_chain_of(const benchmark::State& state) {
  return nucleus_chain_system(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)));
}

void request_all(tavo::Graph& g, const std::vector<tavo::Provider>& providers) {
  for (tavo::Provider p : providers) tavo::request(g, p);
}

void sampling_step(benchmark::State& state, SystemOf system_of) {
  GeneratedSystem system(system_of(state));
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

void one_build(benchmark::State& state, SystemOf system_of, tavo::Provider p) {
  GeneratedSystem system(system_of(state));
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
void matrix_products(benchmark::State& state, SystemOf system_of) {
  GeneratedSystem system(system_of(state));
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

/// The families of one scaling series, their names after `prefix`, each run at the sizes
/// that `sized` gives it.
template <class Sized>
void register_series(const std::string& prefix, SystemOf system_of, Sized sized) {
  sized(benchmark::RegisterBenchmark((prefix + "Evaluation").c_str(), sampling_step, system_of));
  for (tavo::Provider p : {tavo::Provider::factor_een, tavo::Provider::factor_een_deriv_e_ref,
                           tavo::Provider::factor_een_blas}) {
    const std::string name = prefix + "Form/" + std::string(tavo::kProviderNames[tavo::index_of(p)]);
    sized(benchmark::RegisterBenchmark(name.c_str(), one_build, system_of, p)->UseManualTime());
  }
  sized(benchmark::RegisterBenchmark((prefix + "MatrixProducts").c_str(), matrix_products, system_of));
}

}  // namespace

void register_scaling(const Options& options) {
  register_series("", two_nuclei_of, [&](benchmark::internal::Benchmark* b) {
    for (std::int32_t nelec : options.scaling_sizes) b->Arg(nelec);
    b->ArgName("nelec")->Unit(benchmark::kMicrosecond);
  });
  register_series("Nuclei/", nucleus_chain_of, [&](benchmark::internal::Benchmark* b) {
    for (std::int32_t nnuc : options.nucleus_counts) b->Args({options.nucleus_series_nelec, nnuc});
    b->ArgNames({"nelec", "nnuc"})->Unit(benchmark::kMicrosecond);
  });
}

void register_sampling_step(const Options& options) {
  // Repeated, so that the report can show the spread of the figure within one run.
  benchmark::RegisterBenchmark("SamplingStep", sampling_step, two_nuclei_of)
      ->Arg(10)
      ->ArgName("nelec")
      ->Repetitions(options.smoke ? 1 : 5);
  for (tavo::Provider p : sampling_step_builds()) {
    const std::string name = "Build/" + std::string(tavo::kProviderNames[tavo::index_of(p)]);
    // Each iteration rebuilds the dependencies untimed: a short timed total keeps the run short.
    benchmark::RegisterBenchmark(name.c_str(), one_build, two_nuclei_of, p)
        ->Arg(10)
        ->ArgName("nelec")
        ->UseManualTime()
        ->MinTime(0.05);
  }
}

}  // namespace bench
