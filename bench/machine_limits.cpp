/*
 * Times two kinds of loop on the calling thread and turns the times into rates. Chains of
 * multiply-adds held in vector registers give operations per second, with the loop chosen at run
 * time from what the processor supports; a triad over three arrays gives bytes per second. Each
 * rate comes from the shortest of several runs, and the first request for the limits runs them all
 * and keeps the result. Both loops end by storing a value in one shared volatile, so their work
 * counts as used.
 */
#include "bench/machine_limits.hpp"

#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

typedef double Lanes2 __attribute__((vector_size(16)));

// Twelve independent chains of multiply-adds: enough chains to cover the latency of the
// two pipes. The values stay bounded (x -> x a + b with |a| < 1).
template <class V>
inline double fma_chains(long rounds) {
  V acc[12];
  // Adding a scalar to V{} fills every lane. The chains start at 0.001 to 0.012 and creep towards
  // the fixed point b / (1 - a) = 1e-7 / 1e-6 = 0.1, so they neither overflow nor decay into
  // subnormals, which could slow the arithmetic.
  for (int c = 0; c < 12; ++c) acc[c] = V{} + 0.001 * (c + 1);
  const V a = V{} + 0.999999;
  const V b = V{} + 1e-7;
  for (long r = 0; r < rounds; ++r)
    for (int c = 0; c < 12; ++c) acc[c] = acc[c] * a + b;
  V sum = V{};
  for (int c = 0; c < 12; ++c) sum += acc[c];
  double total = 0;
  for (unsigned lane = 0; lane < sizeof(V) / sizeof(double); ++lane) total += sum[lane];
  return total;
}

// The same chains as fused multiply-adds of 4 lanes (the project builds without
// contraction, so the fused form is written out).
__attribute__((target("avx2,fma"))) double fma_chains_avx2(long rounds) {
  __m256d acc[12];
  for (int c = 0; c < 12; ++c) acc[c] = _mm256_set1_pd(0.001 * (c + 1));
  const __m256d a = _mm256_set1_pd(0.999999);
  const __m256d b = _mm256_set1_pd(1e-7);
  for (long r = 0; r < rounds; ++r)
    for (int c = 0; c < 12; ++c) acc[c] = _mm256_fmadd_pd(acc[c], a, b);
  __m256d sum = _mm256_setzero_pd();
  for (int c = 0; c < 12; ++c) sum = _mm256_add_pd(sum, acc[c]);
  alignas(32) double lanes[4];
  _mm256_store_pd(lanes, sum);
  return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}
// Sixteen chains on 8 lanes, for processors with 512-bit vectors.
__attribute__((target("avx512f"))) double fma_chains_avx512(long rounds) {
  __m512d acc[16];
  for (int c = 0; c < 16; ++c) acc[c] = _mm512_set1_pd(0.001 * (c + 1));
  const __m512d a = _mm512_set1_pd(0.999999);
  const __m512d b = _mm512_set1_pd(1e-7);
  for (long r = 0; r < rounds; ++r)
    for (int c = 0; c < 16; ++c) acc[c] = _mm512_fmadd_pd(acc[c], a, b);
  __m512d sum = _mm512_setzero_pd();
  for (int c = 0; c < 16; ++c) sum = _mm512_add_pd(sum, acc[c]);
  alignas(64) double lanes[8];
  _mm512_store_pd(lanes, sum);
  double total = 0;
  for (double lane : lanes) total += lane;
  return total;
}

double fma_chains_baseline(long rounds) { return fma_chains<Lanes2>(rounds); }

volatile double sink;

}  // namespace

double peak_loop_seconds(double operations, VectorWidth width) {
  // A multiply and an add per lane and chain and round.
  const double per_round = width == VectorWidth::widest && __builtin_cpu_supports("avx512f") ? 16.0 * 16
                           : __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? 12.0 * 8
                                                                                              : 12.0 * 4;
  const long rounds = static_cast<long>(operations / per_round);
  const auto start = Clock::now();
  // The operations per round also select the loop, so these products must match the ones above
  // exactly. The vector loops may run only after the processor checks that led to their value.
  sink = per_round == 16.0 * 16 ? fma_chains_avx512(rounds)
         : per_round == 12.0 * 8 ? fma_chains_avx2(rounds)
                                 : fma_chains_baseline(rounds);
  // The cast to long drops a partial round, so the time is scaled back up: 2e9 operations at 96
  // per round give 20833333 rounds, 32 operations short.
  return seconds_since(start) * operations / (static_cast<double>(rounds) * per_round);
}

double triad_seconds(long elements) {
  // The arrays outlive the call and are refilled only when the size changes, which keeps
  // allocation and page faults outside the timed loop. Calls share them, so they must not overlap.
  static std::unique_ptr<double[]> a, b, c;
  static long allocated = 0;
  if (allocated != elements) {
    a.reset(new double[elements]);
    b.reset(new double[elements]);
    c.reset(new double[elements]);
    std::fill_n(a.get(), elements, 0.0);
    std::fill_n(b.get(), elements, 1.0);
    std::fill_n(c.get(), elements, 2.0);
    allocated = elements;
  }
  const double s = 3.0;
  double* __restrict pa = a.get();
  const double* __restrict pb = b.get();
  const double* __restrict pc = c.get();
  const auto start = Clock::now();
  for (long n = 0; n < elements; ++n) pa[n] = pb[n] + s * pc[n];
  const double t = seconds_since(start);
  // Needs at least one element.
  sink = pa[elements / 2];
  return t;
}

double measure_peak_flops(VectorWidth width) {
  const double operations = 2e9;
  double best = 1e30;
  for (int run = 0; run < 3; ++run) best = std::min(best, peak_loop_seconds(operations, width));
  return operations / best;
}

double measure_bandwidth(long elements) {
  double best = 1e30;
  triad_seconds(elements);  // first touch of the pages
  for (int run = 0; run < 5; ++run) best = std::min(best, triad_seconds(elements));
  return 24.0 * static_cast<double>(elements) / best;  // read b and c, write a
}

const MachineLimits& machine_limits() {
  // The initialisers run in the order of the struct's fields. The triad's arrays, 128 MiB each at
  // this size, stay allocated afterwards.
  static const MachineLimits limits{measure_peak_flops(VectorWidth::widest),
                                    measure_peak_flops(VectorWidth::at_most_256_bits), measure_bandwidth(1L << 24)};
  return limits;
}

}  // namespace bench
