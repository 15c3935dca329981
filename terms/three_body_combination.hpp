#pragma once
// The per-(triple, nucleus) combination of the matrix-product form of the three-body term:
// the step that turns the columns of the products tmp_c and dtmp_c and of the powers
// N_q = rescale_een_n into the (triple, nucleus) part of the term and of its per-electron
// gradient and Laplacian. The term is linear in its coefficients, so the same combination
// with the coefficient left out is the derivative with respect to that coefficient: the
// build and the parameter derivatives both run this one routine.

#include <cstdint>

#include "entities/state.hpp"
#include "terms/three_body_triples.hpp"

namespace terms {

/// For triple t and nucleus a, with S = sum_i,j E_k(i,j) N_m(i,a) N_(m+l)(j,a): adds cn
/// times the gradient (rows 1..3) and the Laplacian (row 4) of S with respect to each
/// electron i to f(1:4,i), f a contiguous (4,nelec) array, and returns S (without cn).
/// Reads tmp_c and dtmp_c, which hold the products of the current rescaled tables while
/// factor_een_blas is built (ncord >= 2, every extent positive).
double combine_triple_nucleus(tavo::Graph& g, tavo::ExponentTriple t, std::int32_t a, double cn, double* f);

}  // namespace terms
