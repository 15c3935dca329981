// One evaluation of a molecule's occupied orbitals of one spin (value, gradient and
// Laplacian at an electron's position), for water in cc-pVTZ (examples/vmc/water) and,
// where bench/molecules/make-bench-molden-files.py has written them into the build's
// bench/molecules/, benzene and anthracene in cc-pVDZ, at points drawn about the nuclei as
// electrons stand. Beside it its operation-count bound:
// per shell within reach, per primitive an exponential (20) and 6 for the radial sums; per
// function of such a shell 5 multiply-adds (10) per orbital. Bytes: the coefficients of
// the functions within reach, 8 per orbital. And the Molden reader's check of the occupied
// orbitals' orthonormality, which each reading of a file runs once.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bound_counters.hpp"
#include "qmc/molden/orbital_orthonormality.hpp"
#include "qmc/molden/read_molden.hpp"
#include "qmc/orbitals/molecular_orbitals.hpp"

namespace {

void orbital_evaluation(benchmark::State& state, const std::string& path) {
  const qmc::Molecule molecule = qmc::read_molden(path);
  const auto& orbitals = static_cast<const qmc::MolecularOrbitals&>(*molecule.up);
  const qmc::GaussianBasis& basis = orbitals.basis();
  const auto n = static_cast<std::size_t>(orbitals.count());
  const double orbital_count = orbitals.count();

  std::mt19937_64 random(5);
  std::normal_distribution<double> offset(0.0, 1.0);
  std::vector<std::array<double, 3>> points(256);
  for (std::size_t i = 0; i < points.size(); ++i) {
    points[i] = molecule.nuclei[i % molecule.nuclei.size()].position;
    for (double& x : points[i]) x += offset(random);
  }
  bench::OperationCount cost;
  for (const auto& r : points)
    for (std::int32_t s = 0; s < basis.shell_count(); ++s)
      if (basis.reaches(s, r)) {
        cost.operations += 26.0 * basis.primitive_count(s) + 10.0 * basis.function_count(s) * orbital_count;
        cost.bytes += 8.0 * basis.function_count(s) * orbital_count;
      }
  cost.operations /= static_cast<double>(points.size());
  cost.bytes /= static_cast<double>(points.size());

  std::vector<double> value(n), gradient(3 * n), laplacian(n), workspace(orbitals.workspace_size());
  std::size_t i = 0;
  for (auto _ : state) {
    orbitals.evaluate(points[i], value, gradient, laplacian, workspace);
    benchmark::DoNotOptimize(value.data());
    benchmark::DoNotOptimize(laplacian.data());
    i = (i + 1) % points.size();
  }
  bench::report_bounds(state, cost);
  state.counters["orbitals"] = static_cast<double>(n);
  state.counters["basis_functions"] = basis.size();
}

/// The reader's check of a file's occupied orbitals (C^T S C against the identity, the
/// basis's overlaps made analytically), once per file read: its target is well under a
/// second for anthracene.
void orthonormality_check(benchmark::State& state, const std::string& path) {
  const qmc::MoldenFile file = qmc::read_molden_file(path);
  const qmc::GaussianBasis basis(file.basis());
  std::vector<std::int32_t> alpha, beta;
  for (std::size_t k = 0; k < file.orbitals.size(); ++k)
    if (file.orbitals[k].occupation > 0.5) (file.orbitals[k].beta ? beta : alpha).push_back(static_cast<std::int32_t>(k));
  std::vector<std::vector<double>> rows;
  for (const std::vector<std::int32_t>* spin : {&alpha, &beta})
    for (const std::int32_t k : *spin) rows.push_back(file.orbitals[k].coefficients);
  for (auto _ : state) benchmark::DoNotOptimize(qmc::orthonormality(basis, alpha, beta, rows).largest_deviation);
  state.counters["orbitals"] = static_cast<double>(alpha.size() + beta.size());
  state.counters["basis_functions"] = basis.size();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("orbital_evaluation/water_cc_pvtz", orbital_evaluation,
                               std::string(JASTROW_EXAMPLES_DIR) + "/vmc/water/h2o.molden");
  for (const char* name : {"benzene-cc-pvdz", "anthracene-cc-pvdz"}) {
    const std::string path = std::string(QMC_BENCH_MOLECULES_DIR) + "/" + name + ".molden";
    if (std::filesystem::exists(path)) {
      benchmark::RegisterBenchmark((std::string("orbital_evaluation/") + name).c_str(), orbital_evaluation, path);
      benchmark::RegisterBenchmark((std::string("orthonormality_check/") + name).c_str(), orthonormality_check, path)
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
