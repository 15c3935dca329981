// A Metropolis walk of the water example's electrons, one electron at a time, through the
// C++ face:
//   walk_cpp [STEPS [EXAMPLES_DIRECTORY]]
//
// The density sampled is exp(2J) * prod_i exp(-|r_i - c|^2 / sigma^2), c the centre of the
// nuclei and sigma = kSigma bohr. exp(2J) alone cannot be sampled: as an electron leaves the
// molecule J tends to a constant, so exp(2J) does not decay and has no finite integral; the
// Gaussian envelope makes the density normalisable and keeps the electrons near the nuclei.
//
// Each step proposes one electron (electron 0, 1, ... in turn) displaced by a Gaussian of
// kStep bohr in each coordinate, a symmetric proposal, and accepts it with the probability
// min(1, ratio^2 * envelope(r') / envelope(r)), ratio = exp(J(R') - J(R)) from
// Evaluator::ratio. After each sweep over all electrons, J and sum_i |grad_i J|^2 are
// sampled from evaluate(), which after accept() needs no full evaluation. The first kWarmUp
// of the sweeps are left out; the error bars come from blocking the rest (the largest error
// over block sizes of 1, 2, 4, ... sweeps). The generator is seeded with kSeed, so two runs
// of the same length print the same; examples/walk.py is the same walk in Python.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <jastrow/jastrow.hpp>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::uint64_t kSeed = 2024;
constexpr double kStep = 1.2;         // bohr: the standard deviation of a proposal's displacement, per coordinate
constexpr double kSigma = 2.0;        // bohr: the width of the envelope
constexpr double kWarmUp = 0.1;       // the fraction of the sweeps before the sampling starts
constexpr std::size_t kMinBlocks = 32;  // the fewest blocks an error bar is taken from
constexpr long kMinSteps = 1000;
constexpr long kDefaultSteps = 1'000'000;

using Point = std::array<double, 3>;

struct BlockRow {
  std::size_t size;   // sweeps per block
  std::size_t count;  // blocks
  double error;       // the standard error of the mean from the block means
};

double mean(const double* values, std::size_t count) {
  double sum = 0;
  for (std::size_t k = 0; k < count; ++k) sum += values[k];
  return sum / static_cast<double>(count);
}

/// The error of the mean for block sizes 1, 2, 4, ... while there are at least kMinBlocks blocks.
std::vector<BlockRow> blocking(const std::vector<double>& samples) {
  std::vector<BlockRow> rows;
  for (std::size_t size = 1; samples.size() / size >= kMinBlocks; size *= 2) {
    const std::size_t count = samples.size() / size;
    std::vector<double> means(count);
    for (std::size_t b = 0; b < count; ++b) means[b] = mean(&samples[b * size], size);
    const double m = mean(means.data(), count);
    double squares = 0;
    for (double x : means) squares += (x - m) * (x - m);
    rows.push_back({size, count, std::sqrt(squares / static_cast<double>(count - 1) / static_cast<double>(count))});
  }
  return rows;
}

/// The error bar of a blocking: the largest error of its rows. Once the blocks are longer
/// than the correlation of the walk the errors level off; past that they only scatter.
double error_bar(const std::vector<BlockRow>& rows) {
  double largest = 0;
  for (const BlockRow& row : rows) largest = std::max(largest, row.error);
  return largest;
}

/// The exponent of an electron's envelope factor at r.
double envelope_exponent(const Point& r, const Point& centre) {
  double square = 0;
  for (std::size_t x = 0; x < 3; ++x) square += (r[x] - centre[x]) * (r[x] - centre[x]);
  return -square / (kSigma * kSigma);
}

bool read_steps(std::string_view text, long& steps) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), steps);
  return error == std::errc() && end == text.data() + text.size() && steps >= kMinSteps;
}

