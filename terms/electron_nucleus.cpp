// The electron-nucleus term and its derivatives.

#include "entities/builds.hpp"
#include "entities/protocol.hpp"

void nuclei::bld_factor_en() { tavo::build_unavailable("factor_en"); }
void nuclei::bld_factor_en_deriv_e() { tavo::build_unavailable("factor_en_deriv_e"); }
