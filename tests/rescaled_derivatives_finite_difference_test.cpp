// Every derivative table of the rescaled distances against central finite differences of
// the quantity it differentiates, for every electron and every coordinate: moving electron
// i changes entry (i,j) of each table, and the analytic entry (1:4,i,j) must differentiate
// with respect to that electron. A mixed-up index convention fails here at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "entities/protocol.hpp"
#include "entities/state.hpp"
#include "entities/touches.hpp"
#include "tests/rescale_system.hpp"

namespace {

using tavo::Provider;

/// A value table X(i,j,l) and the table of its derivatives with respect to electron i.
struct DerivativeCase {
  const char* name;
  Provider values;
  Provider derivatives;
  bool partner_is_nucleus;  ///< j runs over the nuclei, else over the electrons
  int powers;               ///< l runs from 0 to powers - 1
  std::function<double(const tavo::Graph& g, int i, int j, int l)> value;
  /// Component ii (1:3 gradient, 4 Laplacian) of the derivative of value(i,j,l) w.r.t. electron i.
  std::function<double(const tavo::Graph& g, int ii, int i, int j, int l)> derivative;
};

void PrintTo(const DerivativeCase& c, std::ostream* os) { *os << c.name; }

const DerivativeCase kCases[] = {
    {"elec_dist_deriv_e", Provider::elec_dist, Provider::elec_dist_deriv_e, false, 1,
     [](const tavo::Graph& g, int i, int j, int) { return g.elec_dist(i, j); },
     [](const tavo::Graph& g, int ii, int i, int j, int) { return g.elec_dist_deriv_e(ii, i, j); }},
    {"elnuc_dist_deriv_e", Provider::elnuc_dist, Provider::elnuc_dist_deriv_e, true, 1,
     [](const tavo::Graph& g, int i, int a, int) { return g.elnuc_dist(i, a); },
     [](const tavo::Graph& g, int ii, int i, int a, int) { return g.elnuc_dist_deriv_e(ii, i, a); }},
    {"rescale_ee_deriv_e", Provider::rescale_ee, Provider::rescale_ee_deriv_e, false, 1,
     [](const tavo::Graph& g, int i, int j, int) { return g.rescale_ee(i, j); },
     [](const tavo::Graph& g, int ii, int i, int j, int) { return g.rescale_ee_deriv_e(ii, i, j); }},
    {"rescale_en_deriv_e", Provider::rescale_en, Provider::rescale_en_deriv_e, true, 1,
     [](const tavo::Graph& g, int i, int a, int) { return g.rescale_en(i, a); },
     [](const tavo::Graph& g, int ii, int i, int a, int) { return g.rescale_en_deriv_e(ii, i, a); }},
    {"rescale_een_e_deriv_e", Provider::rescale_een_e, Provider::rescale_een_e_deriv_e, false, 6,
     [](const tavo::Graph& g, int i, int j, int l) { return g.rescale_een_e(i, j, l); },
     [](const tavo::Graph& g, int ii, int i, int j, int l) { return g.rescale_een_e_deriv_e(ii, i, j, l); }},
    // The transposed copy differentiates entry (j,i) with respect to electron i, the electron
    // of its third index.
    {"rescale_een_e_deriv_e_t", Provider::rescale_een_e, Provider::rescale_een_e_deriv_e_t, false, 6,
     [](const tavo::Graph& g, int i, int j, int l) { return g.rescale_een_e(j, i, l); },
     [](const tavo::Graph& g, int ii, int i, int j, int l) { return g.rescale_een_e_deriv_e_t(ii, j, i, l); }},
    {"rescale_een_n_deriv_e", Provider::rescale_een_n, Provider::rescale_een_n_deriv_e, true, 6,
     [](const tavo::Graph& g, int i, int a, int l) { return g.rescale_een_n(i, a, l); },
     [](const tavo::Graph& g, int ii, int i, int a, int l) { return g.rescale_een_n_deriv_e(ii, i, a, l); }},
};

class RescaledDerivatives : public rescale_testing::RescaleTest,
                                            public ::testing::WithParamInterface<DerivativeCase> {};

TEST_P(RescaledDerivatives, MatchCentralDifferences) {
  const DerivativeCase& c = GetParam();
  place_ten_electrons();
  constexpr double h = 1e-4;
  tavo::request(g, c.derivatives);
  tavo::request(g, c.values);
  const int nelec = g.nelec;
  const int partners = c.partner_is_nucleus ? g.nnuc : nelec;

  // The analytic entries and the values at the configuration itself, before anything moves.
  std::vector<double> analytic, centre;
  for (int l = 0; l < c.powers; ++l)
    for (int j = 1; j <= partners; ++j)
      for (int i = 1; i <= nelec; ++i) {
        centre.push_back(c.value(g, i, j, l));
        for (int ii = 1; ii <= 4; ++ii) analytic.push_back(c.derivative(g, ii, i, j, l));
      }
  auto at = [&](int i, int j, int l) { return static_cast<std::size_t>((l * partners + (j - 1)) * nelec + (i - 1)); };

  // Values of the row of electron i with electron i moved by `shift` along coordinate ii.
  auto moved_values = [&](int i, int ii, double shift) {
    const double kept = g.elec_coord(i, ii);
    g.elec_coord(i, ii) = kept + shift;
    tavo::touch_elec_coord(g);
    tavo::request(g, c.values);
    std::vector<double> row;
    for (int l = 0; l < c.powers; ++l)
      for (int j = 1; j <= partners; ++j) row.push_back(c.value(g, i, j, l));
    g.elec_coord(i, ii) = kept;
    tavo::touch_elec_coord(g);
    return row;
  };

  for (int i = 1; i <= nelec; ++i) {
    std::vector<double> laplacian(static_cast<std::size_t>(c.powers * partners), 0.0);
    for (int ii = 1; ii <= 3; ++ii) {
      const std::vector<double> plus = moved_values(i, ii, h);
      const std::vector<double> minus = moved_values(i, ii, -h);
      for (int l = 0; l < c.powers; ++l)
        for (int j = 1; j <= partners; ++j) {
          const std::size_t r = static_cast<std::size_t>(l * partners + (j - 1));
          const double gradient = (plus[r] - minus[r]) / (2.0 * h);
          EXPECT_NEAR(analytic[4 * at(i, j, l) + (ii - 1)], gradient, 1e-7)
              << c.name << " component " << ii << " of (" << i << "," << j << ") power " << l;
          laplacian[r] += (plus[r] - 2.0 * centre[at(i, j, l)] + minus[r]) / (h * h);
        }
    }
    for (int l = 0; l < c.powers; ++l)
      for (int j = 1; j <= partners; ++j) {
        const std::size_t r = static_cast<std::size_t>(l * partners + (j - 1));
        EXPECT_NEAR(analytic[4 * at(i, j, l) + 3], laplacian[r], 5e-6)
            << c.name << " Laplacian of (" << i << "," << j << ") power " << l;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(, RescaledDerivatives, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DerivativeCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
