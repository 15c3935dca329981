#pragma once
// A small system for the tests of the rescaled distances: the electron and nuclear
// positions written as "elec_coord.txt" and "geometry.txt" in a temporary working
// directory, and the sizes configured to match, before the first request.

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "system/constants.hpp"
#include "tests/fixtures.hpp"

namespace rescale_testing {

using Point = std::array<double, 3>;

/// One line "x y z" per point, with every digit of each coordinate.
inline std::string coordinate_lines(const std::vector<Point>& points) {
  std::string text;
  char line[100];
  for (const Point& p : points) {
    std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", p[0], p[1], p[2]);
    text += line;
  }
  return text;
}

/// Ten electrons spread irregularly around two nuclei, no two particles closer than 0.5.
inline std::vector<Point> ten_electrons() {
  return {{0.31, -0.42, 0.77},  {-0.95, 0.18, -0.36}, {1.42, 0.66, -0.21}, {-0.27, -1.38, 0.49}, {0.58, 1.21, 1.13},
          {-1.64, -0.73, 0.92}, {0.12, 0.47, -1.55},  {2.05, -0.88, 0.34}, {-0.71, 1.69, 0.28},  {0.86, -0.15, 2.41}};
}
inline std::vector<Point> two_nuclei() { return {{0.0, 0.0, -0.7}, {0.0, 0.0, 0.7}}; }

/// A fresh core (testing_support::CoreTest) whose input files hold the given particles.
class RescaleTest : public testing_support::CoreTest {
 protected:
  /// Writes the two coordinate files and configures nelec, nnuc (and ncord) to match.
  void place(const std::vector<Point>& electrons, const std::vector<Point>& nuclei,
             std::int32_t ncord = tavo::SystemDescription{}.ncord) {
    tavo::SystemDescription& sizes = g.system;
    sizes.nelec = static_cast<std::int32_t>(electrons.size());
    sizes.nelec_up = sizes.nelec < sizes.nelec_up ? sizes.nelec : sizes.nelec_up;
    sizes.set_nuclei_of_one_type(static_cast<std::int32_t>(nuclei.size()));
    sizes.ncord = ncord;
    inputs_ = std::make_unique<testing_support::InputDirectory>(std::map<std::string, std::string>{
        {"elec_coord.txt", coordinate_lines(electrons)}, {"geometry.txt", coordinate_lines(nuclei)}});
  }
  /// The system most tests use: ten electrons, two nuclei, ncord 5.
  void place_ten_electrons() { place(ten_electrons(), two_nuclei()); }

 private:
  std::unique_ptr<testing_support::InputDirectory> inputs_;
};

}  // namespace rescale_testing
