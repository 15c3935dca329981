#pragma once
// This machine's limits, measured in the benchmark process itself, so that every figure
// can be printed as a fraction of them: the peak double-precision rate of one core (a
// register-bound loop of independent fused multiply-adds, the widest vectors the processor
// offers) and the memory bandwidth of one core (a triad over arrays far larger than the
// caches).

namespace bench {

struct MachineLimits {
  double peak_flops;       ///< floating-point operations per second, one core
  double bandwidth_bytes;  ///< bytes per second, one core, triad a = b + s c
};

/// Measured on first use, then kept.
const MachineLimits& machine_limits();

/// One run of the register loop: the operations it did and the seconds it took.
double peak_loop_seconds(double operations);
/// One triad over `elements` doubles per array: the seconds it took.
double triad_seconds(long elements);

/// Peak rate and bandwidth from one measurement each (best of a few runs).
double measure_peak_flops();
double measure_bandwidth(long elements);

}  // namespace bench
