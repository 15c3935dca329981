// Powers of exp(-kappa r) for the three-body term, with their derivatives.

#include "entities/builds.hpp"
#include "entities/protocol.hpp"

void rescale::bld_rescale_een_e_ij() { tavo::build_unavailable("rescale_een_e_ij"); }
void rescale::bld_rescale_een_e() { tavo::build_unavailable("rescale_een_e"); }
void rescale::bld_rescale_een_n() { tavo::build_unavailable("rescale_een_n"); }
void rescale::bld_rescale_een_n_deriv_e() { tavo::build_unavailable("rescale_een_n_deriv_e"); }
void rescale::bld_rescale_een_e_deriv_e() { tavo::build_unavailable("rescale_een_e_deriv_e"); }
void rescale::bld_rescale_een_e_deriv_e_t() { tavo::build_unavailable("rescale_een_e_deriv_e_t"); }
