// The exponentials of the rescaling builds: the scalar exp of the maths library, one
// distance at a time, against the 4-wide vector exponential of the platform's vector maths
// library (where the build found one and the processor has AVX2), over the same 45
// distances a column run of the 10-electron system holds. Besides the time, each run
// reports how many of the vector results differ from the scalar ones and by how many units
// in the last place: the tests pin the rescaled tables to the scalar exp bit for bit, so a
// vector exponential can replace it only where it gives the same bits.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/registration.hpp"
#include "rescale/exponentials.hpp"

#if JASTROW_HAVE_VECTOR_EXP
#include <immintrin.h>
extern "C" __m256d _ZGVdN4v_exp(__m256d);
#endif

namespace bench {
namespace {

std::vector<double> distances() {
  std::vector<double> d(48);
  for (std::size_t n = 0; n < d.size(); ++n) d[n] = 0.3 + 0.11 * static_cast<double>(n);
  return d;
}

void scalar_exponentials(benchmark::State& state) {
  const std::vector<double> d = distances();
  std::vector<double> values(d.size());
  for (auto _ : state) {
    tavo::exponentials_of_scaled_distances(0.6, d.data(), static_cast<std::int32_t>(d.size()), values.data());
    benchmark::DoNotOptimize(values.data());
  }
  state.counters["values"] = static_cast<double>(d.size());
}

#if JASTROW_HAVE_VECTOR_EXP
__attribute__((target("avx2,fma"))) void vector_run(const double* d, std::size_t count, double* values) {
  const __m256d rate = _mm256_set1_pd(-0.6);
  for (std::size_t n = 0; n + 4 <= count; n += 4)
    _mm256_storeu_pd(values + n, _ZGVdN4v_exp(_mm256_mul_pd(rate, _mm256_loadu_pd(d + n))));
}

void vector_exponentials(benchmark::State& state) {
  if (!__builtin_cpu_supports("avx2")) {
    state.SkipWithError("no AVX2 on this processor");
    return;
  }
  const std::vector<double> d = distances();
  std::vector<double> values(d.size());
  for (auto _ : state) {
    vector_run(d.data(), d.size(), values.data());
    benchmark::DoNotOptimize(values.data());
  }
  // The same arguments as the scalar loop: exp(-(rate * r)) with -(0.6 r) == (-0.6) r.
  double differing = 0;
  double largest_ulps = 0;
  std::vector<double> wide(4096), reference(4096), many(4096);
  for (std::size_t n = 0; n < many.size(); ++n) many[n] = 0.001 + 0.005 * static_cast<double>(n);
  vector_run(many.data(), many.size(), wide.data());
  tavo::exponentials_of_scaled_distances(0.6, many.data(), static_cast<std::int32_t>(many.size()), reference.data());
  for (std::size_t n = 0; n < many.size(); ++n) {
    if (wide[n] == reference[n]) continue;
    differing += 1;
    const double ulp = std::nextafter(reference[n], INFINITY) - reference[n];
    largest_ulps = std::max(largest_ulps, std::abs(wide[n] - reference[n]) / ulp);
  }
  state.counters["values"] = static_cast<double>(d.size());
  state.counters["differing_fraction"] = differing / static_cast<double>(many.size());
  state.counters["largest_ulps"] = largest_ulps;
}
#endif

}  // namespace

void register_exponentials(const Options&) {
  benchmark::RegisterBenchmark("Exponentials/scalar", scalar_exponentials);
#if JASTROW_HAVE_VECTOR_EXP
  benchmark::RegisterBenchmark("Exponentials/vector", vector_exponentials);
#endif
}

}  // namespace bench
