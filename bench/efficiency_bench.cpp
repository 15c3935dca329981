// The efficiency of a Monte Carlo run, in its three factors, on one thread unless said:
//   - the seconds of a sampling step (a sweep of one-electron moves plus the local energy)
//     with the Jastrow factor and without it (the determinants alone, the same molecule,
//     moves and step), and the factor's share of the step; beside the step its
//     operation-count bound at this machine's peak (bench/vmc_step_bound.hpp);
//   - the autocorrelation time of the local energy of a run of optimised water (in steps:
//     N sigma^2 / variance, N the samples, sigma the error bar), its efficiency
//     kappa = 1 / (sigma^2 t) in hartree^-2 s^-1, on the threads given.
//
//   efficiency_bench [--smoke] [--threads N] [--molecules DIR] [--optimised FILE] [--seeds S]
//                    [--first-seed F] [--acceptance A]
//   efficiency_bench --profile NAME [--steps N] [--molecules DIR]
//
// --profile runs the sampling steps of one molecule (its name as printed, e.g. "8 waters")
// with the Jastrow factor, N of them or about ten seconds' worth, and nothing else, for a
// profiler (perf record, or valgrind --tool=callgrind with --steps).
//
// The molecules: water in cc-pVTZ (examples/vmc/water/h2o.molden, corrected near each
// nucleus), then from DIR (the build's bench/molecules by default) 1, 2, 4 and 8 waters in
// cc-pVDZ (bench/molecules/make-water-cluster-molden-files.py), benzene and anthracene
// (bench/molecules/make-bench-molden-files.py), all corrected near each nucleus as a run's
// default has them; a missing file is passed over. The Jastrow factor has orders
// 5 and its start coefficients (the cusps). The autocorrelation is measured only with
// --optimised: the coefficients of water at orders 5 and kappa 0.6 (the ones
// examples/vmc/water/optimise.toml writes), sampled by 240 walkers x 100 blocks x 50 steps
// after the default warm-up, the moves and the target acceptance of the sampler's defaults
// (--acceptance A: that target instead), with seeds F to F + S - 1 (1 to 4 by default). Beside the run's
// own autocorrelation (its error bar from the reblocking of its 100 blocks' means) it
// prints the same N sigma^2 / variance with sigma^2 from every walker's segments of 250
// steps, an estimate some ten times as precise, and the means over the seeds with their
// standard errors.
//
// It uses only the sampler's walkers and run_vmc, so that bench/efficiency-before-after.sh
// can build it against an earlier commit and set both side by side in one run.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/vmc_step_bound.hpp"
#include "qmc/molden/molden_file.hpp"
#include "qmc/molden/read_molden.hpp"
#include "qmc/orbitals/cusp_corrected_orbitals.hpp"
#include "qmc/sampler/vmc.hpp"
#include "qmc/sampler/walker.hpp"
#include "qmc/wavefunction/jastrow_factor.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

/// The step the sampler's warm-up reaches (its defaults: moves, first step, target
/// acceptance) for one walker of the molecule, and that walker's positions after it.
struct WarmUp {
  double step;
  std::vector<double> positions;
};
WarmUp warm_up(const qmc::Molecule& molecule, const jastrow::System* jastrow, bool smoke) {
  qmc::SamplingSettings s;
  s.walkers = 1;
  s.warmup = smoke ? 10 : 100;
  s.blocks = 2;
  s.steps_per_block = 1;
  WarmUp w{0, {}};
  qmc::VmcControl control;
  control.block_end = [&](std::int32_t done, const std::function<qmc::SamplerState()>& state) {
    if (done == 0) w.positions = state().positions;
  };
  w.step = qmc::run_vmc(molecule, jastrow, s, {}, {}, control).step;
  return w;
}

struct StepTime {
  double seconds = 0;
  double acceptance = 0;
};

/// The best time of a sampling step over a few rounds of about a tenth of a second.
StepTime step_time(qmc::Walker& walker, double step, bool smoke) {
  const qmc::SamplingSettings defaults;
  StepTime best{1e300, 0};
  int steps = 1;
  // Steps per round: enough for about 0.1 s.
  {
    const auto start = Clock::now();
    walker.sweep(defaults.moves, step);
    walker.local_energy();
    steps = smoke ? 1 : std::max(2, static_cast<int>(0.1 / std::max(seconds_since(start), 1e-7)));
  }
  for (int round = 0; round < (smoke ? 1 : 5); ++round) {
    long accepted = 0;
    const auto start = Clock::now();
    for (int k = 0; k < steps; ++k) {
      accepted += walker.sweep(defaults.moves, step);
      walker.local_energy();
    }
    const double seconds = seconds_since(start) / steps;
    if (seconds < best.seconds)
      best = {seconds, static_cast<double>(accepted) / static_cast<double>(steps * walker.electrons())};
  }
  return best;
}

