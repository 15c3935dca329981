#pragma once
// This machine's limits, measured in the benchmark process itself, so that every figure
// can be printed as a fraction of them: the peak double-precision rate of one core (a
// register-bound loop of independent fused multiply-adds on the widest vectors the
// processor offers, 512 bits where it has AVX-512; also at 256 bits, the width the library
// is compiled for) and the memory bandwidth of one core (a triad over arrays far larger
// than the caches).

namespace bench {

struct MachineLimits {
  double peak_flops;             ///< floating-point operations per second, one core, widest vectors
  double peak_flops_256_bits;    ///< the same with vectors of at most 256 bits
  double bandwidth_bytes;        ///< bytes per second, one core, triad a = b + s c
};

enum class VectorWidth { widest, at_most_256_bits };

/// Measured on first use, then kept.
const MachineLimits& machine_limits();

/// One run of the register loop doing about `operations` operations: the seconds it
/// takes for exactly that many.
double peak_loop_seconds(double operations, VectorWidth width);
/// One triad over `elements` doubles per array: the seconds it took.
double triad_seconds(long elements);

/// Peak rate and bandwidth from one measurement each (best of a few runs).
double measure_peak_flops(VectorWidth width);
double measure_bandwidth(long elements);

}  // namespace bench
