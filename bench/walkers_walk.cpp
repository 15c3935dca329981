// The C++ side of bench/python_walkers.py: the Metropolis walk of examples/walk_ensemble.py
// driven from C++, on water's nuclei and coefficients with ELECTRONS electrons, WALKERS
// walkers, SWEEPS sweeps over all electrons. Prints "NAME PROPOSALS_PER_SECOND" lines:
//
//   walkers_walk ELECTRONS WALKERS THREADS SWEEPS [EXAMPLES_DIRECTORY]
//
//   ensemble    the walk through a jastrow::Walkers on THREADS threads (0: every core the
//               process may run on): electron i of every walker proposed in one call,
//               accepted or rejected in another;
//   evaluators  (THREADS = 1 only) the same walk through WALKERS separate evaluators, in
//               the ensemble's order (every walker's proposal, then every walker's
//               acceptance or rejection), each a single call: what the ensemble's calls on
//               one thread cost beyond the sum of its walkers' single calls.
//
// Each figure is the best of kRuns runs (the machine is shared). The random numbers come
// from one generator for the whole ensemble, drawn a sweep at a time, as in the Python walk.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <jastrow/jastrow.hpp>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kStep = 1.2;   // bohr, as examples/walk.py
constexpr double kSigma = 2.0;  // bohr
constexpr int kRuns = 3;

struct Walk {
  std::int32_t electrons, walkers;
  std::vector<double> positions;  // walkers * electrons * 3
  std::vector<double> exponents;  // walkers * electrons
  std::array<double, 3> centre;
  std::mt19937_64 generator{2024};
  std::vector<double> displacements, uniforms, r, ratio, exponent, gradient;
  std::vector<jastrow::Terms> terms;
  std::unique_ptr<bool[]> mask;

  Walk(const jastrow::System& system, std::int32_t count) : electrons(system.electrons()), walkers(count) {
    const std::vector<double>& nuclei = system.nuclear_positions();
    centre = {};
    for (std::size_t a = 0; a < nuclei.size(); ++a) centre[a % 3] += nuclei[a] / system.nuclei();
    std::normal_distribution<double> spread(0.0, 1.5);
    positions.resize(static_cast<std::size_t>(count * electrons) * 3);
    for (double& x : positions) x = spread(generator);
    exponents.resize(static_cast<std::size_t>(count * electrons));
    for (std::size_t e = 0; e < exponents.size(); ++e) exponents[e] = envelope(&positions[3 * e]);
    displacements.resize(positions.size());
    uniforms.resize(exponents.size());
    r.resize(3 * static_cast<std::size_t>(count));
    ratio.resize(static_cast<std::size_t>(count));
    exponent.resize(static_cast<std::size_t>(count));
    gradient.resize(positions.size());
    terms.resize(static_cast<std::size_t>(count));
    mask = std::make_unique<bool[]>(static_cast<std::size_t>(count));
  }

  double envelope(const double* p) const {
    double square = 0;
    for (std::size_t x = 0; x < 3; ++x) square += (p[x] - centre[x]) * (p[x] - centre[x]);
    return -square / (kSigma * kSigma);
  }
  std::size_t at(std::int32_t k, std::int32_t i) const { return static_cast<std::size_t>(k * electrons + i); }

  void draw_sweep() {
    std::normal_distribution<double> gaussian(0.0, kStep);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (double& d : displacements) d = gaussian(generator);
    for (double& u : uniforms) u = uniform(generator);
  }
  /// The proposal of electron i of every walker into r and exponent.
  void propose(std::int32_t i) {
    for (std::int32_t k = 0; k < walkers; ++k) {
      for (std::size_t x = 0; x < 3; ++x)
        r[3 * static_cast<std::size_t>(k) + x] = positions[3 * at(k, i) + x] + displacements[3 * at(k, i) + x];
      exponent[static_cast<std::size_t>(k)] = envelope(&r[3 * static_cast<std::size_t>(k)]);
    }
  }
  /// The Metropolis decision for walker k; an accepted walker's position is kept.
  bool decide(std::int32_t k, std::int32_t i) {
    const auto w = static_cast<std::size_t>(k);
    const bool accepted =
        uniforms[at(k, i)] < ratio[w] * ratio[w] * std::exp(exponent[w] - exponents[at(k, i)]);
    if (accepted) {
      for (std::size_t x = 0; x < 3; ++x) positions[3 * at(k, i) + x] = r[3 * w + x];
      exponents[at(k, i)] = exponent[w];
    }
    return accepted;
  }
};

