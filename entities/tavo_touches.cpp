// The touch routines and the teardown.

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "entities/protocol.hpp"
#include "entities/touches.hpp"

namespace tavo {
namespace {

/// The transitive dependents of each provider, in registry order, held without heap
/// storage so that a touch never allocates.
struct DependentLists {
  std::array<std::array<Provider, kProviderCount>, kProviderCount> lists{};
  std::array<std::size_t, kProviderCount> counts{};
};

/// The closure of the registry's "depends directly on" relation. A dependency may stand
/// later in the registry (factor_een_blas does, for factor_een_deriv_e), so the closure is
/// taken over every intermediate provider rather than in one pass in registry order.
DependentLists derive_dependents() {
  std::array<std::array<bool, kProviderCount>, kProviderCount> depends_on{};  // [q][p]
  for (const ProviderInfo& q : registry())
    for (Provider d : q.dependencies) depends_on[index_of(q.id)][index_of(d)] = true;
  for (int via = 0; via < kProviderCount; ++via)
    for (int q = 0; q < kProviderCount; ++q)
      if (depends_on[q][via])
        for (int p = 0; p < kProviderCount; ++p)
          if (depends_on[via][p]) depends_on[q][p] = true;
  DependentLists dependents;
  for (int q = 0; q < kProviderCount; ++q)
    for (int p = 0; p < kProviderCount; ++p)
      if (depends_on[q][p]) dependents.lists[p][dependents.counts[p]++] = static_cast<Provider>(q);
  return dependents;
}

bool all_extents_positive(const DeclaredBounds& declared) {
  for (const DeclaredBound& b : declared.span())
    if (b.extent() <= 0) return false;
  return true;
}

}  // namespace

std::span<const Provider> dependents_of(Provider p) {
  static const DependentLists dependents = derive_dependents();
  return {dependents.lists[index_of(p)].data(), dependents.counts[index_of(p)]};
}

bool has_touch_routine(Provider p) {
  const auto coordinate_dependents = dependents_of(Provider::elec_coord);
  return p == Provider::elec_coord || p == Provider::aord_vect ||
         std::find(coordinate_dependents.begin(), coordinate_dependents.end(), p) != coordinate_dependents.end();
}

void touch(Graph& g, Provider p) {
  const ProviderInfo& touched = info(p);
  if (!has_touch_routine(p))
    throw std::logic_error("touch_" + std::string(touched.name) +
                           " does not exist: it is neither the coefficients nor depends on elec_coord");
  // The entity the provider is named after has storage once provided; another array of
  // the provider may rightly have none when its shape is empty (cord_vect below order 2).
  for (std::size_t n = 0; n < touched.arrays.size(); ++n) {
    const ArrayEntity& array = touched.arrays[n];
    if (array.storage(g).has_storage()) continue;
    if (n > 0 && !all_extents_positive(array.declared_bounds(current_shape_sizes(g)))) continue;
    throw std::logic_error("touch_" + std::string(touched.name) + ": " + array.storage(g).name() +
                           " was never provided");
  }
  for (Provider dependent : dependents_of(p)) g.flags[index_of(dependent)] = false;
  g.flags[index_of(p)] = true;
}

void touch_elec_coord(Graph& g) { touch(g, Provider::elec_coord); }

void invalidate_with_dependents(Graph& g, Provider p) {
  g.flags[index_of(p)] = false;
  for (Provider dependent : dependents_of(p)) g.flags[index_of(dependent)] = false;
}

void touch_aord_vect(Graph& g) { touch(g, Provider::aord_vect); }

std::span<const TornDownArray> teardown_order() {
  using P = Provider;
  static const TornDownArray order[] = {
      // el_nuc_el
      {storage_of<&Graph::factor_een_deriv_e>, P::factor_een_deriv_e},
      {storage_of<&Graph::factor_een_deriv_e_ref>, P::factor_een_deriv_e_ref},
      // el_nuc_el_blas
      {storage_of<&Graph::factor_een_deriv_e_blas>, P::factor_een_blas},
      // electrons
      {storage_of<&Graph::elec_coord>, P::elec_coord},
      {storage_of<&Graph::elec_dist>, P::elec_dist},
      {storage_of<&Graph::asymp_jasb>, P::asymp_jasb},
      {storage_of<&Graph::factor_ee_deriv_e>, P::factor_ee_deriv_e},
      // nuclei
      {storage_of<&Graph::typenuc_arr>, P::typenuc},
      {storage_of<&Graph::nuc_coord>, P::nuc_coord},
      {storage_of<&Graph::elnuc_dist>, P::elnuc_dist},
      {storage_of<&Graph::factor_en_deriv_e>, P::factor_en_deriv_e},
      // orders
      {storage_of<&Graph::aord_vect>, P::aord_vect},
      {storage_of<&Graph::bord_vect>, P::aord_vect},
      {storage_of<&Graph::cord_vect>, P::aord_vect},
      {storage_of<&Graph::cord_vect_lkp>, P::cord_vect_lkp},
      // rescale
      {storage_of<&Graph::rescale_ee>, P::rescale_ee},
      {storage_of<&Graph::rescale_ee_deriv_e>, P::rescale_ee_deriv_e},
      {storage_of<&Graph::rescale_en>, P::rescale_en},
      {storage_of<&Graph::rescale_en_deriv_e>, P::rescale_en_deriv_e},
      {storage_of<&Graph::rescale_een_e>, P::rescale_een_e},
      {storage_of<&Graph::rescale_een_e_ij>, P::rescale_een_e_ij},
      {storage_of<&Graph::rescale_een_n>, P::rescale_een_n},
      {storage_of<&Graph::rescale_een_n_deriv_e>, P::rescale_een_n_deriv_e},
      {storage_of<&Graph::elnuc_dist_deriv_e>, P::elnuc_dist_deriv_e},
      {storage_of<&Graph::rescale_een_e_deriv_e>, P::rescale_een_e_deriv_e},
      {storage_of<&Graph::rescale_een_e_deriv_e_t>, P::rescale_een_e_deriv_e_t},
      {storage_of<&Graph::elec_dist_deriv_e>, P::elec_dist_deriv_e}};
  return order;
}

void tavo_finalize_4175714921(Graph& g) {
  for (const TornDownArray& array : teardown_order()) {
    ArrayStorage& storage = array.storage(g);
    if (!storage.has_storage()) continue;
    g.flags[index_of(array.owner)] = false;
    release_storage(g, storage);
  }
}

}  // namespace tavo
