/*
 * Brings one graph's arrays and scalars into another by walking a cached list of arrays and then
 * the shared list of scalars. For each array the target's storage is first given the source's
 * shape, then the values are copied as raw bytes; the flags travel with the scalars, after the
 * arrays they vouch for. If storage for an array cannot be had midway, the target holds a mixture
 * of two states, so it is marked invalid before the exception leaves. The copy does not check that
 * the systems agree: callers ask same_system first and take the message from system_difference.
 */
#include "library/graph_copy.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "library/graph_members.hpp"
#include "system/description_checks.hpp"
#include "system/storage_need.hpp"
#include "terms/one_electron_move.hpp"
#include "terms/three_body_scratch.hpp"

namespace jastrow::detail {
namespace {

bool same_bounds(const tavo::ArrayStorage& a, const tavo::ArrayStorage& b) {
  // The ranks must agree before bounds are compared one by one. Two arrays without storage count
  // as equal whatever bounds they last had.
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
  tavo::Bound bounds[tavo::ArrayStorage::kMaxRank];
  for (int d = 0; d < from.rank(); ++d) bounds[d] = from.bound(d);
  return shape_array(to, from.has_storage(), {bounds, static_cast<std::size_t>(from.rank())});
}

/// The values of `from` into `to`, of the same bounds.
void copy_values(const tavo::ArrayStorage& from, tavo::ArrayStorage& to) {
  // The byte count comes from the source, so the target must already have passed through
  // shape_like. A source without storage leaves nothing to copy.
  if (from.has_storage()) std::memcpy(array_values(to), from.address(), from.size() * from.element_size());
}

/// One scalar of `from` into `to`: a value, a fixed array, or a vector of the same length
/// (no allocation once the target has had it).
struct CopyScalar {
  template <class T>
  void operator()(const T& from, T& to) const {
    // A built-in array cannot be assigned, so its elements are copied one by one.
    if constexpr (std::is_array_v<T>)
      std::copy(std::begin(from), std::end(from), std::begin(to));
    else
      to = from;
  }
};

}  // namespace

const std::vector<StateArray>& every_array() {
  // Built on the first call and then shared; the initialization of a local static runs once even
  // when threads arrive together.
  static const std::vector<StateArray> arrays = [] {
    std::vector<StateArray> all;
    for (const tavo::ProviderInfo& provider : tavo::registry())
      for (const tavo::ArrayEntity& array : provider.arrays) all.push_back({array.storage, array.declared_bounds, provider.id});
    for (const tavo::ScratchArray& scratch : tavo::scratch_arrays())
      all.push_back({scratch.storage, scratch.declared_bounds, std::nullopt});
    // The final true sets move_scratch, which tells these arrays from the three-body scratch
    // above.
    for (const tavo::ScratchArray& scratch : tavo::move_scratch_arrays())
      all.push_back({scratch.storage, scratch.declared_bounds, std::nullopt, true});
    return all;
  }();
  return arrays;
}

bool shape_array(tavo::ArrayStorage& array, bool with_storage, std::span<const tavo::Bound> bounds) {
  // The old storage goes before the new is asked for, so the two are not held together, and a
  // failed allocation leaves none.
  if (array.has_storage()) array.release();
  if (!with_storage) return true;
  return array.allocate(bounds) == 0;
}

void invalidate_all(tavo::Graph& g) {
  for (bool& flag : g.flags) flag = false;
  tavo::drop_move(g);
  g.move_scratch_sizes = {};
  // Kept apart from the flags, so clearing those does not cover it.
  g.een_products_current = false;
}

std::string system_difference(const tavo::SystemDescription& a, const tavo::SystemDescription& b) {
  if (tavo::sizes_text(a) != tavo::sizes_text(b))
    return tavo::sizes_text(a) + ", against this one's " + tavo::sizes_text(b);
  if (a.nelec_up != b.nelec_up)
    return std::to_string(a.nelec_up) + " spin-up electrons, against this one's " + std::to_string(b.nelec_up);
  if (a.kappa != b.kappa) return "kappa " + tavo::real_in_message(a.kappa) + ", against this one's " + tavo::real_in_message(b.kappa);
  if (a.nucleus_types != b.nucleus_types) return "other types of its nuclei";
  if (a.elements != b.elements) return "other names of its nucleus types";
  // Reached by elimination, without comparing positions: the caller must already know that the
  // systems differ.
  return "other nuclear positions";
}

bool same_system(const tavo::Graph& a, const tavo::Graph& b) {
  return a.system == b.system && a.supplied.nuclear_positions == b.supplied.nuclear_positions;
}

void copy_graph(const tavo::Graph& from, tavo::Graph& to) {
  // memcpy may not be given overlapping memory, so a graph copied onto itself stops here.
  if (&from == &to) return;
  for (const StateArray& array : every_array()) {
    const tavo::ArrayStorage& source = storage_in(array, from);
    tavo::ArrayStorage& target = array.storage(to);
    // Arrays earlier in the list already hold the source's values while the target's flags still
    // speak of its old ones.
    if (!shape_like(source, target)) {
      invalidate_all(to);
      throw std::bad_alloc();
    }
    copy_values(source, target);
  }
  for_each_scalar(CopyScalar{}, from, to);
}

}  // namespace jastrow::detail
