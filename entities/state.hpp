#pragma once
// The process-wide entities, grouped by the module that owns them.
//
// Scalars start at zero, arrays without storage. Each value is meaningful only while the
// flag of its provider is true (entities/protocol.hpp); an array's storage is created by
// its provider and released by the teardown. Shapes are the declared ones, column-major,
// lower bound 1 unless written lower:upper.

#include <cstdint>

#include "entities/array.hpp"

namespace electrons {
/// Number of electrons.
extern std::int32_t nelec;
/// Number of spin-up electrons: electrons 1..nelec_up are spin-up, the others spin-down.
extern std::int32_t nelec_up;
/// elec_coord(nelec,3): elec_coord(i,1:3) = x, y, z of electron i, read from "elec_coord.txt".
extern tavo::Array<double, 2> elec_coord;
/// elec_dist(nelec,nelec): distance between electrons i and j; exactly symmetric, zero diagonal.
extern tavo::Array<double, 2> elec_dist;
/// asymp_jasb(2): a pair's electron-electron contribution at infinite separation;
/// 1 = opposite-spin pair, 2 = same-spin pair.
extern tavo::Array<double, 1> asymp_jasb;
/// The electron-electron term.
extern double factor_ee;
/// factor_ee_deriv_e(4,nelec): column i = gradient (1:3) and Laplacian (4) of factor_ee
/// with respect to electron i.
extern tavo::Array<double, 2> factor_ee_deriv_e;
}  // namespace electrons

namespace nuclei {
/// Number of nuclei.
extern std::int32_t nnuc;
/// Number of nucleus types.
extern std::int32_t typenuc;
/// typenuc_arr(nnuc): the type (1..typenuc) of each nucleus; a column of the coefficient tables.
extern tavo::Array<std::int32_t, 1> typenuc_arr;
/// nuc_coord(nnuc,3): nuc_coord(a,1:3) = x, y, z of nucleus a, read from "geometry.txt".
extern tavo::Array<double, 2> nuc_coord;
/// elnuc_dist(nelec,nnuc): distance between electron i and nucleus a.
extern tavo::Array<double, 2> elnuc_dist;
/// The electron-nucleus term.
extern double factor_en;
/// factor_en_deriv_e(4,nelec): gradient and Laplacian of factor_en per electron.
extern tavo::Array<double, 2> factor_en_deriv_e;
}  // namespace nuclei

namespace orders {
/// Orders of the electron-nucleus, electron-electron and three-body polynomials.
extern std::int32_t naord;
extern std::int32_t nbord;
extern std::int32_t ncord;
/// Number of three-body coefficients per nucleus type (the accepted triples; 23 for ncord 5).
extern std::int32_t dim_cord_vect;
/// aord_vect(naord + 1,typenuc): electron-nucleus coefficients, one column per nucleus type.
extern tavo::Array<double, 2> aord_vect;
/// bord_vect(nbord + 1): electron-electron coefficients.
extern tavo::Array<double, 1> bord_vect;
/// cord_vect(dim_cord_vect,typenuc): three-body coefficients, packed in file order.
extern tavo::Array<double, 2> cord_vect;
/// cord_vect_lkp(0:ncord-1,0:ncord-1,2:ncord,typenuc): the three-body coefficient of the
/// triple (l,k,p) for a nucleus type; 0 in every cell that is not an accepted triple.
extern tavo::Array<double, 4> cord_vect_lkp;
}  // namespace orders

namespace rescale {
/// elec_dist_deriv_e(4,nelec,nelec): (1:4,j,i) = gradient and Laplacian of r_ij with respect
/// to electron j; zero on the diagonal.
extern tavo::Array<double, 3> elec_dist_deriv_e;
/// elnuc_dist_deriv_e(4,nelec,nnuc): (1:4,i,a) = gradient and Laplacian of r_ia w.r.t. electron i.
extern tavo::Array<double, 3> elnuc_dist_deriv_e;
/// The rescaling exponent and its reciprocal.
extern double kappa;
extern double kappa_inv;
/// rescale_ee(nelec,nelec): (1 - exp(-kappa r_ij)) / kappa; symmetric, zero diagonal.
extern tavo::Array<double, 2> rescale_ee;
/// rescale_ee_deriv_e(4,nelec,nelec): (1:4,i,j) = gradient and Laplacian of rescale_ee(i,j) w.r.t. electron i.
extern tavo::Array<double, 3> rescale_ee_deriv_e;
/// rescale_en(nelec,nnuc): (1 - exp(-kappa r_ia)) / kappa.
extern tavo::Array<double, 2> rescale_en;
/// rescale_en_deriv_e(4,nelec,nnuc): (1:4,i,a) = gradient and Laplacian of rescale_en(i,a) w.r.t. electron i.
extern tavo::Array<double, 3> rescale_en_deriv_e;
/// rescale_een_e_ij(nelec*(nelec-1)/2,0:ncord): (k,l) = exp(-kappa r_ij)^l for the pair i < j
/// of packed index k = (j-1)(j-2)/2 + i.
extern tavo::Array<double, 2> rescale_een_e_ij;
/// rescale_een_e(nelec,nelec,0:ncord): (i,j,l) = exp(-kappa r_ij)^l for i != j; 0 on the diagonal.
extern tavo::Array<double, 3> rescale_een_e;
/// rescale_een_n(nelec,nnuc,0:ncord): (i,a,l) = exp(-kappa r_ia)^l.
extern tavo::Array<double, 3> rescale_een_n;
/// rescale_een_n_deriv_e(4,nelec,nnuc,0:ncord): gradient and Laplacian of rescale_een_n(i,a,l) w.r.t. electron i.
extern tavo::Array<double, 4> rescale_een_n_deriv_e;
/// rescale_een_e_deriv_e(4,nelec,nelec,0:ncord): (1:4,i,j,l) = gradient and Laplacian of
/// rescale_een_e(i,j,l) w.r.t. electron i; zero on the diagonal.
extern tavo::Array<double, 4> rescale_een_e_deriv_e;
/// rescale_een_e_deriv_e_t(4,nelec,nelec,0:ncord): (1:4,j,i,l) = rescale_een_e_deriv_e(1:4,i,j,l).
extern tavo::Array<double, 4> rescale_een_e_deriv_e_t;
}  // namespace rescale

namespace el_nuc_el {
/// The three-body term, loop form.
extern double factor_een;
/// factor_een_deriv_e(4,nelec): a copy of factor_een_deriv_e_blas.
extern tavo::Array<double, 2> factor_een_deriv_e;
/// factor_een_deriv_e_ref(4,nelec): gradient and Laplacian of the three-body term, reference loops.
extern tavo::Array<double, 2> factor_een_deriv_e_ref;
}  // namespace el_nuc_el

namespace el_nuc_el_blas {
/// The three-body term, matrix-product form.
extern double factor_een_blas;
/// factor_een_deriv_e_blas(4,nelec): gradient and Laplacian of the three-body term, matrix-product form.
extern tavo::Array<double, 2> factor_een_deriv_e_blas;
}  // namespace el_nuc_el_blas

namespace jastrow_provider {
/// The total Jastrow factor exp(factor_ee + factor_en + factor_een).
extern double jastrow_full;
}  // namespace jastrow_provider

namespace tavo {
/// Sets every scalar entity to zero (the initial state of the process).
void zero_scalar_entities();
}  // namespace tavo
