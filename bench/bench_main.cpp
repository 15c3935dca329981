// The benchmark program: every family, with this machine's limits in the context of the
// report. "--smoke" keeps the smallest sizes (each benchmark then runs once when
// --benchmark_min_time is small); the other arguments are Google Benchmark's. Before any
// benchmark runs, the jastrow program is run on the smallest system of each scaling series
// (bench/description_check.hpp); the benchmarks do not run when it reads them otherwise.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/description_check.hpp"
#include "bench/generated_system.hpp"
#include "bench/machine_limits.hpp"
#include "bench/registration.hpp"
#include "entities/floating_point_mode.hpp"

int main(int argc, char** argv) {
  bench::Options options;
  std::vector<char*> remaining;
  for (int a = 0; a < argc; ++a) {
    if (std::strcmp(argv[a], "--smoke") == 0) {
      options.smoke = true;
      options.scaling_sizes = {10, 20};
      options.nucleus_counts = {2, 5};
    } else {
      remaining.push_back(argv[a]);
    }
  }
  // The programs run with subnormals flushed to zero; so do their benchmarks.
  tavo::set_flush_to_zero_mode();

  for (const bench::SystemFiles& files :
       {bench::two_nuclei_system(options.scaling_sizes.front()),
        bench::nucleus_chain_system(options.nucleus_series_nelec, options.nucleus_counts.front())}) {
    const std::string problem = bench::check_program_reads(files, JASTROW_PROGRAM_PATH);
    if (!problem.empty()) {
      std::fprintf(stderr, "jastrow_benchmarks: %s\n", problem.c_str());
      return 1;
    }
  }

  const bench::MachineLimits& limits = bench::machine_limits();
  benchmark::AddCustomContext("peak_gflops", std::to_string(limits.peak_flops * 1e-9));
  benchmark::AddCustomContext("peak_gflops_256_bits", std::to_string(limits.peak_flops_256_bits * 1e-9));
  benchmark::AddCustomContext("triad_gbytes_per_s", std::to_string(limits.bandwidth_bytes * 1e-9));

  bench::register_sampling_step(options);
  bench::register_scaling(options);
  bench::register_yardstick(options);
  bench::register_blas_shapes(options);
  bench::register_end_to_end(options);
  bench::register_exponentials(options);
  bench::register_library(options);
  bench::register_parameter_derivatives(options);
  bench::register_moves(options);

  int remaining_count = static_cast<int>(remaining.size());
  benchmark::Initialize(&remaining_count, remaining.data());
  if (benchmark::ReportUnrecognizedArguments(remaining_count, remaining.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
