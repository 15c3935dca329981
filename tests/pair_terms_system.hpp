#pragma once
// Small hand-written systems for the tests of the electron-electron and electron-nucleus
// terms: the three input files in a temporary working directory and the sizes configured
// to match, before the first request. Also central finite differences of a term with
// respect to every coordinate of every electron.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "entities/protocol.hpp"
#include "entities/state.hpp"
#include "entities/touches.hpp"
#include "system/constants.hpp"
#include "tests/fixtures.hpp"
#include "tests/rescale_system.hpp"

namespace pair_testing {

using rescale_testing::Point;

/// The coefficient groups of "jast_coeffs.txt": electron-nucleus (naord + 1 values),
/// electron-electron (nbord + 1 values), three-body (23 values for ncord 5).
struct Coefficients {
  std::vector<double> en;
  std::vector<double> ee;
  std::vector<double> een = std::vector<double>(23, 0.0);
};

/// One line per group, every digit of each value.
inline std::string coefficient_lines(const Coefficients& c) {
  std::string text;
  char value[40];
  for (const std::vector<double>* group : {&c.en, &c.ee, &c.een}) {
    for (double v : *group) {
      std::snprintf(value, sizeof value, " %.17g", v);
      text += value;
    }
    text += '\n';
  }
  return text;
}

/// Six coefficients of each two-body group, all of them large enough that the
/// polynomial parts weigh in the values and the derivatives.
inline std::vector<double> rich_ee_coefficients() { return {0.5, 0.9, 0.12, -0.07, 0.03, -0.011}; }
inline std::vector<double> rich_en_coefficients() { return {-0.8, 1.3, 0.21, -0.05, 0.017, 0.004}; }

/// The sizes a test may change; the others are the system's own.
struct PairSizes {
  std::int32_t nelec_up = tavo::SystemDescription{}.nelec_up;
  std::int32_t naord = tavo::SystemDescription{}.naord;
  std::int32_t nbord = tavo::SystemDescription{}.nbord;
};

/// A fresh core (testing_support::CoreTest) whose input files hold the given particles
/// and coefficients.
class PairTermsTest : public testing_support::CoreTest {
 protected:
  /// A fresh core within one test, for a table of cases: the reset, with the records and
  /// the trace captured again.
  void restart() {
    tavo::reset_core(g);
    g.records = &record_sink;
    g.trace = &trace;
    trace = {};
  }

  void place(const std::vector<Point>& electrons, const std::vector<Point>& nuclei, const Coefficients& coefficients,
             PairSizes sizes = {}) {
    tavo::SystemDescription& configured = g.system;
    configured.nelec = static_cast<std::int32_t>(electrons.size());
    configured.nelec_up = sizes.nelec_up < configured.nelec ? sizes.nelec_up : configured.nelec;
    configured.set_nuclei_of_one_type(static_cast<std::int32_t>(nuclei.size()));
    configured.naord = sizes.naord;
    configured.nbord = sizes.nbord;
    inputs_.reset();  // the previous directory restores the working directory it found
    inputs_ = std::make_unique<testing_support::InputDirectory>(std::map<std::string, std::string>{
        {"elec_coord.txt", rescale_testing::coordinate_lines(electrons)},
        {"geometry.txt", rescale_testing::coordinate_lines(nuclei)},
        {"jast_coeffs.txt", coefficient_lines(coefficients)}});
  }

  /// Ten electrons around two nuclei, with the rich coefficients of both two-body groups.
  void place_ten_electrons(PairSizes sizes = {}) {
    Coefficients c{rich_en_coefficients(), rich_ee_coefficients()};
    c.en.resize(static_cast<std::size_t>(sizes.naord + 1));
    c.ee.resize(static_cast<std::size_t>(sizes.nbord + 1));
    place(rescale_testing::ten_electrons(), rescale_testing::two_nuclei(), c, sizes);
  }

 private:
  std::unique_ptr<testing_support::InputDirectory> inputs_;
};

/// Central finite differences of a scalar term for every electron: column i holds, in rows
/// 1 to 3, (T(+h) - T(-h)) / 2h along x, y, z of electron i and, in row 4, the sum over the
/// three coordinates of (T(+h) - 2 T + T(-h)) / h^2. The term is obtained by `value`, which
/// requests it; each coordinate is moved in place, followed by touch_elec_coord, and put
/// back to the exact value it had.
inline std::vector<std::array<double, 4>> finite_differences(tavo::Graph& g, const std::function<double()>& value,
                                                             double h) {
  const double centre = value();
  std::vector<std::array<double, 4>> columns(static_cast<std::size_t>(g.nelec));
  for (std::int32_t i = 1; i <= g.nelec; ++i) {
    std::array<double, 4>& column = columns[static_cast<std::size_t>(i - 1)];
    column[3] = 0.0;
    for (std::int32_t k = 1; k <= 3; ++k) {
      const double original = g.elec_coord(i, k);
      g.elec_coord(i, k) = original - h;
      tavo::touch_elec_coord(g);
      const double below = value();
      g.elec_coord(i, k) = original + h;
      tavo::touch_elec_coord(g);
      const double above = value();
      g.elec_coord(i, k) = original;
      tavo::touch_elec_coord(g);
      column[static_cast<std::size_t>(k - 1)] = (above - below) / (2.0 * h);
      column[3] += (above - 2.0 * centre + below) / (h * h);
    }
  }
  return columns;
}

/// Requests `derivatives` (a (4,nelec) array) and holds each of its columns against the
/// finite differences of the term that `term` requests and returns, with a step of 1e-3:
/// rows 1..3 within 1e-6, the Laplacian within 1e-5. The first Laplacian must not vanish,
/// so that the check has something to see.
inline void expect_finite_differences_match(tavo::Graph& g, tavo::Provider provider, const tavo::Array<double, 2>& derivatives,
                                            const std::function<double()>& term) {
  tavo::request(g, provider);
  std::vector<std::array<double, 4>> analytic;
  for (std::int32_t i = 1; i <= g.nelec; ++i)
    analytic.push_back({derivatives(1, i), derivatives(2, i), derivatives(3, i), derivatives(4, i)});

  const auto numeric = finite_differences(g, term, 1.0e-3);
  for (std::size_t i = 0; i < analytic.size(); ++i) {
    for (std::size_t r = 0; r < 3; ++r)
      EXPECT_NEAR(numeric[i][r], analytic[i][r], 1e-6) << "electron " << i + 1 << " row " << r + 1;
    EXPECT_NEAR(numeric[i][3], analytic[i][3], 1e-5) << "electron " << i + 1 << " Laplacian";
  }
  EXPECT_GT(std::fabs(analytic[0][3]), 1e-3);
}

}  // namespace pair_testing
