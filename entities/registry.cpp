// The registry of providers: for each, its module, its dependencies in provision order,
// its array entities with their declared bounds, and its build routine.

#include "entities/registry.hpp"

#include <initializer_list>

#include "entities/builds.hpp"
#include "entities/state.hpp"

namespace tavo {
namespace {

DeclaredBounds dims(std::initializer_list<DeclaredBound> dimensions) { return declared_bounds(dimensions); }
/// The dimension 1:upper.
DeclaredBound n(std::int64_t upper) { return {1, upper}; }

using P = Provider;

std::vector<ProviderInfo> make_registry() {
  std::vector<ProviderInfo> rows;
  auto row = [&rows](P id, Module module, std::vector<P> dependencies, std::vector<ArrayEntity> arrays,
                     void (*build)()) {
    rows.push_back({id, kProviderNames[index_of(id)], {}, module, std::move(dependencies), std::move(arrays), build});
  };
  using M = Module;

  row(P::nelec, M::electrons, {}, {}, electrons::bld_nelec);
  row(P::nelec_up, M::electrons, {}, {}, electrons::bld_nelec_up);
  row(P::nnuc, M::nuclei, {}, {}, nuclei::bld_nnuc);
  row(P::naord, M::orders, {}, {}, orders::bld_naord);
  row(P::nbord, M::orders, {}, {}, orders::bld_nbord);
  row(P::ncord, M::orders, {}, {}, orders::bld_ncord);
  row(P::elec_coord, M::electrons, {P::nelec},
      {{&electrons::elec_coord, "(nelec,3)", [](const ShapeSizes& s) { return dims({n(s.nelec), n(3)}); }}}, electrons::bld_elec_coord);
  row(P::elec_dist, M::electrons, {P::elec_coord, P::nelec},
      {{&electrons::elec_dist, "(nelec,nelec)", [](const ShapeSizes& s) { return dims({n(s.nelec), n(s.nelec)}); }}},
      electrons::bld_elec_dist);
  row(P::typenuc, M::nuclei, {P::nnuc},
      {{&nuclei::typenuc_arr, "(nnuc)", [](const ShapeSizes& s) { return dims({n(s.nnuc)}); }}}, nuclei::bld_typenuc);
  row(P::nuc_coord, M::nuclei, {P::nnuc},
      {{&nuclei::nuc_coord, "(nnuc,3)", [](const ShapeSizes& s) { return dims({n(s.nnuc), n(3)}); }}}, nuclei::bld_nuc_coord);
  row(P::elnuc_dist, M::nuclei, {P::elec_coord, P::nuc_coord, P::nelec, P::nnuc},
      {{&nuclei::elnuc_dist, "(nelec,nnuc)", [](const ShapeSizes& s) { return dims({n(s.nelec), n(s.nnuc)}); }}}, nuclei::bld_elnuc_dist);
  row(P::dim_cord_vect, M::orders, {P::ncord}, {}, orders::bld_dim_cord_vect);
  row(P::aord_vect, M::orders, {P::ncord, P::nbord, P::naord, P::typenuc, P::dim_cord_vect},
      {{&orders::aord_vect, "(naord + 1,typenuc)", [](const ShapeSizes& s) { return dims({n(s.naord + 1), n(s.typenuc)}); }},
       {&orders::bord_vect, "(nbord + 1)", [](const ShapeSizes& s) { return dims({n(s.nbord + 1)}); }},
       {&orders::cord_vect, "(dim_cord_vect,typenuc)", [](const ShapeSizes& s) { return dims({n(s.dim_cord_vect), n(s.typenuc)}); }}},
      orders::bld_aord_vect);
  row(P::cord_vect_lkp, M::orders, {P::aord_vect, P::ncord, P::typenuc},
      {{&orders::cord_vect_lkp, "(0:ncord-1,0:ncord-1,2:ncord,typenuc)",
        [](const ShapeSizes& s) { return dims({{0, s.ncord - 1}, {0, s.ncord - 1}, {2, s.ncord}, n(s.typenuc)}); }}},
      orders::bld_cord_vect_lkp);
  row(P::elec_dist_deriv_e, M::rescale, {P::elec_coord, P::elec_dist, P::nelec},
      {{&rescale::elec_dist_deriv_e, "(4,nelec,nelec)", [](const ShapeSizes& s) { return dims({n(4), n(s.nelec), n(s.nelec)}); }}},
      rescale::bld_elec_dist_deriv_e);
  row(P::elnuc_dist_deriv_e, M::rescale,
      {P::elec_coord, P::nuc_coord, P::elnuc_dist, P::nelec, P::nnuc},
      {{&rescale::elnuc_dist_deriv_e, "(4,nelec,nnuc)", [](const ShapeSizes& s) { return dims({n(4), n(s.nelec), n(s.nnuc)}); }}},
      rescale::bld_elnuc_dist_deriv_e);
  row(P::kappa, M::rescale, {}, {}, rescale::bld_kappa);
  row(P::kappa_inv, M::rescale, {P::kappa}, {}, rescale::bld_kappa_inv);
  row(P::rescale_ee, M::rescale, {P::elec_dist, P::kappa, P::kappa_inv, P::nelec},
      {{&rescale::rescale_ee, "(nelec,nelec)", [](const ShapeSizes& s) { return dims({n(s.nelec), n(s.nelec)}); }}}, rescale::bld_rescale_ee);
  row(P::rescale_ee_deriv_e, M::rescale,
      {P::kappa, P::elec_dist_deriv_e, P::rescale_ee, P::nelec},
      {{&rescale::rescale_ee_deriv_e, "(4,nelec,nelec)", [](const ShapeSizes& s) { return dims({n(4), n(s.nelec), n(s.nelec)}); }}},
      rescale::bld_rescale_ee_deriv_e);
  row(P::rescale_en, M::rescale, {P::elnuc_dist, P::kappa, P::kappa_inv, P::nelec, P::nnuc},
      {{&rescale::rescale_en, "(nelec,nnuc)", [](const ShapeSizes& s) { return dims({n(s.nelec), n(s.nnuc)}); }}}, rescale::bld_rescale_en);
  row(P::rescale_en_deriv_e, M::rescale,
      {P::kappa, P::elnuc_dist_deriv_e, P::rescale_en, P::nelec, P::nnuc},
      {{&rescale::rescale_en_deriv_e, "(4,nelec,nnuc)", [](const ShapeSizes& s) { return dims({n(4), n(s.nelec), n(s.nnuc)}); }}},
      rescale::bld_rescale_en_deriv_e);
  row(P::rescale_een_e_ij, M::rescale, {P::nelec, P::ncord, P::elec_dist, P::kappa},
      {{&rescale::rescale_een_e_ij, "(nelec*(nelec-1)/2,0:ncord)",
        [](const ShapeSizes& s) { return dims({n(s.nelec * (s.nelec - 1) / 2), {0, s.ncord}}); }}},
      rescale::bld_rescale_een_e_ij);
  row(P::rescale_een_e, M::rescale, {P::nelec, P::ncord, P::rescale_een_e_ij},
      {{&rescale::rescale_een_e, "(nelec,nelec,0:ncord)", [](const ShapeSizes& s) { return dims({n(s.nelec), n(s.nelec), {0, s.ncord}}); }}},
      rescale::bld_rescale_een_e);
  row(P::rescale_een_n, M::rescale, {P::nelec, P::nnuc, P::ncord, P::elnuc_dist, P::kappa},
      {{&rescale::rescale_een_n, "(nelec,nnuc,0:ncord)", [](const ShapeSizes& s) { return dims({n(s.nelec), n(s.nnuc), {0, s.ncord}}); }}},
      rescale::bld_rescale_een_n);
  row(P::rescale_een_n_deriv_e, M::rescale,
      {P::rescale_een_n, P::elnuc_dist_deriv_e, P::nelec, P::nnuc, P::kappa, P::ncord},
      {{&rescale::rescale_een_n_deriv_e, "(4,nelec,nnuc,0:ncord)",
        [](const ShapeSizes& s) { return dims({n(4), n(s.nelec), n(s.nnuc), {0, s.ncord}}); }}},
      rescale::bld_rescale_een_n_deriv_e);
  row(P::rescale_een_e_deriv_e, M::rescale,
      {P::rescale_een_e, P::elec_dist_deriv_e, P::nelec, P::kappa, P::ncord},
      {{&rescale::rescale_een_e_deriv_e, "(4,nelec,nelec,0:ncord)",
        [](const ShapeSizes& s) { return dims({n(4), n(s.nelec), n(s.nelec), {0, s.ncord}}); }}},
      rescale::bld_rescale_een_e_deriv_e);
  row(P::rescale_een_e_deriv_e_t, M::rescale,
      {P::rescale_een_e_deriv_e, P::nelec, P::ncord},
      {{&rescale::rescale_een_e_deriv_e_t, "(4,nelec,nelec,0:ncord)",
        [](const ShapeSizes& s) { return dims({n(4), n(s.nelec), n(s.nelec), {0, s.ncord}}); }}},
      rescale::bld_rescale_een_e_deriv_e_t);
  row(P::asymp_jasb, M::electrons, {P::aord_vect, P::kappa_inv, P::nbord},
      {{&electrons::asymp_jasb, "(2)", [](const ShapeSizes&) { return dims({n(2)}); }}}, electrons::bld_asymp_jasb);
  row(P::factor_ee, M::electrons,
      {P::asymp_jasb, P::aord_vect, P::rescale_ee, P::nelec_up, P::nbord, P::nelec}, {}, electrons::bld_factor_ee);
  row(P::factor_ee_deriv_e, M::electrons,
      {P::aord_vect, P::rescale_ee, P::nbord, P::nelec_up, P::rescale_ee_deriv_e, P::nelec},
      {{&electrons::factor_ee_deriv_e, "(4,nelec)", [](const ShapeSizes& s) { return dims({n(4), n(s.nelec)}); }}},
      electrons::bld_factor_ee_deriv_e);
  row(P::factor_en, M::nuclei, {P::typenuc, P::aord_vect, P::rescale_en, P::naord, P::nelec, P::nnuc},
      {}, nuclei::bld_factor_en);
  row(P::factor_en_deriv_e, M::nuclei,
      {P::typenuc, P::aord_vect, P::rescale_en, P::naord, P::rescale_en_deriv_e, P::nelec, P::nnuc},
      {{&nuclei::factor_en_deriv_e, "(4,nelec)", [](const ShapeSizes& s) { return dims({n(4), n(s.nelec)}); }}},
      nuclei::bld_factor_en_deriv_e);
  row(P::factor_een, M::el_nuc_el,
      {P::rescale_een_n, P::rescale_een_e, P::nelec, P::typenuc, P::cord_vect_lkp, P::nnuc, P::ncord}, {},
      el_nuc_el::bld_factor_een);
  row(P::factor_een_deriv_e, M::el_nuc_el,
      {P::rescale_een_n_deriv_e, P::rescale_een_n, P::rescale_een_e_deriv_e_t, P::rescale_een_e, P::nelec,
       P::typenuc, P::cord_vect_lkp, P::nnuc, P::ncord, P::factor_een_blas},
      {{&el_nuc_el::factor_een_deriv_e, "(4,nelec)", [](const ShapeSizes& s) { return dims({n(4), n(s.nelec)}); }}},
      el_nuc_el::bld_factor_een_deriv_e);
  row(P::factor_een_deriv_e_ref, M::el_nuc_el,
      {P::rescale_een_e_deriv_e, P::rescale_een_e, P::rescale_een_n, P::nelec, P::rescale_een_n_deriv_e,
       P::typenuc, P::cord_vect_lkp, P::nnuc, P::ncord},
      {{&el_nuc_el::factor_een_deriv_e_ref, "(4,nelec)", [](const ShapeSizes& s) { return dims({n(4), n(s.nelec)}); }}},
      el_nuc_el::bld_factor_een_deriv_e_ref);
  row(P::factor_een_blas, M::el_nuc_el_blas,
      {P::rescale_een_n_deriv_e, P::rescale_een_n, P::nelec, P::nnuc, P::typenuc, P::cord_vect_lkp, P::ncord,
       P::rescale_een_e_deriv_e, P::rescale_een_e},
      {{&el_nuc_el_blas::factor_een_deriv_e_blas, "(4,nelec)", [](const ShapeSizes& s) { return dims({n(4), n(s.nelec)}); }}},
      el_nuc_el_blas::bld_factor_een_blas);
  row(P::jastrow_full, M::jastrow_provider, {P::factor_een, P::factor_ee, P::factor_en}, {},
      jastrow_provider::bld_jastrow_full);

  return rows;
}

/// The provider names as routine names, "provide_" + entity name, kept for the lifetime
/// of the process so that the registry's string views stay valid.
std::vector<std::string> make_routine_names(const std::vector<ProviderInfo>& rows) {
  std::vector<std::string> names;
  for (const ProviderInfo& row : rows) names.push_back("provide_" + std::string(row.name));
  return names;
}

}  // namespace

ShapeSizes current_shape_sizes() {
  return {electrons::nelec, nuclei::nnuc, nuclei::typenuc, orders::naord,
          orders::nbord,    orders::ncord, orders::dim_cord_vect};
}

const std::vector<ProviderInfo>& registry() {
  static const std::vector<ProviderInfo> rows = [] {
    std::vector<ProviderInfo> made = make_registry();
    static const std::vector<std::string> routine_names = make_routine_names(made);
    for (std::size_t i = 0; i < made.size(); ++i) made[i].tavo_here = routine_names[i];
    return made;
  }();
  return rows;
}

}  // namespace tavo
