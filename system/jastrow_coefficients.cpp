// The Jastrow coefficients read from "jast_coeffs.txt" and the three-body coefficient table.

#include "entities/builds.hpp"
#include "entities/protocol.hpp"

void orders::bld_dim_cord_vect() { tavo::build_unavailable("dim_cord_vect"); }
void orders::bld_aord_vect() { tavo::build_unavailable("aord_vect"); }
void orders::bld_cord_vect_lkp() { tavo::build_unavailable("cord_vect_lkp"); }