/// Where each sweep's J goes, so that the evaluations are not left out.
volatile double sink = 0;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Proposals per second of the walk through an ensemble.
double ensemble_walk(const jastrow::System& system, std::int32_t count, std::int32_t threads, std::int32_t sweeps) {
  Walk walk(system, count);
  jastrow::Walkers walkers(system, count, threads);
  walkers.set_positions(walk.positions);
  const auto start = std::chrono::steady_clock::now();
  for (std::int32_t sweep = 0; sweep < sweeps; ++sweep) {
    walk.draw_sweep();
    for (std::int32_t i = 0; i < walk.electrons; ++i) {
      walk.propose(i);
      walkers.ratio(i, walk.r, walk.ratio);
      for (std::int32_t k = 0; k < count; ++k) walk.mask[static_cast<std::size_t>(k)] = walk.decide(k, i);
      walkers.accept({walk.mask.get(), static_cast<std::size_t>(count)});
    }
    walkers.evaluate(walk.terms, walk.gradient, {});
    sink = walk.terms[0].total;
  }
  return static_cast<double>(sweeps) * walk.electrons * count / seconds_since(start);
}

/// Proposals per second of the same walk through separate evaluators, one call at a time.
double evaluators_walk(const jastrow::System& system, std::int32_t count, std::int32_t sweeps) {
  Walk walk(system, count);
  std::vector<jastrow::Evaluator> evaluators;
  const std::size_t per_walker = 3 * static_cast<std::size_t>(walk.electrons);
  for (std::int32_t k = 0; k < count; ++k) {
    evaluators.emplace_back(system);
    evaluators.back().set_positions(
        std::span<const double>(walk.positions).subspan(static_cast<std::size_t>(k) * per_walker, per_walker));
  }
  const auto start = std::chrono::steady_clock::now();
  for (std::int32_t sweep = 0; sweep < sweeps; ++sweep) {
    walk.draw_sweep();
    for (std::int32_t i = 0; i < walk.electrons; ++i) {
      walk.propose(i);
      for (std::int32_t k = 0; k < count; ++k) {
        const auto w = static_cast<std::size_t>(k);
        walk.ratio[w] = evaluators[w].ratio(i, std::span<const double, 3>(walk.r.data() + 3 * w, 3));
      }
      for (std::int32_t k = 0; k < count; ++k) walk.mask[static_cast<std::size_t>(k)] = walk.decide(k, i);
      for (std::int32_t k = 0; k < count; ++k) {
        jastrow::Evaluator& e = evaluators[static_cast<std::size_t>(k)];
        walk.mask[static_cast<std::size_t>(k)] ? e.accept() : e.reject();
      }
    }
    for (std::int32_t k = 0; k < count; ++k) {
      const auto w = static_cast<std::size_t>(k);
      walk.terms[w] = evaluators[w].evaluate(std::span<double>(walk.gradient).subspan(w * per_walker, per_walker), {});
    }
    sink = walk.terms[0].total;
  }
  return static_cast<double>(sweeps) * walk.electrons * count / seconds_since(start);
}


}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argc > 6) {
    std::fprintf(stderr, "usage: walkers_walk ELECTRONS WALKERS THREADS SWEEPS [EXAMPLES_DIRECTORY]\n");
    return 2;
  }
  const auto electrons = static_cast<std::int32_t>(std::atoi(argv[1]));
  const auto count = static_cast<std::int32_t>(std::atoi(argv[2]));
  const auto threads = static_cast<std::int32_t>(std::atoi(argv[3]));
  const auto sweeps = static_cast<std::int32_t>(std::atoi(argv[4]));
  const std::string examples = argc > 5 ? argv[5] : "examples";
  try {
    const jastrow::System water = jastrow::read_system(examples + "/water", "system.toml").system;
    jastrow::Description description = water.description();
    description.electrons = electrons;
    description.spin_up = (electrons + 1) / 2;
    const jastrow::System system(description, water.nuclear_positions(), water.coefficients());
    const jastrow::Walkers probe(system, count, threads);
    std::printf("threads %d\n", probe.threads());
    // The runs of the two ways alternate, so that a load that comes and goes on the machine
    // falls on both.
    double ensemble = 0, evaluators = 0;
    for (int run = 0; run < kRuns; ++run) {
      ensemble = std::max(ensemble, ensemble_walk(system, count, threads, sweeps));
      if (threads == 1) evaluators = std::max(evaluators, evaluators_walk(system, count, sweeps));
    }
    std::printf("ensemble %.0f\n", ensemble);
    if (threads == 1) std::printf("evaluators %.0f\n", evaluators);
    return 0;
  } catch (const jastrow::Error& error) {
    std::fprintf(stderr, "walkers_walk: %s\n", error.what());
    return 1;
  }
}
