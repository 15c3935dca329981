// The yardstick: this machine's limits, run in the same benchmark as everything else. The
// register loop gives the peak rate, a large matrix product what the linked BLAS reaches
// of it, a triad the memory bandwidth of one core.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/machine_limits.hpp"
#include "bench/registration.hpp"
#include "terms/matrix_multiply.hpp"

namespace bench {
namespace {

void peak_loop(benchmark::State& state, VectorWidth width) {
  const double operations = 1e8;
  for (auto _ : state) state.SetIterationTime(peak_loop_seconds(operations, width));
  state.counters["flops"] = benchmark::Counter(operations, benchmark::Counter::kIsIterationInvariantRate);
}

void large_product(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  std::vector<double> a(std::size_t(n) * n, 0.5), b(std::size_t(n) * n, 0.25), c(std::size_t(n) * n);
  for (auto _ : state) {
    tavo::matrix_multiply('N', 'N', n, n, n, 1.0, a.data(), n, b.data(), n, 0.0, c.data(), n);
    benchmark::DoNotOptimize(c.data());
  }
  const double operations = 2.0 * n * n * static_cast<double>(n);
  state.counters["flops"] = benchmark::Counter(operations, benchmark::Counter::kIsIterationInvariantRate);
}

void triad(benchmark::State& state) {
  const long elements = state.range(0);
  triad_seconds(elements);
  for (auto _ : state) state.SetIterationTime(triad_seconds(elements));
  state.counters["bytes_per_second"] =
      benchmark::Counter(24.0 * static_cast<double>(elements), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

void register_yardstick(const Options& options) {
  benchmark::RegisterBenchmark("Yardstick/PeakLoop", peak_loop, VectorWidth::widest)->UseManualTime();
  benchmark::RegisterBenchmark("Yardstick/PeakLoop256", peak_loop, VectorWidth::at_most_256_bits)->UseManualTime();
  benchmark::RegisterBenchmark("Yardstick/LargeProduct", large_product)
      ->Arg(options.smoke ? 200 : 2000)
      ->ArgName("n")
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Yardstick/Triad", triad)
      ->Arg(options.smoke ? 1L << 16 : 1L << 24)
      ->ArgName("elements")
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace bench
