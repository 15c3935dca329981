// The three-body term through matrix products.

#include "entities/builds.hpp"
#include "entities/protocol.hpp"

void el_nuc_el_blas::bld_factor_een_blas() { tavo::build_unavailable("factor_een_blas"); }
