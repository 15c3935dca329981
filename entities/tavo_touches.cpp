// The touch routines and the teardown.

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "entities/protocol.hpp"
#include "entities/state.hpp"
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

}  // namespace

std::span<const Provider> dependents_of(Provider p) {
  static const DependentLists dependents = derive_dependents();
  return {dependents.lists[index_of(p)].data(), dependents.counts[index_of(p)]};
}

bool has_touch_routine(Provider p) {
  const auto coordinate_dependents = dependents_of(Provider::elec_coord);
  return p == Provider::elec_coord ||
         std::find(coordinate_dependents.begin(), coordinate_dependents.end(), p) != coordinate_dependents.end();
}

void touch(Provider p) {
  const ProviderInfo& touched = info(p);
  if (!has_touch_routine(p))
    throw std::logic_error("touch_" + std::string(touched.name) + " does not exist: it does not depend on elec_coord");
  for (const ArrayEntity& array : touched.arrays)
    if (!array.storage->has_storage())
      throw std::logic_error("touch_" + std::string(touched.name) + ": " + array.storage->name() +
                             " was never provided");
  for (Provider dependent : dependents_of(p)) detail::flags[index_of(dependent)] = false;
  detail::flags[index_of(p)] = true;
}

void touch_elec_coord() { touch(Provider::elec_coord); }

std::span<ArrayStorage* const> teardown_order() {
  static ArrayStorage* const order[] = {
      // el_nuc_el
      &el_nuc_el::factor_een_deriv_e, &el_nuc_el::factor_een_deriv_e_ref,
      // el_nuc_el_blas
      &el_nuc_el_blas::factor_een_deriv_e_blas,
      // electrons
      &electrons::elec_coord, &electrons::elec_dist, &electrons::asymp_jasb, &electrons::factor_ee_deriv_e,
      // nuclei
      &nuclei::typenuc_arr, &nuclei::nuc_coord, &nuclei::elnuc_dist, &nuclei::factor_en_deriv_e,
      // orders
      &orders::aord_vect, &orders::bord_vect, &orders::cord_vect, &orders::cord_vect_lkp,
      // rescale
      &rescale::rescale_ee, &rescale::rescale_ee_deriv_e, &rescale::rescale_en, &rescale::rescale_en_deriv_e,
      &rescale::rescale_een_e, &rescale::rescale_een_e_ij, &rescale::rescale_een_n, &rescale::rescale_een_n_deriv_e,
      &rescale::elnuc_dist_deriv_e, &rescale::rescale_een_e_deriv_e, &rescale::rescale_een_e_deriv_e_t,
      &rescale::elec_dist_deriv_e};
  return order;
}

Provider owner_of(const ArrayStorage& array) {
  for (const ProviderInfo& provider : registry())
    for (const ArrayEntity& entity : provider.arrays)
      if (entity.storage == &array) return provider.id;
  throw std::logic_error(std::string(array.name()) + " is not in the registry");
}

void tavo_finalize_4175714921() {
  for (ArrayStorage* array : teardown_order()) {
    if (!array->has_storage()) continue;
    detail::flags[index_of(owner_of(*array))] = false;
    array->release();
  }
}

}  // namespace tavo
