// The linked BLAS at the shapes of the system's products, (m, n, inner) = (nelec, 12,
// nelec) and (4 nelec, 12, nelec): at 10 electrons, and at scale. The script builds the
// benchmark once per BLAS library and compares the runs.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/machine_limits.hpp"
#include "bench/registration.hpp"
#include "terms/matrix_multiply.hpp"

namespace bench {
namespace {

void product_of_shape(benchmark::State& state) {
  const auto m = static_cast<std::int32_t>(state.range(0));
  const auto n = static_cast<std::int32_t>(state.range(1));
  const auto inner = static_cast<std::int32_t>(state.range(2));
  std::vector<double> a(std::size_t(m) * inner, 0.5), b(std::size_t(inner) * n, 0.25), c(std::size_t(m) * n);
  for (auto _ : state) {
    tavo::matrix_multiply('N', 'N', m, n, inner, 1.0, a.data(), m, b.data(), inner, 0.0, c.data(), m);
    benchmark::DoNotOptimize(c.data());
  }
  const double operations = 2.0 * m * n * static_cast<double>(inner);
  state.counters["flops"] = benchmark::Counter(operations, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_flops"] = machine_limits().peak_flops;
}

}  // namespace

void register_blas_shapes(const Options& options) {
  auto* b = benchmark::RegisterBenchmark("Dgemm", product_of_shape)->ArgNames({"m", "n", "inner"});
  b->Args({10, 12, 10})->Args({40, 12, 10});
  if (options.smoke) return;
  // Between the two: where small-matrix kernels stop paying (JASTROW_SMALL_PRODUCTS).
  for (const std::int64_t nelec : {20, 50, 100, 200}) b->Args({nelec, 12, nelec})->Args({4 * nelec, 12, nelec});
  b->Args({1000, 12, 1000})->Args({4000, 12, 1000});
}

}  // namespace bench
