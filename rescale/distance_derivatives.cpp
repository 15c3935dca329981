// Gradients and Laplacians of the plain distances.

#include "entities/builds.hpp"
#include "entities/protocol.hpp"

void rescale::bld_elec_dist_deriv_e() { tavo::build_unavailable("elec_dist_deriv_e"); }
void rescale::bld_elnuc_dist_deriv_e() { tavo::build_unavailable("elnuc_dist_deriv_e"); }
