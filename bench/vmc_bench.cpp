// The Monte Carlo client's costs on real molecules, beside their operation counts at this
// machine's peak rate (one core):
//   - one electron move: the orbitals at the new position, the determinant's ratio and
//     gradient, the Jastrow factor's ratio and gradient, the acceptance (Sherman-Morrison
//     and the evaluator's update), as a walk makes them (time of a sweep / electrons);
//   - one local energy at the current configuration;
//   - a sweep (every electron moved once) against everything evaluated from scratch (both
//     determinants, the Jastrow factor, the local energy);
//   - the throughput in accepted moves per second on all cores against one core times the
//     cores.
//
//   vmc_bench [--smoke]
//
// The molecules: water in cc-pVTZ (examples/vmc/water), benzene and anthracene in cc-pVDZ
// (made by bench/molecules/make-bench-molden-files.py into the build's bench/molecules,
// as scripts/run-benchmarks.sh does; a molecule whose file is missing is passed over). The move's count: the orbitals'
// combination of every basis function's five values (10 Nbf N_s operations for the N_s
// orbitals of the electron's spin), the ratio, gradient and Laplacian from the inverse
// (10 N_s), the Sherman-Morrison update (4 N_s^2) at the measured acceptance, and the
// Jastrow factor's proposal and acceptance (bench/operation_counts); the basis functions'
// own exponentials and polynomials are left out, so the count is a floor.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench/machine_limits.hpp"
#include "bench/vmc_step_bound.hpp"
#include "qmc/molden/molden_file.hpp"
#include "qmc/molden/read_molden.hpp"
#include "qmc/sampler/thread_count.hpp"
#include "qmc/sampler/vmc.hpp"
#include "qmc/sampler/walker.hpp"
#include "qmc/wavefunction/jastrow_factor.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

/// The best time of one call of `work` over `repeats` rounds of `calls` calls.
template <class Work>
double best_time(int repeats, int calls, const Work& work) {
  double best = 1e300;
  for (int r = 0; r < repeats; ++r) {
    const auto start = Clock::now();
    for (int c = 0; c < calls; ++c) work();
    best = std::min(best, seconds_since(start) / calls);
  }
  return best;
}

struct MoleculeFile {
  const char* name;
  std::string path;
};

void measure(const MoleculeFile& file, bool smoke) {
  const qmc::Molecule molecule = qmc::read_molden(file.path);
  const double nbf = qmc::read_molden_file(file.path).basis_size();
  const jastrow::Description d = qmc::jastrow_description(molecule, {});
  const jastrow::System system = qmc::jastrow_system(molecule, d, qmc::cusp_only_coefficients(molecule, d));
  qmc::Walker walker(molecule, &system, 1, 0);
  const int n = walker.electrons();
  const double step = 0.01;  // tau: an acceptance near that of a sampling run
  for (int s = 0; s < (smoke ? 2 : 50); ++s) walker.sweep(qmc::MoveKind::drift, step);
  long accepted = 0, moves = 0;
  const int repeats = smoke ? 1 : 5, sweeps = smoke ? 1 : std::max(2, 2000 / n);
  const double sweep = best_time(repeats, sweeps, [&] {
    accepted += walker.sweep(qmc::MoveKind::drift, step);
    moves += n;
  });
  const double acceptance = static_cast<double>(accepted) / static_cast<double>(moves);
  const double local_energy = best_time(repeats, sweeps, [&] { walker.local_energy(); });
  const double scratch = best_time(repeats, std::max(1, sweeps / 4), [&] {
    walker.recompute();
    walker.local_energy();
  });

  const double peak = bench::machine_limits().peak_flops;
  const double bound = bench::vmc_move_operations(molecule, nbf, acceptance) / peak;
  const double move = sweep / n;
  std::printf("%-12s %3d electrons %4.0f functions | move %8.3f us (bound %7.3f us, %5.1f x; acceptance %.2f) | "
              "local energy %8.3f us | sweep %9.1f us = %.2f x from scratch (%9.1f us)\n",
              file.name, n, nbf, move * 1e6, bound * 1e6, move / bound, acceptance, local_energy * 1e6, sweep * 1e6,
              sweep / scratch, scratch * 1e6);
}

/// Accepted moves per second of a run on `threads` threads (with the making of its walkers,
/// as a run has it), long enough on all cores for the walkers' making and the threads'
/// starts not to set the figure.
double throughput(const qmc::Molecule& molecule, const jastrow::System& system, int walkers, int threads, bool smoke) {
  qmc::SamplingSettings s;
  s.walkers = walkers;
  s.warmup = smoke ? 2 : 20;
  s.blocks = smoke ? 2 : 20;
  s.steps_per_block = smoke ? 1 : 50;
  s.threads = threads;
  const auto start = Clock::now();
  const qmc::VmcResult r = qmc::run_vmc(molecule, &system, s);
  const double seconds = seconds_since(start);
  const double moves = static_cast<double>(walkers) * (s.warmup + s.blocks * s.steps_per_block) *
                       (molecule.up->count() + molecule.down->count());
  return r.acceptance * moves / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const bool smoke = argc > 1 && std::string_view(argv[1]) == "--smoke";
  std::printf("peak of one core: %.1f Gflop/s\n", bench::machine_limits().peak_flops * 1e-9);
  const std::vector<MoleculeFile> files = {
      {"water", JASTROW_EXAMPLES_DIR "/vmc/water/h2o.molden"},
      {"benzene", QMC_BENCH_MOLECULES_DIR "/benzene-cc-pvdz.molden"},
      {"anthracene", QMC_BENCH_MOLECULES_DIR "/anthracene-cc-pvdz.molden"}};
  for (const MoleculeFile& file : files) {
    if (std::filesystem::exists(file.path))
      measure(file, smoke);
    else
      std::printf("%-12s no file %s\n", file.name, file.path.c_str());
  }

  const qmc::Molecule water = qmc::read_molden(files[0].path);
  const jastrow::Description d = qmc::jastrow_description(water, {});
  const jastrow::System system = qmc::jastrow_system(water, d, qmc::cusp_only_coefficients(water, d));
  const int cores = qmc::available_cores();
  // 16 walkers per core: with 4, a block's end waits for the slowest of four walkers per
  // thread, and 60 walkers on 15 cores reached 0.70 x linear where 240 reach 0.86.
  const int walkers = 16 * cores;
  const double one = throughput(water, system, walkers, 1, smoke);
  const double all = throughput(water, system, walkers, cores, smoke);
  std::printf("water, %d walkers: %.3g accepted moves/s on 1 core, %.3g on %d cores = %.2f x linear\n", walkers, one,
              all, cores, all / (one * cores));
}
