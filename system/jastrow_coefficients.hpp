#pragma once
// Coefficients that change between evaluations.

#include <span>
#include <vector>

#include "entities/state.hpp"

namespace tavo {

/// Makes `coefficients` (parameter_count of the system, in the order of "jast_coeffs.txt")
/// the coefficients of graph g. They become the supplied coefficients that bld_aord_vect
/// takes; once aord_vect is built they are also written in place into aord_vect,
/// bord_vect and cord_vect and touched, which invalidates exactly what depends on the
/// coefficients. Nothing is allocated once the supplied coefficients exist.
void set_coefficients(Graph& g, std::span<const double> coefficients);

/// The coefficients of graph g (aord_vect built), in the order of "jast_coeffs.txt".
std::vector<double> coefficients_of(Graph& g);

}  // namespace tavo
