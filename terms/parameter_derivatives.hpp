#pragma once
// The derivatives of the Jastrow factor with respect to its parameters, for wave-function
// optimisation.
//
// The parameters are the coefficients in the order of "jast_coeffs.txt": aord_vect (type
// 1's column first), bord_vect, cord_vect (type 1's packed set first), so that parameter P
// is element P + 1 of those three arrays one after the other; there are
//   nparam = (naord + 1) typenuc + nbord + 1 + dim_cord_vect typenuc.
// For each parameter p this gives dJ/dp, d(grad_i J)/dp, d(lapl_i J)/dp for every electron
// i, and the derivative of the local kinetic energy T = -1/2 sum_i (lapl_i J + |grad_i J|^2),
//   dT/dp = -1/2 sum_i (d(lapl_i J)/dp + 2 grad_i J . d(grad_i J)/dp).
//
// These are a computation on valid entities, not entities of the graph. An optimiser asks
// for them once per configuration and parameter set and consumes them at once, so the
// caching an entity gives would save nothing; nothing in the graph depends on them; and
// they are nparam times as large as the per-electron derivatives. As entities they would
// add providers without dependents, storage that neither program uses, and rows to the
// fixed provider, touch and teardown tables. So the routine requests every entity it reads
// (which builds only what a touch left invalid, once) and computes from those in place
// into the caller's storage; it is linear in the number of electrons but for the
// electron-electron pairs, and costs a fraction of the evaluation it follows.
//
// The three-body term is linear in its coefficients: its derivatives are the
// per-(triple, nucleus) combinations of the matrix-product form without the coefficient
// (terms/three_body_combination.hpp), read from the products that the form's build left in
// tmp_c and dtmp_c. The pair terms are differentiated exactly, including the two
// coefficients of their rational part (terms/pair_polynomial.hpp).

#include <cstdint>
#include <span>

#include "entities/state.hpp"

namespace tavo {

/// The number of parameters of the graph's configured system.
std::int64_t parameter_count(const SystemDescription& system);

/// Where the parameter derivatives go, each of the length given (layout parameter-major,
/// electrons from 0, x, y, z fastest):
struct ParameterDerivativeSpans {
  std::span<double> value;      ///< nparam: dJ/dp
  std::span<double> gradient;   ///< nparam * nelec * 3: [(p * nelec + i) * 3 + x] = d(grad_i J)_x / dp
  std::span<double> laplacian;  ///< nparam * nelec: [p * nelec + i] = d(lapl_i J) / dp
  std::span<double> kinetic;    ///< nparam: dT/dp
};

/// Computes every parameter derivative of graph g's current configuration into `out`,
/// requesting what it reads. Precondition: every span has the length given above.
void compute_parameter_derivatives(Graph& g, const ParameterDerivativeSpans& out);

}  // namespace tavo
