#pragma once
// The members of a graph's evaluation state, each named once: the scalars (for_each_scalar)
// and the arrays (every_array). The copy of one graph into another (library/graph_copy.hpp)
// and the state as bytes (library/graph_bytes.hpp) walk these two lists, so a member added
// to the graph is added here and every one of them then carries it.
//
// What is the graph's own and not the computation's (its record stream, its trace, its
// storage faults, where it reads its files) is in neither list; nor are the system
// description and the nuclear positions, which two graphs of the same system share.

#include <optional>
#include <span>
#include <vector>

#include "entities/registry.hpp"
#include "entities/state.hpp"
#include "terms/one_electron_move.hpp"

namespace jastrow::detail {

// The lists name every member of the graph's modules. A member added to a module (or an
// array added outside the registry's and the scratch lists) changes these sizes: it must
// then be named in for_each_scalar (or its array list), and the state format number
// raised (library/graph_bytes.cpp), or a copied or read evaluator would answer with
// another state than its source's.
static_assert(sizeof(tavo::Graph) == 7744 && sizeof(tavo::one_electron_move) == 3432 &&
                  sizeof(tavo::rescale) == 1552 && sizeof(tavo::el_nuc_el_blas) == 528,
              "a member of the entity graph was added or removed: name it in library/graph_members.hpp");

/// Calls `visit` once for each scalar of the evaluation state with that member of each of
/// `graphs` (one graph to write or read it, two to copy it): the sizes, orders, terms and
/// counters of the modules, the pending proposal, the flags and the inputs given in memory.
/// A member is an arithmetic value, a bool, a fixed array of them, a ShapeSizes, or an
/// optional vector of doubles (the electron positions and the coefficients).
template <class Visit, class... Graphs>
void for_each_scalar(Visit&& visit, Graphs&... graphs) {
  // Electrons, nuclei, orders, rescale, the three-body terms and the total.
  visit(graphs.nelec...);
  visit(graphs.nelec_up...);
  visit(graphs.factor_ee...);
  visit(graphs.nnuc...);
  visit(graphs.typenuc...);
  visit(graphs.factor_en...);
  visit(graphs.naord...);
  visit(graphs.nbord...);
  visit(graphs.ncord...);
  visit(graphs.dim_cord_vect...);
  visit(graphs.cord_vect_lkp_builds...);
  visit(graphs.kappa...);
  visit(graphs.kappa_inv...);
  visit(graphs.factor_een...);
  visit(graphs.factor_een_blas...);
  visit(graphs.een_products_current...);
  visit(graphs.jastrow_full...);
  // The pending proposal.
  visit(graphs.move_electron...);
  visit(graphs.move_position...);
  visit(graphs.move_delta_ee...);
  visit(graphs.move_delta_en...);
  visit(graphs.move_delta_een...);
  visit(graphs.move_factor_ratio...);
  visit(graphs.move_deriv_ee...);
  visit(graphs.move_deriv_en...);
  visit(graphs.move_deriv_een...);
  visit(graphs.move_has_derivatives...);
  visit(graphs.move_has_laplacian...);
  visit(graphs.move_scratch_sizes...);
  visit(graphs.move_coefficients_build...);
  // The flags and the inputs given in memory.
  visit(graphs.flags...);
  visit(graphs.supplied.electron_positions...);
  visit(graphs.supplied.coefficients...);
}

/// One array of the evaluation state: its storage in a graph, its declared bounds for
/// given sizes, and what holds it.
struct StateArray {
  tavo::ArrayStorage& (*storage)(tavo::Graph& graph);
  tavo::DeclaredBounds (*declared_bounds)(const tavo::ShapeSizes& sizes);
  /// The provider of an entity, whose flag says its values are valid; none for scratch.
  std::optional<tavo::Provider> provider;
  /// True for the one-electron move's scratch, shaped once for the sizes and then kept.
  bool move_scratch = false;
};

/// Every array of a graph: the registry's entities, the three-body scratch and the move's.
const std::vector<StateArray>& every_array();

/// The storage of `array` in a graph that is only read (the registry's accessors take a
/// graph to write as well).
inline const tavo::ArrayStorage& storage_in(const StateArray& array, const tavo::Graph& graph) {
  return array.storage(const_cast<tavo::Graph&>(graph));
}

/// The values of an array of the state, to be written. The storage is the array's own
/// (ArrayStorage hands its address out read-only to code that does not know its element type).
inline void* array_values(tavo::ArrayStorage& array) { return const_cast<void*>(array.address()); }

/// Gives `array` no storage, or storage of `bounds` (its elements not set): what a copy
/// or a read does to an array whose shape differs from the state's. False when storage
/// could not be had (the array is then without storage).
bool shape_array(tavo::ArrayStorage& array, bool with_storage, std::span<const tavo::Bound> bounds);

/// Marks nothing of `g` valid (every flag false, no proposal pending, the scratch unshaped):
/// what a copy or a read leaves when storage could not be had, so that the graph builds
/// everything again on its next request.
void invalidate_all(tavo::Graph& g);

}  // namespace jastrow::detail