int walk(long steps, const std::string& examples) {
  const jastrow::SystemFiles water = jastrow::read_system(examples + "/water", "system.toml");
  const std::int32_t n = water.system.electrons();
  const auto electrons = static_cast<std::size_t>(n);
  const std::vector<double>& nuclei = water.system.nuclear_positions();
  Point centre{};
  for (std::size_t a = 0; a < nuclei.size(); ++a) centre[a % 3] += nuclei[a] / water.system.nuclei();

  std::vector<Point> positions(electrons);
  std::vector<double> exponents(electrons);
  for (std::size_t i = 0; i < electrons; ++i) {
    for (std::size_t x = 0; x < 3; ++x) positions[i][x] = water.positions[3 * i + x];
    exponents[i] = envelope_exponent(positions[i], centre);
  }
  jastrow::Evaluator evaluator(water.system);
  evaluator.set_positions(water.positions);

  std::mt19937_64 generator(kSeed);
  std::normal_distribution<double> gaussian(0.0, kStep);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::vector<Point> displacements(electrons);
  std::vector<double> uniforms(electrons);
  std::vector<double> gradient(3 * electrons);
  std::vector<double> values, squares;
  long accepted = 0;
  const long progress = std::max(1L, steps / 10);
  for (long step = 0; step < steps; ++step) {
    const auto i = static_cast<std::size_t>(step % n);
    if (i == 0) {  // the random numbers of a sweep, drawn together
      for (Point& d : displacements)
        for (double& x : d) x = gaussian(generator);
      for (double& u : uniforms) u = uniform(generator);
    }
    Point r;
    for (std::size_t x = 0; x < 3; ++x) r[x] = positions[i][x] + displacements[i][x];
    const double exponent = envelope_exponent(r, centre);
    const double ratio = evaluator.ratio(static_cast<std::int32_t>(i), r);
    if (uniforms[i] < ratio * ratio * std::exp(exponent - exponents[i])) {
      evaluator.accept();
      positions[i] = r;
      exponents[i] = exponent;
      ++accepted;
    } else {
      evaluator.reject();
    }
    if (i == electrons - 1) {
      values.push_back(evaluator.evaluate(gradient, {}).total);
      double square = 0;
      for (double g : gradient) square += g * g;
      squares.push_back(square);
    }
    if ((step + 1) % progress == 0)
      std::fprintf(stderr, "walk_cpp: %ld%% (%ld of %ld steps)\n", 100 * (step + 1) / steps, step + 1, steps);
  }

  const auto skipped = static_cast<std::size_t>(kWarmUp * static_cast<double>(values.size()));
  values.erase(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(skipped));
  squares.erase(squares.begin(), squares.begin() + static_cast<std::ptrdiff_t>(skipped));
  std::printf("%ld steps of one electron over water (%d electrons), seed %llu, step %.1f bohr, "
              "envelope sigma %.1f bohr\n",
              steps, n, static_cast<unsigned long long>(kSeed), kStep, kSigma);
  std::printf("acceptance ratio: %.4f\n", static_cast<double>(accepted) / static_cast<double>(steps));
  std::printf("blocking of J over %zu sweeps (after %zu of warm-up):\n", values.size(), skipped);
  const std::vector<BlockRow> rows = blocking(values);
  for (const BlockRow& row : rows)
    std::printf("  blocks of %5zu sweeps: %6zu blocks, error of the mean %.6f\n", row.size, row.count, row.error);
  std::printf("mean J: %.6f +/- %.6f\n", mean(values.data(), values.size()), error_bar(rows));
  std::printf("mean of sum_i |grad_i J|^2: %.6f +/- %.6f\n", mean(squares.data(), squares.size()),
              error_bar(blocking(squares)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  long steps = kDefaultSteps;
  if (argc > 3) {
    std::fprintf(stderr, "walk_cpp: expected at most STEPS and EXAMPLES_DIRECTORY, found the argument '%s'\n", argv[3]);
    return 2;
  }
  if (argc > 1 && !read_steps(argv[1], steps)) {
    std::fprintf(stderr, "walk_cpp: expected a number of steps >= %ld, found '%s'\n", kMinSteps, argv[1]);
    return 2;
  }
  try {
    return walk(steps, argc > 2 ? argv[2] : "examples");
  } catch (const jastrow::Error& error) {
    std::fprintf(stderr, "walk_cpp: %s\n", error.what());
    return 1;
  }
}