struct Molecule {
  const char* name;
  std::string path;
  bool corrected;  ///< corrected near each nucleus
};

qmc::Molecule molecule_of(const Molecule& file) {
  qmc::Molecule molecule = qmc::read_molden(file.path);
  return file.corrected ? qmc::cusp_corrected(molecule) : molecule;
}

/// `count` sampling steps with the Jastrow factor (0: about ten seconds of them).
void profile_steps(const Molecule& file, long count) {
  const qmc::Molecule molecule = molecule_of(file);
  const jastrow::Description d = qmc::jastrow_description(molecule, {});
  const jastrow::System system = qmc::jastrow_system(molecule, d, qmc::cusp_only_coefficients(molecule, d));
  const qmc::SamplingSettings defaults;
  const WarmUp w = warm_up(molecule, &system, false);
  qmc::Walker walker(molecule, &system, 1, 0);
  walker.set_positions(w.positions);
  const double step = w.step;
  const auto start = Clock::now();
  long steps = 0;
  while (count > 0 ? steps < count : seconds_since(start) < 10) {
    walker.sweep(defaults.moves, step);
    walker.local_energy();
    ++steps;
  }
  std::printf("%s: %ld steps of %.1f us\n", file.name, steps, seconds_since(start) / static_cast<double>(steps) * 1e6);
}

void measure_step(const Molecule& file, bool smoke) {
  const qmc::Molecule molecule = molecule_of(file);
  const double nbf = qmc::read_molden_file(file.path).basis_size();
  const jastrow::Description d = qmc::jastrow_description(molecule, {});
  const jastrow::System system = qmc::jastrow_system(molecule, d, qmc::cusp_only_coefficients(molecule, d));
  const WarmUp w = warm_up(molecule, &system, smoke);
  const double step = w.step;
  // Both walkers from the warmed-up positions, with the same moves and step.
  qmc::Walker with(molecule, &system, 1, 0);
  with.set_positions(w.positions);
  const StepTime jastrow = step_time(with, step, smoke);
  qmc::Walker without(molecule, nullptr, 1, 0);
  without.set_positions(w.positions);
  const StepTime determinants = step_time(without, step, smoke);
  const double bound = bench::vmc_step_operations(molecule, nbf, jastrow.acceptance) / bench::machine_limits().peak_flops;
  std::printf("%-11s %3d electrons %4.0f functions | step %10.1f us (bound %8.1f us, %5.1f x), without J %9.1f us: "
              "J's share %.2f | acceptance %.2f, step %.4g\n",
              file.name, with.electrons(), nbf, jastrow.seconds * 1e6, bound * 1e6, jastrow.seconds / bound,
              determinants.seconds * 1e6, 1 - determinants.seconds / jastrow.seconds, jastrow.acceptance, step);
}

/// Each walker's sums of the local energy over the blocks of a run: sums[w * blocks + b]
/// is walker w's sum over block b, filled by the run's sample observer (each walker on
/// one thread, so no two threads write one entry).
struct WalkerBlockSums {
  std::int32_t blocks = 0, steps_per_block = 0;
  std::vector<double> sums;
  std::vector<std::int64_t> samples;  ///< per walker, so far
  WalkerBlockSums(std::int32_t walkers, std::int32_t block_count, std::int32_t steps)
      : blocks(block_count),
        steps_per_block(steps),
        sums(static_cast<std::size_t>(walkers) * static_cast<std::size_t>(block_count), 0.0),
        samples(static_cast<std::size_t>(walkers), 0) {}
  qmc::SampleObserver observer() {
    return [this](std::int32_t w, qmc::Walker&, const qmc::LocalEnergy& e) {
      const auto k = static_cast<std::size_t>(w);
      const auto block = static_cast<std::size_t>(samples[k]++ / steps_per_block);
      sums[k * static_cast<std::size_t>(blocks) + block] += e.total();
    };
  }
  /// The autocorrelation N sigma^2 / variance with sigma^2 the variance of the mean taken
  /// from every walker's segments of `length` blocks (a divisor of the blocks): segments
  /// far longer than the correlation are independent, and there are walkers x blocks /
  /// length of them, where the run's reblocking has its 100 blocks' means (over all the
  /// walkers), of which its plateau keeps some twelve. With a segment's mean m_s,
  /// sigma^2 = sum_s (m_s - mean)^2 / (S (S - 1)) over the S segments, and
  /// N sigma^2 / variance = L s^2 / variance, L the steps of a segment.
  double autocorrelation(std::int32_t length, double mean, double variance) const {
    const std::size_t segments_per_walker = static_cast<std::size_t>(blocks / length);
    const std::size_t walkers = samples.size();
    const double steps = static_cast<double>(length) * steps_per_block;
    double squares = 0;
    for (std::size_t w = 0; w < walkers; ++w)
      for (std::size_t s = 0; s < segments_per_walker; ++s) {
        double sum = 0;
        for (std::int32_t b = 0; b < length; ++b)
          sum += sums[w * static_cast<std::size_t>(blocks) + s * static_cast<std::size_t>(length) + b];
        squares += (sum / steps - mean) * (sum / steps - mean);
      }
    const double count = static_cast<double>(walkers * segments_per_walker);
    return steps * squares / (count - 1) / variance;
  }
};

