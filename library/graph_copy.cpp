#include "library/graph_copy.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "entities/registry.hpp"
#include "terms/one_electron_move.hpp"
#include "terms/three_body_scratch.hpp"

namespace jastrow::detail {
namespace {

// The copy names every scalar member of the graph's modules below. A member added to a
// module (or an array added outside the registry's and the scratch lists) changes these
// sizes: the copy must then learn of it, or a copied evaluator would answer with another
// state than its source's.
static_assert(sizeof(tavo::Graph) == 7744 && sizeof(tavo::one_electron_move) == 3432 &&
                  sizeof(tavo::rescale) == 1552 && sizeof(tavo::el_nuc_el_blas) == 528,
              "a member of the entity graph was added or removed: copy it in copy_graph");

using StorageOf = tavo::ArrayStorage& (*)(tavo::Graph&);

/// Every array of a graph: the registry's entities, the three-body scratch and the move's.
const std::vector<StorageOf>& every_array() {
  static const std::vector<StorageOf> arrays = [] {
    std::vector<StorageOf> all;
    for (const tavo::ProviderInfo& provider : tavo::registry())
      for (const tavo::ArrayEntity& array : provider.arrays) all.push_back(array.storage);
    for (const tavo::ScratchArray& scratch : tavo::scratch_arrays()) all.push_back(scratch.storage);
    for (const tavo::ScratchArray& scratch : tavo::move_scratch_arrays()) all.push_back(scratch.storage);
    return all;
  }();
  return arrays;
}

bool same_bounds(const tavo::ArrayStorage& a, const tavo::ArrayStorage& b) {
  if (a.has_storage() != b.has_storage() || a.rank() != b.rank()) return false;
  if (!a.has_storage()) return true;
  for (int d = 0; d < a.rank(); ++d)
    if (!(a.bound(d) == b.bound(d))) return false;
  return true;
}

/// Gives `to` the storage shape of `from` (no storage, or storage of its bounds), keeping
/// storage of the same bounds. False when storage could not be had.
bool shape_like(const tavo::ArrayStorage& from, tavo::ArrayStorage& to) {
  if (same_bounds(from, to)) return true;
  if (to.has_storage()) to.release();
  if (!from.has_storage()) return true;
  tavo::Bound bounds[tavo::ArrayStorage::kMaxRank];
  for (int d = 0; d < from.rank(); ++d) bounds[d] = from.bound(d);
  return to.allocate({bounds, static_cast<std::size_t>(from.rank())}) == 0;
}

/// The values of `from` into `to`, of the same bounds. The storage is the array's own
/// (ArrayStorage hands its address out read-only to code that does not know its element type).
void copy_values(const tavo::ArrayStorage& from, tavo::ArrayStorage& to) {
  if (from.has_storage())
    std::memcpy(const_cast<void*>(to.address()), from.address(), from.size() * from.element_size());
}

void copy_scalars(const tavo::Graph& from, tavo::Graph& to) {
  // electrons, nuclei, orders, rescale, the three-body terms and the total.
  to.nelec = from.nelec;
  to.nelec_up = from.nelec_up;
  to.factor_ee = from.factor_ee;
  to.nnuc = from.nnuc;
  to.typenuc = from.typenuc;
  to.factor_en = from.factor_en;
  to.naord = from.naord;
  to.nbord = from.nbord;
  to.ncord = from.ncord;
  to.dim_cord_vect = from.dim_cord_vect;
  to.cord_vect_lkp_builds = from.cord_vect_lkp_builds;
  to.kappa = from.kappa;
  to.kappa_inv = from.kappa_inv;
  to.factor_een = from.factor_een;
  to.factor_een_blas = from.factor_een_blas;
  to.een_products_current = from.een_products_current;
  to.jastrow_full = from.jastrow_full;
  // The pending proposal.
  to.move_electron = from.move_electron;
  std::copy(std::begin(from.move_position), std::end(from.move_position), std::begin(to.move_position));
  to.move_delta_ee = from.move_delta_ee;
  to.move_delta_en = from.move_delta_en;
  to.move_delta_een = from.move_delta_een;
  to.move_factor_ratio = from.move_factor_ratio;
  std::copy(std::begin(from.move_deriv_ee), std::end(from.move_deriv_ee), std::begin(to.move_deriv_ee));
  std::copy(std::begin(from.move_deriv_en), std::end(from.move_deriv_en), std::begin(to.move_deriv_en));
  std::copy(std::begin(from.move_deriv_een), std::end(from.move_deriv_een), std::begin(to.move_deriv_een));
  to.move_has_derivatives = from.move_has_derivatives;
  to.move_has_laplacian = from.move_has_laplacian;
  to.move_scratch_sizes = from.move_scratch_sizes;
  to.move_coefficients_build = from.move_coefficients_build;
  // The flags and the inputs given in memory (vectors of the same lengths: no allocation
  // once the target has had them).
  std::copy(std::begin(from.flags), std::end(from.flags), std::begin(to.flags));
  to.supplied.electron_positions = from.supplied.electron_positions;
  to.supplied.coefficients = from.supplied.coefficients;
}

}  // namespace

bool same_system(const tavo::Graph& a, const tavo::Graph& b) {
  return a.system == b.system && a.supplied.nuclear_positions == b.supplied.nuclear_positions;
}

void copy_graph(const tavo::Graph& from, tavo::Graph& to) {
  if (&from == &to) return;
  // The source is only read; the registry's accessors take a graph to write as well.
  auto& source = const_cast<tavo::Graph&>(from);
  for (const StorageOf storage : every_array()) {
    if (shape_like(storage(source), storage(to))) continue;
    // Nothing of the target is valid now: it builds everything again on its next request.
    for (bool& flag : to.flags) flag = false;
    tavo::drop_move(to);
    to.move_scratch_sizes = {};
    to.een_products_current = false;
    throw std::bad_alloc();
  }
  for (const StorageOf storage : every_array()) copy_values(storage(source), storage(to));
  copy_scalars(from, to);
}

}  // namespace jastrow::detail
