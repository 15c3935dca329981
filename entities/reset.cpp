/*
 * Walks the registry and both scratch lists to release storage, then clears the move state,
 * scalars, system and run settings. Flags go with the values, so the next request builds afresh.
 */
#include "entities/reset.hpp"

#include "entities/registry.hpp"
#include "terms/one_electron_move.hpp"
#include "terms/three_body_scratch.hpp"

void tavo::reset_core(Graph& g) {
  for (bool& flag : g.flags) flag = false;
  // Releases directly, not through release_storage, so a storage fault plays no part.
  for (const ProviderInfo& provider : registry())
    for (const ArrayEntity& array : provider.arrays)
      if (array.storage(g).has_storage()) array.storage(g).release();
  for (const ScratchArray& scratch : scratch_arrays())
    if (scratch.storage(g).has_storage()) scratch.storage(g).release();
  for (const ScratchArray& scratch : move_scratch_arrays())
    if (scratch.storage(g).has_storage()) scratch.storage(g).release();
  drop_move(g);
  g.move_scratch_sizes = {};
  g.nelec = 0;
  g.nelec_up = 0;
  g.factor_ee = 0;
  g.nnuc = 0;
  g.typenuc = 0;
  g.factor_en = 0;
  g.naord = 0;
  g.nbord = 0;
  g.ncord = 0;
  g.dim_cord_vect = 0;
  g.kappa = 0;
  g.kappa_inv = 0;
  g.factor_een = 0;
  g.factor_een_blas = 0;
  g.jastrow_full = 0;
  g.system = SystemDescription{};
  g.storage_faults = {};
  // Just the pointers are cleared; the trace and sink objects are not deleted.
  g.trace = nullptr;
  g.records = nullptr;
}
