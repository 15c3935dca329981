#pragma once
// The entity core.
//
// Every quantity of the computation is an entity: a named, process-wide value that is
// built on first request from the entities it depends on and kept while it stays valid.
// Writes happen only between requests; a touch marks the touched entity valid and exactly
// its transitive dependents invalid; nothing is ever recomputed eagerly.
//
// Glossary
//   entity     a process-wide scalar or array (entities/state.hpp), owned by one module.
//   provider   brings one entity group to the valid state; named provide_X after the
//              group's first entity X. There are 38.
//   build      bld_X: computes the group's values from its dependencies, in place.
//   request    the only way code obtains an entity: run the provider if the flag is false.
//   flag       X_is_built: true while the group holds values computed from the current
//              values of its dependencies (or, right after touch_X, the caller's values).
//   dependency an entity a provider requests, in a fixed order, before it builds.
//   dependent  an entity that depends on another, directly or through other entities.
//   touch      touch_X: after the caller wrote new values into X, clear the flags of all
//              of X's dependents and set X's own.
//   storage    the memory of an array entity: absent, or present with its current extents.
//   teardown   tavo_finalize_4175714921: releases all storage at the end of a run.
//
// The registry below is the one source of truth for the dependency graph: each provider's
// dependencies in provision order. The touch lists are derived from it (entities/touches.hpp).

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "entities/array.hpp"

namespace tavo {

struct Graph;

// The 38 providers in registry order. One list; the enum and the names follow from it.
#define TAVO_PROVIDERS(X)                                                                                  \
  X(nelec) X(nelec_up) X(nnuc) X(naord) X(nbord) X(ncord) X(elec_coord) X(elec_dist) X(typenuc)           \
  X(nuc_coord) X(elnuc_dist) X(dim_cord_vect) X(aord_vect) X(cord_vect_lkp) X(elec_dist_deriv_e)          \
  X(elnuc_dist_deriv_e) X(kappa) X(kappa_inv) X(rescale_ee) X(rescale_ee_deriv_e) X(rescale_en)           \
  X(rescale_en_deriv_e) X(rescale_een_e_ij) X(rescale_een_e) X(rescale_een_n) X(rescale_een_n_deriv_e)    \
  X(rescale_een_e_deriv_e) X(rescale_een_e_deriv_e_t) X(asymp_jasb) X(factor_ee) X(factor_ee_deriv_e)     \
  X(factor_en) X(factor_en_deriv_e) X(factor_een) X(factor_een_deriv_e) X(factor_een_deriv_e_ref)         \
  X(factor_een_blas) X(jastrow_full)

/// A provider, named after the first entity it provides (its flag is `<name>_is_built`).
enum class Provider : std::uint8_t {
#define TAVO_PROVIDER_ENUMERATOR(name) name,
  TAVO_PROVIDERS(TAVO_PROVIDER_ENUMERATOR)
#undef TAVO_PROVIDER_ENUMERATOR
};

inline constexpr int kProviderCount = 0
#define TAVO_PROVIDER_COUNT(name) +1
    TAVO_PROVIDERS(TAVO_PROVIDER_COUNT)
#undef TAVO_PROVIDER_COUNT
    ;
static_assert(kProviderCount == 38);

constexpr int index_of(Provider p) { return static_cast<int>(p); }

/// The entity names of the providers, in registry order.
inline constexpr std::string_view kProviderNames[] = {
#define TAVO_PROVIDER_NAME(name) #name,
    TAVO_PROVIDERS(TAVO_PROVIDER_NAME)
#undef TAVO_PROVIDER_NAME
};

/// The modules that own the entities.
enum class Module : std::uint8_t { electrons, nuclei, orders, rescale, el_nuc_el, el_nuc_el_blas, jastrow_provider };

/// The values of the size entities that the declared bounds are written in. 64-bit, so
/// that shapes can be evaluated, and refused, for sizes whose extents or element counts
/// would not fit the 32-bit entities (system/storage_need.hpp).
struct ShapeSizes {
  std::int64_t nelec = 0;
  std::int64_t nnuc = 0;
  std::int64_t typenuc = 0;
  std::int64_t naord = 0;
  std::int64_t nbord = 0;
  std::int64_t ncord = 0;
  std::int64_t dim_cord_vect = 0;
};

/// The current values of the size entities of a graph (each meaningful once its provider
/// has run, which the registry's dependencies ensure before any storage is prepared).
ShapeSizes current_shape_sizes(const Graph& graph);

/// One declared dimension, lower:upper, evaluated in 64 bits.
struct DeclaredBound {
  std::int64_t lower = 1;
  std::int64_t upper = 0;
  constexpr std::int64_t extent() const { return upper - lower + 1; }
};

/// The declared bounds of an array entity, evaluated with given sizes.
struct DeclaredBounds {
  int rank = 0;
  std::array<DeclaredBound, ArrayStorage::kMaxRank> bounds{};
  std::span<const DeclaredBound> span() const { return {bounds.data(), static_cast<std::size_t>(rank)}; }
};

/// Declared bounds from a list of dimensions.
inline DeclaredBounds declared_bounds(std::initializer_list<DeclaredBound> dimensions) {
  DeclaredBounds declared;
  for (DeclaredBound b : dimensions) declared.bounds[declared.rank++] = b;
  return declared;
}

/// Declared bounds as array storage takes them. The sizes of a run fit the 32-bit
/// entities (a system is refused before anything is built when they would not,
/// system/storage_need.hpp), so every bound does too.
struct StorageBounds {
  int rank = 0;
  std::array<Bound, ArrayStorage::kMaxRank> bounds{};
  std::span<const Bound> span() const { return {bounds.data(), static_cast<std::size_t>(rank)}; }
};
inline StorageBounds storage_bounds(const DeclaredBounds& declared) {
  StorageBounds wanted;
  wanted.rank = declared.rank;
  for (int d = 0; d < declared.rank; ++d)
    wanted.bounds[d] = {static_cast<std::int32_t>(declared.bounds[d].lower),
                        static_cast<std::int32_t>(declared.bounds[d].upper)};
  return wanted;
}

/// An array entity as the protocol sees it.
struct ArrayEntity {
  /// The entity's storage in a graph.
  ArrayStorage& (*storage)(Graph& graph);
  /// The declared bounds as the failure messages quote them, e.g. "(nelec,nelec,0:ncord)".
  const char* size_text;
  /// The declared bounds with the given values of the size entities.
  DeclaredBounds (*declared_bounds)(const ShapeSizes& sizes);
};

/// One row of the registry.
struct ProviderInfo {
  Provider id;
  /// The entity name the provider is named after, e.g. "elec_coord".
  std::string_view name;
  /// The provider's routine name, `tavo_here` of its messages, e.g. "provide_elec_coord".
  std::string_view tavo_here;
  Module module;
  /// Dependencies in provision order.
  std::vector<Provider> dependencies;
  /// Array entities of the provider, in the order their storage is prepared.
  std::vector<ArrayEntity> arrays;
  /// The build routine, bld_<name>.
  void (Graph::*build)();
};

/// The registry: 38 rows, in registry order (row i is Provider(i)).
const std::vector<ProviderInfo>& registry();
inline const ProviderInfo& info(Provider p) { return registry()[index_of(p)]; }

/// Marks each of `requests` and everything it depends on, directly or not: what requests
/// of them can build.
void mark_with_dependencies(std::span<const Provider> requests, bool (&marked)[kProviderCount]);

}  // namespace tavo
