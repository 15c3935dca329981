#pragma once
// The bound counters of a benchmark: the cost's operations and bytes, its bound at this
// machine's peak rate alone, and its roofline bound with the bandwidth.

#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/machine_limits.hpp"
#include "bench/operation_counts.hpp"

namespace bench {

inline void report_bounds(benchmark::State& state, const OperationCount& cost) {
  const MachineLimits& limits = machine_limits();
  const double flop_bound = cost.operations / limits.peak_flops;
  const double memory_bound = cost.bytes / limits.bandwidth_bytes;
  state.counters["operations"] = cost.operations;
  state.counters["bytes"] = cost.bytes;
  state.counters["flop_bound_ns"] = flop_bound * 1e9;
  state.counters["roofline_bound_ns"] = std::max(flop_bound, memory_bound) * 1e9;
}

}  // namespace bench
