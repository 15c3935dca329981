// The electron-electron term, its asymptotic constants and its derivatives.

#include "entities/builds.hpp"
#include "entities/protocol.hpp"

void electrons::bld_asymp_jasb() { tavo::build_unavailable("asymp_jasb"); }
void electrons::bld_factor_ee() { tavo::build_unavailable("factor_ee"); }
void electrons::bld_factor_ee_deriv_e() { tavo::build_unavailable("factor_ee_deriv_e"); }
