// The exact sum of doubles (qmc/statistics/exact_sum.hpp): the cost of an addition, beside
// the plain floating-point sum it replaces, over values as a DMC generation adds them (a
// walker's weight and weighted local energy, about -76 hartree, and its square) and over
// values of every magnitude; adding into one accumulator after another (one chain of
// dependent additions per digit) and into six in turn (as a generation's terms are added
// walker by walker); and what a sum over processes adds to it: the digits out, the digits
// in, and the rounded value.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "qmc/statistics/exact_sum.hpp"

namespace {

constexpr std::size_t kValues = 4096;

/// Weights about 1, energies about -76 and their squares, in turn.
std::vector<double> generation_terms() {
  std::mt19937_64 random(11);
  std::normal_distribution<double> weight(1.0, 0.1), energy(-76.4, 0.5);
  std::vector<double> values;
  while (values.size() < kValues) {
    const double w = weight(random), e = energy(random);
    values.insert(values.end(), {w, w * e, w * e * e});
  }
  values.resize(kValues);
  return values;
}

/// Random signs and fractions, exponents over every binade.
std::vector<double> every_magnitude() {
  std::mt19937_64 random(12);
  std::uniform_int_distribution<std::uint64_t> exponent(1, 2046);
  std::vector<double> values(kValues);
  for (double& x : values)
    x = std::bit_cast<double>((random() & 0x800fffffffffffff) | exponent(random) << 52);
  return values;
}

void report_additions(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kValues));
}

void plain_sum(benchmark::State& state, std::vector<double> (*make)()) {
  const std::vector<double> values = make();
  for (auto _ : state) {
    double sum = 0;
    for (const double x : values) sum += x;
    benchmark::DoNotOptimize(sum);
  }
  report_additions(state);
}

void exact_sum_one(benchmark::State& state, std::vector<double> (*make)()) {
  const std::vector<double> values = make();
  for (auto _ : state) {
    qmc::ExactSum sum;
    for (const double x : values) sum.add(x);
    benchmark::DoNotOptimize(sum);
  }
  report_additions(state);
}

void exact_sum_six(benchmark::State& state, std::vector<double> (*make)()) {
  const std::vector<double> values = make();
  for (auto _ : state) {
    std::array<qmc::ExactSum, 6> sums;
    for (std::size_t i = 0; i < values.size(); i += sums.size())
      for (std::size_t k = 0; k < sums.size(); ++k) sums[k].add(values[i + k]);
    benchmark::DoNotOptimize(sums);
  }
  report_additions(state);
}

void exact_sum_span(benchmark::State& state, std::vector<double> (*make)()) {
  const std::vector<double> values = make();
  for (auto _ : state) {
    qmc::ExactSum sum;
    sum.add(values);
    benchmark::DoNotOptimize(sum);
  }
  report_additions(state);
}

qmc::ExactSum filled() {
  qmc::ExactSum sum;
  sum.add(generation_terms());
  return sum;
}

void value(benchmark::State& state) {
  const qmc::ExactSum sum = filled();
  for (auto _ : state) benchmark::DoNotOptimize(sum.value());
}

void digits(benchmark::State& state) {
  const qmc::ExactSum sum = filled();
  for (auto _ : state) benchmark::DoNotOptimize(sum.digits());
}

void from_digits(benchmark::State& state) {
  const qmc::ExactSum::Digits digits = filled().digits();
  for (auto _ : state) benchmark::DoNotOptimize(qmc::ExactSum::from_digits(digits));
}

void merge(benchmark::State& state) {
  const qmc::ExactSum other = filled();
  qmc::ExactSum sum;
  for (auto _ : state) {
    sum.add(other);
    benchmark::DoNotOptimize(sum);
  }
}

BENCHMARK_CAPTURE(plain_sum, generation_terms, generation_terms);
BENCHMARK_CAPTURE(exact_sum_one, generation_terms, generation_terms);
BENCHMARK_CAPTURE(exact_sum_six, generation_terms, generation_terms);
BENCHMARK_CAPTURE(exact_sum_span, generation_terms, generation_terms);
BENCHMARK_CAPTURE(plain_sum, every_magnitude, every_magnitude);
BENCHMARK_CAPTURE(exact_sum_one, every_magnitude, every_magnitude);
BENCHMARK_CAPTURE(exact_sum_six, every_magnitude, every_magnitude);
BENCHMARK_CAPTURE(exact_sum_span, every_magnitude, every_magnitude);
BENCHMARK(value);
BENCHMARK(digits);
BENCHMARK(from_digits);
BENCHMARK(merge);

}  // namespace

BENCHMARK_MAIN();
