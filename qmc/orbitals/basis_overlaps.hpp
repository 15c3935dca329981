#pragma once
// The overlap integrals S_fg = <chi_f | chi_g> of a Gaussian basis's functions, analytic.
//
// A function of shell s is sum_m T_fm (x - A)^a (y - A_y)^b (z - A_z)^c R(r) with its shell's
// angular combination T (the identity for cartesian shells, the solid harmonics' monomial
// coefficients for spherical ones) and R(r) = sum_i c_i exp(-alpha_i r^2) with the basis's
// normalised c_i. So S_fg is a sum over pairs of primitives and of monomials of the overlap
// of two cartesian primitives, which factorises (Gaussian product theorem): with
// p = alpha + beta, P = (alpha A + beta B) / p and mu = alpha beta / p,
//   exp(-alpha |r - A|^2) exp(-beta |r - B|^2) = exp(-mu |A - B|^2) exp(-p |r - P|^2),
// and the overlap is exp(-mu |A - B|^2) S_x S_y S_z, each S_x(i, j) the integral of
// x_A^i x_B^j exp(-p x_P^2) over x (x_A = x - A_x, ...). Writing x_A = x_P + (P_x - A_x)
// and integrating x_P exp(-p x_P^2) = -(1/2p) d/dx exp(-p x_P^2) by parts gives
//   S_x(0, 0)     = sqrt(pi / p)
//   S_x(i + 1, j) = (P_x - A_x) S_x(i, j) + (i S_x(i - 1, j) + j S_x(i, j - 1)) / (2p)
//   S_x(i, j + 1) = (P_x - B_x) S_x(i, j) + (i S_x(i - 1, j) + j S_x(i, j - 1)) / (2p).

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "qmc/orbitals/gaussian_basis.hpp"

namespace qmc {

/// The overlaps of the functions of two shells s <= t: values[f * columns + g] that of
/// function first_row + f (of s) and function first_column + g (of t).
struct OverlapBlock {
  bool diagonal;  ///< s == t
  std::size_t first_row, rows, first_column, columns;
  std::span<const double> values;
};

/// Calls block once for every pair of shells s <= t.
void for_each_overlap_block(const GaussianBasis& basis, const std::function<void(const OverlapBlock&)>& block);

/// The overlap matrix of the basis's n functions, S[f * n + g], symmetric; 1 on the
/// diagonal for every function the basis makes a unit function.
std::vector<double> basis_overlaps(const GaussianBasis& basis);

/// The overlaps C^T S C of the orbitals phi_k = sum_f orbitals[k][f] chi_f (each row
/// basis.size() coefficients), [p * N + q] for N orbitals, from S C built block by block:
/// the n x n matrix S is never held.
std::vector<double> orbital_overlaps(const GaussianBasis& basis, std::span<const std::vector<double>* const> orbitals);

}  // namespace qmc
