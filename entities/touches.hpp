#pragma once
// Invalidation and teardown.
//
// A touch is for the caller who has written new values into an entity's storage: touch_X
// clears the flags of every transitive dependent of X in the registry's graph and sets
// X's own flag. It changes flags only; nothing is recomputed until the next request.
// Two inputs change between evaluations: the electron coordinates (elec_coord) as the
// electrons move, and the coefficients (aord_vect, whose provider holds aord_vect,
// bord_vect and cord_vect) as a wave-function optimisation changes them.
// The teardown releases storage at the end of a run; it is not a reset (see reset.hpp).

#include <span>
#include <vector>

#include "entities/registry.hpp"
#include "entities/state.hpp"

namespace tavo {

/// The transitive dependents of p, in registry order (derived from the registry).
std::span<const Provider> dependents_of(Provider p);

/// True for the 25 entities with a touch routine: elec_coord and its transitive
/// dependents, and aord_vect.
bool has_touch_routine(Provider p);

/// touch_X on graph g. Refused (std::logic_error) for an entity without a touch routine
/// and for an array entity that was never provided, whose storage the caller cannot have
/// written.
void touch(Graph& g, Provider p);

/// touch_elec_coord: the one touch the programs call.
void touch_elec_coord(Graph& g);

/// Clears the flags of p and of every transitive dependent of p: for a caller that knows
/// p's values to be out of date (the next request builds them again).
void invalidate_with_dependents(Graph& g, Provider p);

/// touch_aord_vect: after new coefficients were written into aord_vect, bord_vect and
/// cord_vect; every entity that depends on the coefficients is invalid afterwards.
void touch_aord_vect(Graph& g);

/// An array entity of the teardown order: its storage in a graph, and its provider.
struct TornDownArray {
  ArrayStorage& (*storage)(Graph& g);
  Provider owner;
};

/// The 27 array entities in teardown order.
std::span<const TornDownArray> teardown_order();

/// The teardown of graph g: for each array with storage, in teardown order, clear its
/// provider's flag and release the storage. Flags of providers without arrays are left as
/// they are.
void tavo_finalize_4175714921(Graph& g);

}  // namespace tavo
