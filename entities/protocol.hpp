#pragma once
// The provider protocol: flags, requests and providers, on one entity graph.
//
// provide(g, X) runs these steps, in this order, every time it is entered:
//   1. Dependencies: for each dependency D in registry order, if D is not built, provide(g, D).
//   2. Storage: for each array entity of X, in registry order, compare the present extents
//      with the declared ones (tavo_dimensions_ok); keep storage of an unchanged shape with
//      its contents and address; release and re-create it on a changed shape; create it
//      when absent and every wanted extent is positive. A failed request writes its two
//      failure lines and stops the run (StorageFailure).
//   3. Build: if X is still not built, run bld_X and set the flag.

#include "entities/registry.hpp"
#include "entities/state.hpp"

namespace tavo {

/// The flag X_is_built of a provider.
inline bool is_built(const Graph& g, Provider p) { return g.flags[index_of(p)]; }

/// Runs the steps of the protocol for p.
void provide(Graph& g, Provider p);

/// A request: provide(g, p) if p is not built, else nothing (one flag test).
inline void request(Graph& g, Provider p) {
  if (!is_built(g, p)) provide(g, p);
}

/// Releases the storage of an array entity of g; returns the status of the release
/// (0 = success; a storage fault of g makes it fail). The storage is gone afterwards
/// whatever the status.
int release_storage(Graph& g, ArrayStorage& storage);

}  // namespace tavo
