#pragma once
// The provider protocol: flags, requests and providers.
//
// provide(X) runs these steps, in this order, every time it is entered:
//   1. Dependencies: for each dependency D in registry order, if D is not built, provide(D).
//   2. Storage: for each array entity of X, in registry order, compare the present extents
//      with the declared ones (tavo_dimensions_ok); keep storage of an unchanged shape with
//      its contents and address; release and re-create it on a changed shape; create it
//      when absent and every wanted extent is positive. A failed request writes its two
//      failure lines and stops the run (StorageFailure).
//   3. Build: if X is still not built, run bld_X and set the flag.

#include "entities/registry.hpp"

namespace tavo {

/// The flag X_is_built of a provider.
bool is_built(Provider p);

/// A request: provide(p) if p is not built, else nothing (one flag test).
inline void request(Provider p);

/// Runs the steps of the protocol for p.
void provide(Provider p);

namespace detail {
/// The 38 flags, by provider index. Written only by provide, the touches and the teardown.
extern bool flags[kProviderCount];
}  // namespace detail

inline bool is_built(Provider p) { return detail::flags[index_of(p)]; }
inline void request(Provider p) {
  if (!is_built(p)) provide(p);
}

/// The stand-in build of a provider whose computation is not part of the system yet: it
/// refuses to run, so that no request can take an unbuilt value for a built one.
[[noreturn]] void build_unavailable(const char* entity);

}  // namespace tavo
