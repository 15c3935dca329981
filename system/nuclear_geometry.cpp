// Nucleus types, nuclear coordinates read from "geometry.txt", electron-nucleus distances.

#include <array>
#include <cmath>
#include <string>

#include "entities/builds.hpp"
#include "entities/run_errors.hpp"
#include "entities/state.hpp"
#include "system/constants.hpp"
#include "system/free_format_reader.hpp"

namespace {
constexpr const char* kGeometryFile = "geometry.txt";
}  // namespace

// The types are constants of the system. typenuc_arr is assigned as a whole from the fixed
// list: storage that does not hold exactly as many entries as the list is replaced first.
void nuclei::bld_typenuc() {
  typenuc = tavo::kNucleusTypeCount;
  constexpr auto kEntries = static_cast<std::int32_t>(tavo::kNucleusTypes.size());
  if (typenuc_arr.size() != tavo::kNucleusTypes.size()) {
    if (typenuc_arr.has_storage()) typenuc_arr.release();
    const tavo::Bound entries[] = {{1, kEntries}};
    if (typenuc_arr.allocate(entries) != 0)
      throw tavo::StorageFailure("provide_typenuc: storage for typenuc_arr could not be obtained");
  }
  for (std::int32_t a = 1; a <= kEntries; ++a) typenuc_arr(a) = tavo::kNucleusTypes[a - 1];
}

// One read of x, y, z per nucleus, in nucleus order: one nucleus per line.
void nuclei::bld_nuc_coord() {
  tavo::FreeFormatReader file(kGeometryFile);
  for (std::int32_t a = 1; a <= nnuc; ++a) {
    const std::array<double, 3> xyz = tavo::read_position(file, "nucleus", a);
    nuc_coord(a, 1) = xyz[0];
    nuc_coord(a, 2) = xyz[1];
    nuc_coord(a, 3) = xyz[2];
  }
}

// One column per nucleus, the contiguous electron index innermost.
void nuclei::bld_elnuc_dist() {
  using electrons::elec_coord;
  for (std::int32_t a = 1; a <= nnuc; ++a) {
    for (std::int32_t i = 1; i <= electrons::nelec; ++i) {
      const double x = elec_coord(i, 1) - nuc_coord(a, 1);
      const double y = elec_coord(i, 2) - nuc_coord(a, 2);
      const double z = elec_coord(i, 3) - nuc_coord(a, 3);
      elnuc_dist(i, a) = std::sqrt(x * x + y * y + z * z);
    }
  }
}
