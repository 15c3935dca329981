// Nucleus types, nuclear coordinates read from "geometry.txt", electron-nucleus distances.

#include <array>
#include <cmath>
#include <string>

#include "entities/state.hpp"
#include "system/constants.hpp"
#include "system/free_format_reader.hpp"
#include "system/positions.hpp"
#include "system/input_file.hpp"

namespace {
constexpr const char* kGeometryFile = "geometry.txt";
}  // namespace

// The types are those of the configured system: typenuc is the largest of them and
// typenuc_arr, of extent nnuc (the list's length), holds the list in nucleus order.
void tavo::Graph::bld_typenuc() {
  typenuc = system.typenuc();
  for (std::int32_t a = 1; a <= nnuc; ++a) typenuc_arr(a) = system.nucleus_types[a - 1];
}

// One read of x, y, z per nucleus, in nucleus order: one nucleus per line; or the
// positions given in memory.
void tavo::Graph::bld_nuc_coord() {
  if (supplied.nuclear_positions) return tavo::write_positions(nuc_coord, *supplied.nuclear_positions);
  tavo::FreeFormatReader file(tavo::input_path(input_directory, kGeometryFile), trace, tavo::read_end_of(*this));
  tavo::read_positions(file, "nucleus", "nuclei", nuc_coord);
}

// One column per nucleus, the contiguous electron index innermost.
void tavo::Graph::bld_elnuc_dist() {
  for (std::int32_t a = 1; a <= nnuc; ++a) {
    for (std::int32_t i = 1; i <= electrons::nelec; ++i) {
      const double x = elec_coord(i, 1) - nuc_coord(a, 1);
      const double y = elec_coord(i, 2) - nuc_coord(a, 2);
      const double z = elec_coord(i, 3) - nuc_coord(a, 3);
      elnuc_dist(i, a) = std::sqrt(x * x + y * y + z * z);
    }
  }
}