/// The mean of `values` and the standard error of that mean (0 for fewer than two).
std::pair<double, double> mean_and_error(const std::vector<double>& values) {
  const double n = static_cast<double>(values.size());
  double sum = 0, squares = 0;
  for (double v : values) sum += v;
  const double mean = sum / n;
  for (double v : values) squares += (v - mean) * (v - mean);
  return {mean, values.size() > 1 ? std::sqrt(squares / (n - 1) / n) : 0.0};
}

/// The autocorrelation and efficiency of optimised water, over `seeds` runs of their own
/// seeds (the run's own estimate scatters by tens of per cent from seed to seed: its error
/// bar comes from a dozen blocks' means, and the local energy's tails are heavy), with
/// their means. Beside the run's figures (from its reblocking), the same definition with
/// the variance of the mean from every walker's segments of 5 blocks (250 steps) and of
/// 1 block (50 steps, which shows whether correlations outlast a block), 20 blocks and a
/// walker's whole run.
void measure_autocorrelation(const std::string& coefficients, int threads, int first_seed, int seeds, double acceptance,
                             bool smoke) {
  const qmc::Molecule molecule = qmc::cusp_corrected(qmc::read_molden(JASTROW_EXAMPLES_DIR "/vmc/water/h2o.molden"));
  const jastrow::Description d = qmc::jastrow_description(molecule, {});
  const jastrow::System system = qmc::jastrow_system(molecule, d, jastrow::read_coefficients(coefficients, d));
  std::vector<double> taus, kappas, segment_taus, segment_kappas, seconds_of;
  for (int seed = first_seed; seed < first_seed + seeds; ++seed) {
    qmc::SamplingSettings s;
    s.walkers = smoke ? 4 : 240;
    s.blocks = smoke ? 5 : 100;  // segments of 5 blocks below
    s.steps_per_block = smoke ? 5 : 50;
    s.warmup = smoke ? 10 : s.warmup;
    s.threads = threads;
    s.acceptance = acceptance;
    s.seed = static_cast<std::uint64_t>(seed);
    WalkerBlockSums walker_sums(s.walkers, s.blocks, s.steps_per_block);
    const auto start = Clock::now();
    const qmc::VmcResult r = qmc::run_vmc(molecule, &system, s, {}, walker_sums.observer());
    const double seconds = seconds_since(start);
    const double n = static_cast<double>(r.samples);
    const double autocorrelation = n * r.energy_error * r.energy_error / r.variance;
    const double kappa = 1 / (r.energy_error * r.energy_error * seconds);
    double mean = 0;
    for (double b : r.block_energies) mean += b;
    mean /= static_cast<double>(r.block_energies.size());
    const double segments = walker_sums.autocorrelation(5, mean, r.variance);
    const double single_blocks = walker_sums.autocorrelation(1, mean, r.variance);
    // Longer segments, fewer of them (1000 steps: 5 a walker; a walker's whole run), which
    // show correlations that outlast 250 steps, at a tenth and a twentieth of the precision.
    const double long_segments = walker_sums.autocorrelation(std::min(20, s.blocks), mean, r.variance);
    const double whole_walks = walker_sums.autocorrelation(s.blocks, mean, r.variance);
    const double segment_sigma = std::sqrt(segments * r.variance / n);
    const double segment_kappa = 1 / (segment_sigma * segment_sigma * seconds);
    taus.push_back(autocorrelation);
    kappas.push_back(kappa);
    segment_taus.push_back(segments);
    segment_kappas.push_back(segment_kappa);
    seconds_of.push_back(seconds);
    std::printf("optimised water, seed %d, %d walkers x %d blocks x %d steps on %d threads: energy %.6f +/- %.6f "
                "hartree, variance %.4f hartree^2, acceptance %.4f, step %.4g | autocorrelation %.2f steps | %.2f s | "
                "efficiency %.4g hartree^-2 s^-1 | walkers' segments: autocorrelation %.3f steps (%.3f over single "
                "blocks, %.3f over 20, %.3f over whole walks), sigma %.6f, efficiency %.4g\n",
                seed, s.walkers, s.blocks, s.steps_per_block, threads, r.energy, r.energy_error, r.variance,
                r.acceptance, r.step, autocorrelation, seconds, kappa, segments, single_blocks, long_segments, whole_walks, segment_sigma,
                segment_kappa);
  }
  const auto [tau, tau_error] = mean_and_error(taus);
  const auto [kappa, kappa_error] = mean_and_error(kappas);
  const auto [segment_tau, segment_tau_error] = mean_and_error(segment_taus);
  const auto [segment_kappa, segment_kappa_error] = mean_and_error(segment_kappas);
  const auto [seconds, seconds_error] = mean_and_error(seconds_of);
  std::printf("optimised water, mean of %d seeds: autocorrelation %.2f +/- %.2f steps, efficiency %.4g +/- %.2g "
              "hartree^-2 s^-1 | walkers' segments: autocorrelation %.3f +/- %.3f steps, efficiency %.4g +/- %.2g | "
              "%.2f +/- %.2f s\n",
              seeds, tau, tau_error, kappa, kappa_error, segment_tau, segment_tau_error, segment_kappa,
              segment_kappa_error, seconds, seconds_error);
}

}  // namespace

