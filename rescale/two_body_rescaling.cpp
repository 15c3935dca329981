// The rescaled two-body distances (1 - exp(-kappa r)) / kappa and their derivatives.

#include "entities/builds.hpp"
#include "entities/protocol.hpp"

void rescale::bld_kappa() { tavo::build_unavailable("kappa"); }
void rescale::bld_kappa_inv() { tavo::build_unavailable("kappa_inv"); }
void rescale::bld_rescale_ee() { tavo::build_unavailable("rescale_ee"); }
void rescale::bld_rescale_ee_deriv_e() { tavo::build_unavailable("rescale_ee_deriv_e"); }
void rescale::bld_rescale_en() { tavo::build_unavailable("rescale_en"); }
void rescale::bld_rescale_en_deriv_e() { tavo::build_unavailable("rescale_en_deriv_e"); }
