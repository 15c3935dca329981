#pragma once
// The 38 build routines, one per provider, grouped by owning module. A build reads its
// dependencies in place (they are valid when it runs) and writes its own entities into
// the storage its provider prepared; it neither sets a flag nor prepares storage.

namespace electrons {
void bld_nelec();
void bld_nelec_up();
void bld_elec_coord();
void bld_elec_dist();
void bld_asymp_jasb();
void bld_factor_ee();
void bld_factor_ee_deriv_e();
}  // namespace electrons

namespace nuclei {
void bld_nnuc();
void bld_typenuc();
void bld_nuc_coord();
void bld_elnuc_dist();
void bld_factor_en();
void bld_factor_en_deriv_e();
}  // namespace nuclei

namespace orders {
void bld_naord();
void bld_nbord();
void bld_ncord();
void bld_dim_cord_vect();
void bld_aord_vect();
void bld_cord_vect_lkp();
}  // namespace orders

namespace rescale {
void bld_elec_dist_deriv_e();
void bld_elnuc_dist_deriv_e();
void bld_kappa();
void bld_kappa_inv();
void bld_rescale_ee();
void bld_rescale_ee_deriv_e();
void bld_rescale_en();
void bld_rescale_en_deriv_e();
void bld_rescale_een_e_ij();
void bld_rescale_een_e();
void bld_rescale_een_n();
void bld_rescale_een_n_deriv_e();
void bld_rescale_een_e_deriv_e();
void bld_rescale_een_e_deriv_e_t();
}  // namespace rescale

namespace el_nuc_el {
void bld_factor_een();
void bld_factor_een_deriv_e();
void bld_factor_een_deriv_e_ref();
}  // namespace el_nuc_el

namespace el_nuc_el_blas {
void bld_factor_een_blas();
}  // namespace el_nuc_el_blas

namespace jastrow_provider {
void bld_jastrow_full();
}  // namespace jastrow_provider
