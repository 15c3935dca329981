#pragma once
// The scratch arrays of the matrix-product build of the three-body term. They are not
// entities (no flag, no failure lines), but they take storage that grows with the system,
// so their shapes are declared here as the registry declares those of the entities: the
// build shapes them from these bounds and the storage need of a system counts them.

#include <span>

#include "entities/array.hpp"
#include "entities/registry.hpp"

namespace tavo {

/// A scratch array of the matrix-product build: its storage in a graph and its declared bounds.
struct ScratchArray {
  ArrayStorage& (*storage)(Graph& g);
  DeclaredBounds (*declared_bounds)(const ShapeSizes& sizes);
};

/// tmp_c(nelec,nnuc,0:ncord,0:ncord-1), dtmp_c(4,nelec,nnuc,0:ncord,0:ncord-1), cn(nnuc).
std::span<const ScratchArray> scratch_arrays();

/// Gives a scratch array its declared bounds for the current sizes, keeping present
/// storage of the same extents. Returns false when the shape has an empty dimension (the
/// array then has no storage). Not getting storage stops the run (std::bad_alloc).
bool shape_scratch(Graph& g, const ScratchArray& scratch);

}  // namespace tavo
