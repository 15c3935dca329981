// The body of jastrow.

#include <span>

#include "entities/protocol.hpp"
#include "entities/records.hpp"
#include "entities/state.hpp"
#include "programs/lib/bodies.hpp"

// Constant-initialised (string literals and a function address), so it is ready before
// any other static object that refers to it.
constinit const tavo::ProgramInfo evaluation::kProgram{
    "jastrow",
    "usage: jastrow [--system FILE]\n"
    "Reads elec_coord.txt, geometry.txt and jast_coeffs.txt from the current directory and\n"
    "prints the electron-electron, electron-nucleus and three-body terms, their sum and the\n"
    "total Jastrow factor, then the gradient and Laplacian of the three-body term for every\n"
    "electron as computed by the reference loops (REF), the loop-named copy (X) and the\n"
    "matrix products (BLAS).\n"
    "  --system FILE  the system from a TOML description: its sizes, nucleus types and\n"
    "                 kappa, and the nuclei and coefficients when it holds them (without\n"
    "                 it: ten electrons, two nuclei of one type). The files are then read\n"
    "                 from FILE's folder and must hold exactly what the system takes.\n",
    evaluation::jastrow};

namespace {

/// A whole derivative array, in column-major order, as one statement.
void write_whole(tavo::RecordSink& out, const tavo::Array<double, 2>& array) {
  // The storage pointer goes out with the element count, so the values follow in storage order
  // without the array's two extents.
  tavo::write_array(out, {array.data(), array.size()});
}

}  // namespace

// All requests come before the first record, so a request that throws ends the run with no record
// written by this body. After them the routine only reads members of the graph.
void evaluation::jastrow(tavo::Graph& g, tavo::RecordSink& out) {
  using tavo::Provider;
  // factor_een_deriv_e_blas, printed last, has no request of its own here: it has to be filled in
  // the course of these four, so check where it is computed before dropping one.
  tavo::request(g, Provider::factor_een_blas);
  tavo::request(g, Provider::factor_een_deriv_e);
  tavo::request(g, Provider::factor_een_deriv_e_ref);
  tavo::request(g, Provider::jastrow_full);

  tavo::write_text(out, "The total Jastrow factor");
  tavo::write_real(out, g.jastrow_full);
  // The labels are the only thing that tells the three arrays apart in the output, so each label
  // must stay directly before its array.
  tavo::write_text(out, "REF");
  write_whole(out, g.factor_een_deriv_e_ref);
  tavo::write_text(out, "X");
  write_whole(out, g.factor_een_deriv_e);
  tavo::write_text(out, "BLAS");
  write_whole(out, g.factor_een_deriv_e_blas);
}
