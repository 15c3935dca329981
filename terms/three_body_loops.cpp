// The three-body term in loop form.

#include "entities/builds.hpp"
#include "entities/protocol.hpp"

void el_nuc_el::bld_factor_een() { tavo::build_unavailable("factor_een"); }
void el_nuc_el::bld_factor_een_deriv_e() { tavo::build_unavailable("factor_een_deriv_e"); }
void el_nuc_el::bld_factor_een_deriv_e_ref() { tavo::build_unavailable("factor_een_deriv_e_ref"); }
