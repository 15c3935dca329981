#pragma once
// Invalidation and teardown.
//
// A touch is for the caller who has written new values into an entity's storage: touch_X
// clears the flags of every transitive dependent of X in the registry's graph and sets
// X's own flag. It changes flags only; nothing is recomputed until the next request.
// The teardown releases storage at the end of a run; it is not a reset (see reset.hpp).

#include <span>
#include <vector>

#include "entities/registry.hpp"

namespace tavo {

/// The transitive dependents of p, in registry order (derived from the registry).
std::span<const Provider> dependents_of(Provider p);

/// True for the 24 entities with a touch routine: elec_coord and its transitive dependents.
bool has_touch_routine(Provider p);

/// touch_X. Refused (std::logic_error) for an entity without a touch routine and for an
/// array entity that was never provided, whose storage the caller cannot have written.
void touch(Provider p);

/// touch_elec_coord: the one touch the programs call.
void touch_elec_coord();

/// The 27 array entities in teardown order.
std::span<ArrayStorage* const> teardown_order();

/// The provider that owns an array entity.
Provider owner_of(const ArrayStorage& array);

/// The teardown: for each array with storage, in teardown order, clear its provider's flag
/// and release the storage. Flags of providers without arrays are left as they are.
void tavo_finalize_4175714921();

}  // namespace tavo
