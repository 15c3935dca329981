/*
 * Builds the input files of synthetic systems as text, and sets up a graph on such files in a
 * temporary directory. The two generators only return strings; the GeneratedSystem constructor
 * writes them out, makes the directory current and reads the description into the graph. The
 * current directory belongs to the whole process, so objects that overlap in time must be
 * destroyed in reverse order of creation.
 */
#include "bench/generated_system.hpp"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

#include "entities/touches.hpp"
#include "system/constants.hpp"
#include "system/packed_triples.hpp"
#include "system/system_description.hpp"

namespace bench {
namespace {

// The three-body coefficient count follows this constant, but the other coefficient lines below
// are written out with six values each and do not.
constexpr std::int32_t kOrder = 5;  // every expansion order of a generated system
constexpr double kKappa = 0.6;

std::string line_of(double x, double y, double z) {
  char text[96];
  std::snprintf(text, sizeof text, " %.10f %.10f %.10f\n", x, y, z);
  return text;
}

std::string description_of(const std::string& what, std::int32_t nelec, const std::vector<std::int32_t>& types) {
  std::string text = "# A generated system of the benchmarks: " + what + ".\n";
  text += "electrons = " + std::to_string(nelec) + "\n";
  text += "spin_up = " + std::to_string(nelec / 2) + "\n";
  text += "nucleus_types = [";
  for (std::size_t a = 0; a < types.size(); ++a) text += (a == 0 ? "" : ", ") + std::to_string(types[a]);
  char kappa[32];
  // One decimal is enough for 0.6; a kappa such as 0.65 would reach the file rounded.
  std::snprintf(kappa, sizeof kappa, "%.1f", kKappa);
  text += "]\nkappa = " + std::string(kappa) + "\n\n[orders]\n";
  const std::string order = std::to_string(kOrder);
  text += "electron_nucleus = " + order + "\nelectron_electron = " + order + "\nthree_body = " + order + "\n";
  return text;
}

// The coefficients of nucleus type 1, then of type 2: a second, lighter kind of nucleus.
constexpr const char* kElectronNucleus[] = {" 0.50 1.00 0.030 -0.012 0.004 -0.001\n",
                                            " 0.35 0.80 0.020 -0.008 0.003 -0.0007\n"};
constexpr double kThreeBodyScale[] = {0.02, 0.012};

/// The three reads of "jast_coeffs.txt" for types 1 .. typenuc (1 or 2): each type's
/// electron-nucleus coefficients on a line of their own, the electron-electron ones, each
/// type's three-body coefficients six to a line.
std::string coefficients_of(std::int32_t typenuc) {
  std::string text;
  for (std::int32_t t = 0; t < typenuc; ++t) text += kElectronNucleus[t];
  text += " 0.25 1.00 0.020 -0.008 0.003 -0.0005\n";
  const auto three_body_count = static_cast<int>(tavo::count_three_body_coefficients(kOrder));
  for (std::int32_t t = 0; t < typenuc; ++t) {
    // Signs alternate and sizes fall as 1/c: type 1 starts 0.020000, -0.010000, 0.006667.
    for (int c = 1; c <= three_body_count; ++c) {
      char value[32];
      std::snprintf(value, sizeof value, " %.6f", (c % 2 == 0 ? -1.0 : 1.0) * kThreeBodyScale[t] / c);
      text += value;
      if (c % 6 == 0) text += '\n';
    }
    text += '\n';
  }
  return text;
}

}  // namespace

SystemFiles two_nuclei_system(std::int32_t nelec) {
  SystemFiles files;
  files.description = description_of(std::to_string(nelec) + " electrons around two nuclei of one type", nelec, {1, 1});
  // A cloud whose extent grows with the cube root of the electron count, so the density
  // (and the spread of the rescaled distances) stays that of the small system.
  std::mt19937_64 generator(20261220);
  // The extent is 1.2 at 10 electrons and 2.4 at 80: eight times the electrons in eight times the
  // volume.
  const double extent = 1.2 * std::cbrt(static_cast<double>(nelec) / 10.0);
  std::uniform_real_distribution<double> coordinate(-extent, extent);
  for (std::int32_t i = 0; i < nelec; ++i) {
    // Each draw is a statement of its own because the evaluation order of function arguments is
    // unspecified; drawn inside the call, x, y and z could trade places between compilers.
    const double x = coordinate(generator);
    const double y = coordinate(generator);
    const double z = coordinate(generator) * 1.5;
    files.electrons += line_of(x, y, z);
  }
  files.geometry = line_of(0.0, 0.0, -0.7) + line_of(0.0, 0.0, 0.7);
  files.coefficients = coefficients_of(1);
  return files;
}

SystemFiles nucleus_chain_system(std::int32_t nelec, std::int32_t nnuc) {
  constexpr double spacing = 1.5;  // between neighbouring nuclei
  SystemFiles files;
  std::vector<std::int32_t> types(static_cast<std::size_t>(nnuc));
  std::vector<double> z(static_cast<std::size_t>(nnuc));
  for (std::int32_t a = 0; a < nnuc; ++a) {
    // A lone nucleus has type 1 only, which must agree with the number of coefficient sets
    // requested at the end of this function.
    types[a] = nnuc == 1 ? 1 : a % 2 + 1;
    // Centres the chain on the origin: three nuclei sit at -1.5, 0 and 1.5.
    z[a] = (a - 0.5 * (nnuc - 1)) * spacing;
    files.geometry += line_of(0.0, 0.0, z[a]);
  }
  files.description = description_of(std::to_string(nelec) + " electrons around a chain of " + std::to_string(nnuc) +
                                         " nuclei of two alternating types",
                                     nelec, types);
  std::mt19937_64 generator(20261221);
  std::uniform_real_distribution<double> offset(-1.0, 1.0);
  for (std::int32_t i = 0; i < nelec; ++i) {
    const double x = offset(generator);
    const double y = offset(generator);
    const double dz = offset(generator);
    // Deals the electrons to the nuclei in turn, so their shares differ by at most one. The
    // remainder needs nnuc to be at least 1.
    files.electrons += line_of(x, y, z[i % nnuc] + dz);
  }
  files.coefficients = coefficients_of(nnuc == 1 ? 1 : 2);
  return files;
}

void write_system(const std::filesystem::path& directory, const SystemFiles& files) {
  const auto write = [&](const char* name, const std::string& contents) {
    std::ofstream file(directory / name);
    file << contents;
    // A failed open also leaves the stream in a failed state, so this one test covers it too.
    if (!file) throw std::runtime_error(std::string("cannot write ") + name);
  };
  write(kDescriptionFile, files.description);
  write("elec_coord.txt", files.electrons);
  write("geometry.txt", files.geometry);
  write("jast_coeffs.txt", files.coefficients);
}

GeneratedSystem::GeneratedSystem(const SystemFiles& files) {
  std::string pattern = (std::filesystem::temp_directory_path() / "jastrow-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary directory");
  // mkdtemp fills in the X characters in place, so the path can only be taken after the call.
  directory_ = pattern;
  write_system(directory_, files);
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(directory_);

  try {
    graph_.system = tavo::read_system_description(kDescriptionFile);
  } catch (...) {
    leave();  // the destructor does not run for a constructor that throws
    throw;
  }
}

GeneratedSystem::~GeneratedSystem() { leave(); }

void GeneratedSystem::leave() {
  // The error_code overloads report failures without throwing, which matters because the
  // destructor calls this.
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(directory_, ignored);
}

void GeneratedSystem::move_first_electron() {
  // The step changes sign after each move, so the electron swings between two positions, up to
  // rounding, instead of drifting off over many iterations. The touch follows the write, so that
  // later requests work from the new position.
  graph_.elec_coord(1, 1) += step_;
  step_ = -step_;
  tavo::touch_elec_coord(graph_);
}

}  // namespace bench
