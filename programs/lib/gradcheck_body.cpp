// The body of gradcheck.

#include "entities/protocol.hpp"
#include "programs/lib/bodies.hpp"

const char* const gradcheck::kUsage =
    "usage: gradcheck\n"
    "Reads jast_coeffs.txt and elec_coord.txt from the current directory and prints the\n"
    "finite-difference and analytic gradient and Laplacian of the electron-electron term\n"
    "for electron 1, side by side. Takes no arguments.\n";

void gradcheck::jastrow() { tavo::request(tavo::Provider::factor_ee_deriv_e); }