int main(int argc, char** argv) {
  bool smoke = false;
  int threads = 1, seeds = 4, first_seed = 1;
  double acceptance = 0;
  long profile_count = 0;
  std::string folder = QMC_BENCH_MOLECULES_DIR, optimised, profiled;
  for (int k = 1; k < argc; ++k) {
    const std::string_view a = argv[k];
    if (a == "--smoke") {
      smoke = true;
    } else if (a == "--threads" && k + 1 < argc) {
      threads = std::atoi(argv[++k]);
    } else if (a == "--acceptance" && k + 1 < argc) {
      acceptance = std::atof(argv[++k]);
    } else if (a == "--seeds" && k + 1 < argc) {
      seeds = std::max(1, std::atoi(argv[++k]));
    } else if (a == "--first-seed" && k + 1 < argc) {
      first_seed = std::atoi(argv[++k]);
    } else if (a == "--molecules" && k + 1 < argc) {
      folder = argv[++k];
    } else if (a == "--optimised" && k + 1 < argc) {
      optimised = argv[++k];
    } else if (a == "--profile" && k + 1 < argc) {
      profiled = argv[++k];
    } else if (a == "--steps" && k + 1 < argc) {
      profile_count = std::atol(argv[++k]);
    } else {
      std::fprintf(stderr, "efficiency_bench: expected --smoke, --threads N, --molecules DIR, --optimised FILE, "
                           "--seeds S, --first-seed F, --acceptance A, --profile NAME or --steps N, found %s\n",
                   argv[k]);
      return 2;
    }
  }
  const std::vector<Molecule> molecules = {
      {"water TZ", JASTROW_EXAMPLES_DIR "/vmc/water/h2o.molden", true},
      {"1 water", folder + "/water-1-cc-pvdz.molden", true},
      {"2 waters", folder + "/water-2-cc-pvdz.molden", true},
      {"4 waters", folder + "/water-4-cc-pvdz.molden", true},
      {"8 waters", folder + "/water-8-cc-pvdz.molden", true},
      {"benzene", folder + "/benzene-cc-pvdz.molden", true},
      {"anthracene", folder + "/anthracene-cc-pvdz.molden", true}};
  if (!profiled.empty()) {
    for (const Molecule& m : molecules)
      if (m.name == profiled) profile_steps(m, profile_count);
    return 0;
  }
  std::printf("peak of one core: %.1f Gflop/s\n", bench::machine_limits().peak_flops * 1e-9);
  for (const Molecule& m : molecules) {
    if (std::filesystem::exists(m.path))
      measure_step(m, smoke);
    else
      std::printf("%-11s no file %s\n", m.name, m.path.c_str());
  }
  if (!optimised.empty()) measure_autocorrelation(optimised, threads, first_seed, smoke ? 1 : seeds, acceptance, smoke);
}
