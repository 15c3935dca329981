#include "bench/generated_system.hpp"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>

#include "entities/touches.hpp"
#include "system/constants.hpp"

namespace bench {
namespace {

std::string line_of(double x, double y, double z) {
  char text[96];
  std::snprintf(text, sizeof text, " %.10f %.10f %.10f\n", x, y, z);
  return text;
}

}  // namespace

std::string electron_file(std::int32_t nelec) {
  // A cloud whose extent grows with the cube root of the electron count, so the density
  // (and the spread of the rescaled distances) stays that of the small system.
  std::mt19937_64 generator(20261220);
  const double extent = 1.2 * std::cbrt(static_cast<double>(nelec) / 10.0);
  std::uniform_real_distribution<double> coordinate(-extent, extent);
  std::string text;
  for (std::int32_t i = 0; i < nelec; ++i) {
    const double x = coordinate(generator);
    const double y = coordinate(generator);
    const double z = coordinate(generator) * 1.5;
    text += line_of(x, y, z);
  }
  return text;
}

std::string geometry_file() { return line_of(0.0, 0.0, -0.7) + line_of(0.0, 0.0, 0.7); }

std::string coefficient_file() {
  std::string text = " 0.50 1.00 0.030 -0.012 0.004 -0.001\n";   // electron-nucleus
  text += " 0.25 1.00 0.020 -0.008 0.003 -0.0005\n";            // electron-electron
  std::string three_body;                                        // 23 three-body coefficients
  for (int c = 1; c <= 23; ++c) {
    char value[32];
    std::snprintf(value, sizeof value, " %.6f", (c % 2 == 0 ? -1.0 : 1.0) * 0.02 / c);
    three_body += value;
    if (c % 6 == 0) three_body += '\n';
  }
  return text + three_body + '\n';
}

void write_inputs(const std::filesystem::path& directory, std::int32_t nelec) {
  const auto write = [&](const char* name, const std::string& contents) {
    std::ofstream file(directory / name);
    file << contents;
    if (!file) throw std::runtime_error(std::string("cannot write ") + name);
  };
  write("elec_coord.txt", electron_file(nelec));
  write("geometry.txt", geometry_file());
  write("jast_coeffs.txt", coefficient_file());
}

GeneratedSystem::GeneratedSystem(std::int32_t nelec) : nelec_(nelec) {
  std::string pattern = (std::filesystem::temp_directory_path() / "jastrow-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary directory");
  directory_ = pattern;
  write_inputs(directory_, nelec);
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(directory_);

  tavo::SystemDescription& sizes = graph_.system;
  sizes.nelec = nelec;
  sizes.nelec_up = nelec / 2;
  sizes.set_nuclei_of_one_type(2);
}

GeneratedSystem::~GeneratedSystem() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(directory_, ignored);
}

void GeneratedSystem::move_first_electron() {
  graph_.elec_coord(1, 1) += step_;
  step_ = -step_;
  tavo::touch_elec_coord(graph_);
}

}  // namespace bench
