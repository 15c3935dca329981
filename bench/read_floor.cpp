// The floor of a jastrow run: the same start (floating-point mode), the same three files
// read with the same reader and the same reads, and as many values written through the same
// record writer, with nothing computed in between and no BLAS loaded. What jastrow takes
// beyond this program's time is the cost of its evaluation.

#include <array>
#include <cstdio>
#include <exception>
#include <span>
#include <vector>

#include "entities/floating_point_mode.hpp"
#include "entities/records.hpp"
#include "system/constants.hpp"
#include "system/free_format_reader.hpp"

namespace {

std::string nth(const char* what, std::size_t index) { return std::string(what) + " " + std::to_string(index + 1); }

}  // namespace

int main() {
  tavo::set_flush_to_zero_mode();
  try {
    const tavo::SystemDescription sizes;
    std::vector<double> values;
    {
      tavo::FreeFormatReader file("elec_coord.txt");
      for (std::int32_t i = 1; i <= sizes.nelec; ++i)
        for (double x : tavo::read_position(file, "electron", i)) values.push_back(x);
    }
    {
      tavo::FreeFormatReader file("geometry.txt");
      for (std::int32_t a = 1; a <= sizes.nnuc(); ++a)
        for (double x : tavo::read_position(file, "nucleus", a)) values.push_back(x);
    }
    {
      tavo::FreeFormatReader file("jast_coeffs.txt");
      std::vector<double> en(static_cast<std::size_t>(sizes.naord + 1) * sizes.typenuc());
      std::vector<double> ee(static_cast<std::size_t>(sizes.nbord + 1));
      std::vector<double> een(23 * sizes.typenuc());
      file.read(en, [](std::size_t n) { return nth("electron-nucleus coefficient", n); });
      file.read(ee, [](std::size_t n) { return nth("electron-electron coefficient", n); });
      file.read(een, [](std::size_t n) { return nth("three-body coefficient", n); });
      values.insert(values.end(), een.begin(), een.end());
    }
    // The records of a jastrow run: four labelled values, the factor, three arrays of
    // 4 nelec values under their labels.
    tavo::FileRecordSink out(stdout);
    tavo::write_labelled(out, "J_ee = ", values[0]);
    tavo::write_labelled(out, "J_en = ", values[1]);
    tavo::write_labelled(out, "J_een = ", values[2]);
    tavo::write_labelled(out, "J = J_ee + J_en + J_een = ", values[3]);
    tavo::write_text(out, "The total Jastrow factor");
    tavo::write_real(out, values[4]);
    std::vector<double> array(static_cast<std::size_t>(4 * sizes.nelec));
    for (std::size_t n = 0; n < array.size(); ++n) array[n] = values[n % values.size()];
    for (const char* label : {"REF", "X", "BLAS"}) {
      tavo::write_text(out, label);
      tavo::write_array(out, array);
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "read_floor: %s\n", error.what());
    return 1;
  }
}
