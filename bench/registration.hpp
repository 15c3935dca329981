#pragma once
// The benchmark families, each registered by its own file, and the options they share.

#include <cstdint>
#include <vector>

namespace bench {

struct Options {
  /// Sizes of the scaling runs on two nuclei (the sampling step always uses 10 electrons).
  std::vector<std::int32_t> scaling_sizes{10, 20, 50, 100, 200, 500, 1000};
  /// Nucleus counts of the scaling runs on a chain of nuclei, at nucleus_series_nelec electrons.
  std::vector<std::int32_t> nucleus_counts{2, 5, 10, 20, 50, 100};
  std::int32_t nucleus_series_nelec = 100;
  /// Smoke mode: the smallest sizes only, for a check that every benchmark runs.
  bool smoke = false;
};

void register_sampling_step(const Options& options);  // evaluation_bench.cpp
void register_scaling(const Options& options);        // evaluation_bench.cpp
void register_yardstick(const Options& options);      // yardstick_bench.cpp
void register_blas_shapes(const Options& options);    // blas_shapes_bench.cpp
void register_end_to_end(const Options& options);     // end_to_end_bench.cpp
void register_exponentials(const Options& options);   // exponential_bench.cpp
void register_library(const Options& options);                // library_bench.cpp
void register_parameter_derivatives(const Options& options);  // parameter_bench.cpp
void register_moves(const Options& options);                  // move_bench.cpp

}  // namespace bench
