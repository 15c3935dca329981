/*
 * Defines the namespace-scope values and arrays of the computation, grouped by the module that
 * uses them, and one routine that zeroes the scalars. Scalars start at zero, and each array is
 * constructed with its own identifier as its name. Nothing is computed here, so a zero says only
 * that no value has been assigned yet.
 */
#include "entities/state.hpp"

namespace electrons {
std::int32_t nelec = 0;
std::int32_t nelec_up = 0;
tavo::Array<double, 2> elec_coord{"elec_coord"};
tavo::Array<double, 2> elec_dist{"elec_dist"};
tavo::Array<double, 1> asymp_jasb{"asymp_jasb"};
double factor_ee = 0;
tavo::Array<double, 2> factor_ee_deriv_e{"factor_ee_deriv_e"};
}  // namespace electrons

namespace nuclei {
std::int32_t nnuc = 0;
std::int32_t typenuc = 0;
tavo::Array<std::int32_t, 1> typenuc_arr{"typenuc_arr"};
tavo::Array<double, 2> nuc_coord{"nuc_coord"};
tavo::Array<double, 2> elnuc_dist{"elnuc_dist"};
double factor_en = 0;
tavo::Array<double, 2> factor_en_deriv_e{"factor_en_deriv_e"};
}  // namespace nuclei

namespace orders {
std::int32_t naord = 0;
std::int32_t nbord = 0;
std::int32_t ncord = 0;
std::int32_t dim_cord_vect = 0;
tavo::Array<double, 2> aord_vect{"aord_vect"};
tavo::Array<double, 1> bord_vect{"bord_vect"};
tavo::Array<double, 2> cord_vect{"cord_vect"};
tavo::Array<double, 4> cord_vect_lkp{"cord_vect_lkp"};
}  // namespace orders

namespace rescale {
tavo::Array<double, 3> elec_dist_deriv_e{"elec_dist_deriv_e"};
tavo::Array<double, 3> elnuc_dist_deriv_e{"elnuc_dist_deriv_e"};
double kappa = 0;
double kappa_inv = 0;
tavo::Array<double, 2> rescale_ee{"rescale_ee"};
tavo::Array<double, 3> rescale_ee_deriv_e{"rescale_ee_deriv_e"};
tavo::Array<double, 2> rescale_en{"rescale_en"};
tavo::Array<double, 3> rescale_en_deriv_e{"rescale_en_deriv_e"};
// One row per pair i < j, so the two electron indices collapse into one: i = 2, j = 4 lands in row
// 3*2/2 + 2 = 5.
tavo::Array<double, 2> rescale_een_e_ij{"rescale_een_e_ij"};
tavo::Array<double, 3> rescale_een_e{"rescale_een_e"};
tavo::Array<double, 3> rescale_een_n{"rescale_een_n"};
tavo::Array<double, 4> rescale_een_n_deriv_e{"rescale_een_n_deriv_e"};
tavo::Array<double, 4> rescale_een_e_deriv_e{"rescale_een_e_deriv_e"};
tavo::Array<double, 4> rescale_een_e_deriv_e_t{"rescale_een_e_deriv_e_t"};
}  // namespace rescale

namespace el_nuc_el {
double factor_een = 0;
tavo::Array<double, 2> factor_een_deriv_e{"factor_een_deriv_e"};
tavo::Array<double, 2> factor_een_deriv_e_ref{"factor_een_deriv_e_ref"};
}  // namespace el_nuc_el

namespace el_nuc_el_blas {
double factor_een_blas = 0;
tavo::Array<double, 2> factor_een_deriv_e_blas{"factor_een_deriv_e_blas"};
}  // namespace el_nuc_el_blas

namespace jastrow_provider {
double jastrow_full = 0;
}  // namespace jastrow_provider

// Resets each scalar defined above and leaves the arrays and their storage alone; no flag is
// cleared either. The list is kept by hand, so a new scalar needs a line here or it keeps its old
// value across a reset.
void tavo::zero_scalar_entities() {
  electrons::nelec = 0;
  electrons::nelec_up = 0;
  electrons::factor_ee = 0;
  nuclei::nnuc = 0;
  nuclei::typenuc = 0;
  nuclei::factor_en = 0;
  orders::naord = 0;
  orders::nbord = 0;
  orders::ncord = 0;
  orders::dim_cord_vect = 0;
  rescale::kappa = 0;
  // Zeroed together with kappa, so the two are not reciprocals again until both are reassigned.
  rescale::kappa_inv = 0;
  el_nuc_el::factor_een = 0;
  el_nuc_el_blas::factor_een_blas = 0;
  jastrow_provider::jastrow_full = 0;
}
