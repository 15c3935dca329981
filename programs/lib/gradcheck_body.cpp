// The body of gradcheck: the analytic gradient and Laplacian of the electron-electron term
// for electron 1 against central finite differences of the term itself.
//
// Each displacement writes elec_coord(1,k) in place and touches elec_coord, so the next
// requests rebuild the distances, the rescaled distances and the term at the moved
// configuration, while the coefficients and asymp_jasb stay valid. The coordinate is
// brought back by subtraction, not by restoring a saved value.

#include <cstdint>

#include "entities/protocol.hpp"
#include "entities/records.hpp"
#include "entities/state.hpp"
#include "entities/touches.hpp"
#include "programs/lib/bodies.hpp"

// Constant-initialised (string literals and a function address), so it is ready before
// any other static object that refers to it.
constinit const tavo::ProgramInfo gradcheck::kProgram{
    "gradcheck",
    "usage: gradcheck [--system FILE]\n"
    "Reads jast_coeffs.txt and elec_coord.txt from the current directory and prints the\n"
    "finite-difference and analytic gradient and Laplacian of the electron-electron term\n"
    "for electron 1, side by side.\n"
    "  --system FILE  the system from a TOML description: its sizes, nucleus types and\n"
    "                 kappa, and the nuclei and coefficients when it holds them (without\n"
    "                 it: ten electrons, two nuclei of one type). The files are then read\n"
    "                 from FILE's folder and must hold exactly what the system takes.\n",
    gradcheck::jastrow};

namespace {

/// The three requests that follow every change of the coordinates, always in this order.
void request_term_and_coordinates(tavo::Graph& g) {
  tavo::request(g, tavo::Provider::factor_ee_deriv_e);
  tavo::request(g, tavo::Provider::elec_coord);
  tavo::request(g, tavo::Provider::factor_ee);
}

/// Moves coordinate k of electron 1 by `step` and brings the term up to date there.
void displace_electron_one(tavo::Graph& g, std::int32_t k, double step) {
  g.elec_coord(1, k) = g.elec_coord(1, k) + step;
  tavo::touch_elec_coord(g);
  request_term_and_coordinates(g);
}

}  // namespace

void gradcheck::jastrow(tavo::Graph& g, tavo::RecordSink& out) {
  const double& factor_ee = g.factor_ee;
  const tavo::Array<double, 2>& factor_ee_deriv_e = g.factor_ee_deriv_e;

  request_term_and_coordinates(g);
  tavo::write_text(out, "Derivatives test");

  const double j0 = factor_ee;
  double lapl = 0.0;
  for (std::int32_t k = 1; k <= 3; ++k) {
    displace_electron_one(g, k, -1.0e-4);
    const double j1 = factor_ee;
    displace_electron_one(g, k, 2.0e-4);
    const double j2 = factor_ee;

    lapl = lapl + (((j2 - j0) - j0) + j1) / 1.0e-8;

    tavo::write_text(out, "Deriv factor_ee ");
    const double deriv = (j2 - j1) / 2.0e-4;
    tavo::write_real(out, deriv);
    // The analytic derivative as rebuilt at the +dt configuration.
    tavo::write_real(out, factor_ee_deriv_e(k, 1));
    tavo::write_text(out, "");

    displace_electron_one(g, k, -1.0e-4);
  }

  tavo::write_text(out, "Lapl factor_ee ");
  tavo::write_real(out, lapl);
  tavo::write_real(out, factor_ee_deriv_e(4, 1));
  tavo::write_text(out, "");
}
