// The registry of providers: for each, its module, its dependencies in provision order,
// its array entities with their declared bounds, and its build routine.

#include "entities/registry.hpp"

#include <initializer_list>

#include "entities/state.hpp"

namespace tavo {
namespace {

// Dimensions are listed first index first. Storage is column-major, so the leftmost one gets
// stride 1 and varies fastest. The longest list in this registry has four dimensions, within the
// five that ArrayStorage can hold.
DeclaredBounds dims(std::initializer_list<DeclaredBound> dimensions) { return declared_bounds(dimensions); }
/// The dimension 1:upper.
DeclaredBound n(std::int64_t upper) { return {1, upper}; }

using P = Provider;

// Builds one row per provider without touching a graph: a row holds member pointers and
// capture-free functions of ShapeSizes, so the same rows can be applied to different graphs. A
// bounds function reads sizes that earlier builds must have set. provide() runs dependencies
// before it compares extents, so each size used in a row's bounds has to have its provider in that
// row's dependency list; otherwise the array could be shaped from a stale value.
std::vector<ProviderInfo> make_registry() {
  std::vector<ProviderInfo> rows;
  // The name is looked up by id, so it stays right wherever the row stands in the list. The empty
  // third field is the routine name, which registry() fills in once the strings it views have a
  // permanent home.
  auto row = [&rows](P id, Module module, std::vector<P> dependencies, std::vector<ArrayEntity> arrays,
                     void (Graph::*build)()) {
    rows.push_back({id, kProviderNames[index_of(id)], {}, module, std::move(dependencies), std::move(arrays), build});
  };
  using M = Module;

  // With no dependencies and no arrays, provide() has nothing to do in its first two steps and
  // goes straight to the build.
  row(P::nelec, M::electrons, {}, {}, &Graph::bld_nelec);
  row(P::nelec_up, M::electrons, {}, {}, &Graph::bld_nelec_up);
  row(P::nnuc, M::nuclei, {}, {}, &Graph::bld_nnuc);
  row(P::naord, M::orders, {}, {}, &Graph::bld_naord);
  row(P::nbord, M::orders, {}, {}, &Graph::bld_nbord);
  row(P::ncord, M::orders, {}, {}, &Graph::bld_ncord);
  row(P::elec_coord, M::electrons, {P::nelec},
      {{storage_of<&Graph::elec_coord>, "(nelec,3)",
        [](const ShapeSizes& s) {
          return dims({n(s.nelec), n(3)});
        }}},
      &Graph::bld_elec_coord);
  // Providing elec_coord already provides nelec, so the later nelec entry normally costs one flag
  // test. It stays listed because this row's own bounds read nelec and should not rely on what
  // another row happens to depend on.
  row(P::elec_dist, M::electrons, {P::elec_coord, P::nelec},
      {{storage_of<&Graph::elec_dist>, "(nelec,nelec)",
        [](const ShapeSizes& s) {
          return dims({n(s.nelec), n(s.nelec)});
        }}},
      &Graph::bld_elec_dist);
  // The provider typenuc owns the array typenuc_arr, whose length is nnuc. The size s.typenuc used
  // by later rows is a separate scalar member of the graph, and those rows list P::typenuc before
  // using it.
  row(P::typenuc, M::nuclei, {P::nnuc},
      {{storage_of<&Graph::typenuc_arr>, "(nnuc)", [](const ShapeSizes& s) { return dims({n(s.nnuc)}); }}},
      &Graph::bld_typenuc);
  row(P::nuc_coord, M::nuclei, {P::nnuc},
      {{storage_of<&Graph::nuc_coord>, "(nnuc,3)",
        [](const ShapeSizes& s) {
          return dims({n(s.nnuc), n(3)});
        }}},
      &Graph::bld_nuc_coord);
  row(P::elnuc_dist, M::nuclei, {P::elec_coord, P::nuc_coord, P::nelec, P::nnuc},
      {{storage_of<&Graph::elnuc_dist>, "(nelec,nnuc)",
        [](const ShapeSizes& s) {
          return dims({n(s.nelec), n(s.nnuc)});
        }}},
      &Graph::bld_elnuc_dist);
  row(P::dim_cord_vect, M::orders, {P::ncord}, {}, &Graph::bld_dim_cord_vect);
  // One provider owns three arrays, and a single build and flag cover them all. bord_vect and
  // cord_vect have no row of their own, so a build that reads either must depend on aord_vect.
  // dim_cord_vect is a dependency because it sets the first extent of cord_vect.
  row(P::aord_vect, M::orders, {P::ncord, P::nbord, P::naord, P::typenuc, P::dim_cord_vect},
      {{storage_of<&Graph::aord_vect>, "(naord + 1,typenuc)",
        [](const ShapeSizes& s) {
          // The added 1 makes room for one element more than the order: naord = 5 declares 1:6.
          return dims({n(s.naord + 1), n(s.typenuc)});
        }},
       {storage_of<&Graph::bord_vect>, "(nbord + 1)", [](const ShapeSizes& s) { return dims({n(s.nbord + 1)}); }},
       {storage_of<&Graph::cord_vect>, "(dim_cord_vect,typenuc)",
        [](const ShapeSizes& s) {
          // If dim_cord_vect is 0 the first dimension is 1:0, with extent 0, and cord_vect gets no
          // storage while the other two arrays can still have theirs.
          return dims({n(s.dim_cord_vect), n(s.typenuc)});
        }}},
      &Graph::bld_aord_vect);
  row(P::cord_vect_lkp, M::orders, {P::aord_vect, P::ncord, P::typenuc},
      {{storage_of<&Graph::cord_vect_lkp>, "(0:ncord-1,0:ncord-1,2:ncord,typenuc)",
        [](const ShapeSizes& s) {
          // The extents are ncord, ncord, ncord - 1 and typenuc: ncord = 5 gives 0:4, 0:4 and 2:5,
          // or 5 * 5 * 4 = 100 elements per value of the last index. With ncord = 1 the third
          // dimension is 2:1, extent 0, so the array has no storage and must not be indexed.
          return dims({{0, s.ncord - 1}, {0, s.ncord - 1}, {2, s.ncord}, n(s.typenuc)});
        }}},
      &Graph::bld_cord_vect_lkp);
  row(P::elec_dist_deriv_e, M::rescale, {P::elec_coord, P::elec_dist, P::nelec},
      {{storage_of<&Graph::elec_dist_deriv_e>, "(4,nelec,nelec)",
        [](const ShapeSizes& s) {
          // The dimension of 4 comes first, so the four values for one index pair are adjacent in
          // memory. For nelec = 10 the strides are 1, 4 and 40.
          return dims({n(4), n(s.nelec), n(s.nelec)});
        }}},
      &Graph::bld_elec_dist_deriv_e);
  row(P::elnuc_dist_deriv_e, M::rescale, {P::elec_coord, P::nuc_coord, P::elnuc_dist, P::nelec, P::nnuc},
      {{storage_of<&Graph::elnuc_dist_deriv_e>, "(4,nelec,nnuc)",
        [](const ShapeSizes& s) {
          return dims({n(4), n(s.nelec), n(s.nnuc)});
        }}},
      &Graph::bld_elnuc_dist_deriv_e);
  row(P::kappa, M::rescale, {}, {}, &Graph::bld_kappa);
  row(P::kappa_inv, M::rescale, {P::kappa}, {}, &Graph::bld_kappa_inv);
  row(P::rescale_ee, M::rescale, {P::elec_dist, P::kappa, P::kappa_inv, P::nelec},
      {{storage_of<&Graph::rescale_ee>, "(nelec,nelec)",
        [](const ShapeSizes& s) {
          return dims({n(s.nelec), n(s.nelec)});
        }}},
      &Graph::bld_rescale_ee);
  row(P::rescale_ee_deriv_e, M::rescale, {P::kappa, P::elec_dist_deriv_e, P::rescale_ee, P::nelec},
      {{storage_of<&Graph::rescale_ee_deriv_e>, "(4,nelec,nelec)",
        [](const ShapeSizes& s) {
          return dims({n(4), n(s.nelec), n(s.nelec)});
        }}},
      &Graph::bld_rescale_ee_deriv_e);
  row(P::rescale_en, M::rescale, {P::elnuc_dist, P::kappa, P::kappa_inv, P::nelec, P::nnuc},
      {{storage_of<&Graph::rescale_en>, "(nelec,nnuc)",
        [](const ShapeSizes& s) {
          return dims({n(s.nelec), n(s.nnuc)});
        }}},
      &Graph::bld_rescale_en);
  row(P::rescale_en_deriv_e, M::rescale, {P::kappa, P::elnuc_dist_deriv_e, P::rescale_en, P::nelec, P::nnuc},
      {{storage_of<&Graph::rescale_en_deriv_e>, "(4,nelec,nnuc)",
        [](const ShapeSizes& s) {
          return dims({n(4), n(s.nelec), n(s.nnuc)});
        }}},
      &Graph::bld_rescale_en_deriv_e);
  row(P::rescale_een_e_ij, M::rescale, {P::nelec, P::ncord, P::elec_dist, P::kappa},
      {{storage_of<&Graph::rescale_een_e_ij>, "(nelec*(nelec-1)/2,0:ncord)",
        [](const ShapeSizes& s) {
          // The first dimension counts unordered pairs of distinct electrons: nelec = 4 gives 4 *
          // 3 / 2 = 6. The product of two consecutive integers is even, so the division is exact.
          // One electron gives 0 pairs and therefore no storage. The second dimension starts at 0
          // and has ncord + 1 entries.
          return dims({n(s.nelec * (s.nelec - 1) / 2), {0, s.ncord}});
        }}},
      &Graph::bld_rescale_een_e_ij);
  row(P::rescale_een_e, M::rescale, {P::nelec, P::ncord, P::rescale_een_e_ij},
      {{storage_of<&Graph::rescale_een_e>, "(nelec,nelec,0:ncord)",
        [](const ShapeSizes& s) {
          return dims({n(s.nelec), n(s.nelec), {0, s.ncord}});
        }}},
      &Graph::bld_rescale_een_e);
  row(P::rescale_een_n, M::rescale, {P::nelec, P::nnuc, P::ncord, P::elnuc_dist, P::kappa},
      {{storage_of<&Graph::rescale_een_n>, "(nelec,nnuc,0:ncord)",
        [](const ShapeSizes& s) {
          return dims({n(s.nelec), n(s.nnuc), {0, s.ncord}});
        }}},
      &Graph::bld_rescale_een_n);
  row(P::rescale_een_n_deriv_e, M::rescale,
      {P::rescale_een_n, P::elnuc_dist_deriv_e, P::nelec, P::nnuc, P::kappa, P::ncord},
      {{storage_of<&Graph::rescale_een_n_deriv_e>, "(4,nelec,nnuc,0:ncord)",
        [](const ShapeSizes& s) {
          return dims({n(4), n(s.nelec), n(s.nnuc), {0, s.ncord}});
        }}},
      &Graph::bld_rescale_een_n_deriv_e);
  row(P::rescale_een_e_deriv_e, M::rescale, {P::rescale_een_e, P::elec_dist_deriv_e, P::nelec, P::kappa, P::ncord},
      {{storage_of<&Graph::rescale_een_e_deriv_e>, "(4,nelec,nelec,0:ncord)",
        [](const ShapeSizes& s) {
          // This shape grows with the square of nelec: at nelec = 1000 and ncord = 5 it holds 4 *
          // 1000 * 1000 * 6 = 24 million elements.
          return dims({n(4), n(s.nelec), n(s.nelec), {0, s.ncord}});
        }}},
      &Graph::bld_rescale_een_e_deriv_e);
  row(P::rescale_een_e_deriv_e_t, M::rescale, {P::rescale_een_e_deriv_e, P::nelec, P::ncord},
      {{storage_of<&Graph::rescale_een_e_deriv_e_t>, "(4,nelec,nelec,0:ncord)",
        [](const ShapeSizes& s) {
          // These bounds equal those of rescale_een_e_deriv_e, and the two electron dimensions
          // have the same extent. Index checks therefore cannot catch one array being used for the
          // other, or the two electron indices being swapped.
          return dims({n(4), n(s.nelec), n(s.nelec), {0, s.ncord}});
        }}},
      &Graph::bld_rescale_een_e_deriv_e_t);
  row(P::asymp_jasb, M::electrons, {P::aord_vect, P::kappa_inv, P::nbord},
      {{storage_of<&Graph::asymp_jasb>, "(2)", [](const ShapeSizes&) { return dims({n(2)}); }}},
      &Graph::bld_asymp_jasb);
  row(P::factor_ee, M::electrons, {P::asymp_jasb, P::aord_vect, P::rescale_ee, P::nelec_up, P::nbord, P::nelec}, {},
      &Graph::bld_factor_ee);
  row(P::factor_ee_deriv_e, M::electrons,
      {P::aord_vect, P::rescale_ee, P::nbord, P::nelec_up, P::rescale_ee_deriv_e, P::nelec},
      {{storage_of<&Graph::factor_ee_deriv_e>, "(4,nelec)",
        [](const ShapeSizes& s) {
          return dims({n(4), n(s.nelec)});
        }}},
      &Graph::bld_factor_ee_deriv_e);
  row(P::factor_en, M::nuclei, {P::typenuc, P::aord_vect, P::rescale_en, P::naord, P::nelec, P::nnuc}, {},
      &Graph::bld_factor_en);
  row(P::factor_en_deriv_e, M::nuclei,
      {P::typenuc, P::aord_vect, P::rescale_en, P::naord, P::rescale_en_deriv_e, P::nelec, P::nnuc},
      {{storage_of<&Graph::factor_en_deriv_e>, "(4,nelec)",
        [](const ShapeSizes& s) {
          return dims({n(4), n(s.nelec)});
        }}},
      &Graph::bld_factor_en_deriv_e);
  row(P::factor_een, M::el_nuc_el,
      {P::rescale_een_n, P::rescale_een_e, P::nelec, P::typenuc, P::cord_vect_lkp, P::nnuc, P::ncord}, {},
      &Graph::bld_factor_een);
  // factor_een_blas is a dependency although its row comes later. Row order is thus not a build
  // order; provide() finds the order by recursing through the dependencies.
  row(P::factor_een_deriv_e, M::el_nuc_el,
      {P::rescale_een_n_deriv_e, P::rescale_een_n, P::rescale_een_e_deriv_e_t, P::rescale_een_e, P::nelec, P::typenuc,
       P::cord_vect_lkp, P::nnuc, P::ncord, P::factor_een_blas},
      {{storage_of<&Graph::factor_een_deriv_e>, "(4,nelec)",
        [](const ShapeSizes& s) {
          return dims({n(4), n(s.nelec)});
        }}},
      &Graph::bld_factor_een_deriv_e);
  row(P::factor_een_deriv_e_ref, M::el_nuc_el,
      {P::rescale_een_e_deriv_e, P::rescale_een_e, P::rescale_een_n, P::nelec, P::rescale_een_n_deriv_e, P::typenuc,
       P::cord_vect_lkp, P::nnuc, P::ncord},
      {{storage_of<&Graph::factor_een_deriv_e_ref>, "(4,nelec)",
        [](const ShapeSizes& s) {
          return dims({n(4), n(s.nelec)});
        }}},
      &Graph::bld_factor_een_deriv_e_ref);
  // The array here is factor_een_deriv_e_blas, which has no provider under its own name;
  // requesting factor_een_blas is what shapes and builds it.
  row(P::factor_een_blas, M::el_nuc_el_blas,
      {P::rescale_een_n_deriv_e, P::rescale_een_n, P::nelec, P::nnuc, P::typenuc, P::cord_vect_lkp, P::ncord,
       P::rescale_een_e_deriv_e, P::rescale_een_e},
      {{storage_of<&Graph::factor_een_deriv_e_blas>, "(4,nelec)",
        [](const ShapeSizes& s) {
          return dims({n(4), n(s.nelec)});
        }}},
      &Graph::bld_factor_een_blas);
  // Following these three dependencies down reaches none of the deriv_e providers and not
  // factor_een_blas, so requesting the full value alone does not allocate the derivative arrays.
  row(P::jastrow_full, M::jastrow_provider, {P::factor_een, P::factor_ee, P::factor_en}, {}, &Graph::bld_jastrow_full);

  return rows;
}

/// The provider names as routine names, "provide_" + entity name, kept for the lifetime
/// of the process so that the registry's string views stay valid.
std::vector<std::string> make_routine_names(const std::vector<ProviderInfo>& rows) {
  // Names are appended in row order, so entry i belongs to row i; registry() relies on this when
  // it pairs them.
  std::vector<std::string> names;
  for (const ProviderInfo& row : rows) names.push_back("provide_" + std::string(row.name));
  return names;
}

}  // namespace

// The values are matched to the fields by position, so this order must follow the declaration of
// ShapeSizes. The result is a snapshot: take it after the size providers a row depends on have
// run.
ShapeSizes current_shape_sizes(const Graph& g) {
  return {g.nelec, g.nnuc, g.typenuc, g.naord, g.nbord, g.ncord, g.dim_cord_vect};
}

// Walks the dependency graph with an explicit stack instead of recursion. Marks are added to those
// already set, and a provider marked on entry is skipped without visiting its dependencies, so the
// caller normally starts from an all-false array. Requesting kappa_inv marks kappa_inv, pushes
// kappa, then marks kappa.
void mark_with_dependencies(std::span<const Provider> requests, bool (&marked)[kProviderCount]) {
  std::vector<Provider> pending(requests.begin(), requests.end());
  while (!pending.empty()) {
    const Provider p = pending.back();
    pending.pop_back();
    // A provider shared by several others can be pushed more than once. This test expands it only
    // the first time, which also bounds the walk.
    if (marked[index_of(p)]) continue;
    marked[index_of(p)] = true;
    for (Provider d : info(p).dependencies) pending.push_back(d);
  }
}

// The rows are made once, on the first call, and the same vector is returned afterwards.
const std::vector<ProviderInfo>& registry() {
  static const std::vector<ProviderInfo> rows = [] {
    std::vector<ProviderInfo> made = make_registry();
    // Static because the rows keep views into these strings. The views are taken only after the
    // vector is in its final place, since a short string stores its characters inside the string
    // object and moving it would leave a view dangling. It is also completed before rows, so it is
    // destroyed after it.
    static const std::vector<std::string> routine_names = make_routine_names(made);
    for (std::size_t i = 0; i < made.size(); ++i) made[i].tavo_here = routine_names[i];
    return made;
  }();
  return rows;
}

}  // namespace tavo
