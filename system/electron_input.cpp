// Electron coordinates, read from "elec_coord.txt", and the electron-electron distances.

#include <array>
#include <cmath>
#include <string>

#include "entities/state.hpp"
#include "system/free_format_reader.hpp"
#include "system/positions.hpp"
#include "system/input_file.hpp"

namespace {
constexpr const char* kElectronFile = "elec_coord.txt";
}  // namespace

// One read of x, y, z per electron, in electron order: one electron per line; or the
// positions given in memory.
void tavo::Graph::bld_elec_coord() {
  if (supplied.electron_positions) return tavo::write_positions(elec_coord, *supplied.electron_positions);
  tavo::FreeFormatReader file(tavo::input_path(input_directory, kElectronFile), trace, tavo::read_end_of(*this));
  tavo::read_positions(file, "electron", "electrons", elec_coord);
}

// Every element is computed, the diagonal included; the difference of a pair taken in
// either order has the same square, so the table is exactly symmetric.
void tavo::Graph::bld_elec_dist() {
  for (std::int32_t j = 1; j <= nelec; ++j) {
    for (std::int32_t i = 1; i <= nelec; ++i) {
      const double x = elec_coord(i, 1) - elec_coord(j, 1);
      const double y = elec_coord(i, 2) - elec_coord(j, 2);
      const double z = elec_coord(i, 3) - elec_coord(j, 3);
      elec_dist(i, j) = std::sqrt(x * x + y * y + z * z);
    }
  }
}
