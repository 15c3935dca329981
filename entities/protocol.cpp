/*
 * Takes a provider from its registry row to built values on one graph. provide recurses through
 * request, so unbuilt dependencies are built depth first and the size entities are current when
 * prepare_storage evaluates the bounds. A storage failure leaves by exception, before the build
 * and before the flag is set.
 */
#include "entities/protocol.hpp"

#include <string>

#include "entities/records.hpp"
#include "entities/run_errors.hpp"
#include "entities/trace.hpp"

namespace tavo {
namespace {

/// Writes the two failure lines of a storage request: "<provider>: <what> failed: <entity>"
/// and " size: <declared bounds>".
void write_storage_failure(Graph& g, const ProviderInfo& provider, const ArrayEntity& array, std::string_view what) {
  // Without a record sink the two lines are dropped; a failed allocation still throws.
  if (g.records == nullptr) return;
  std::string first(provider.tavo_here);
  first += ": ";
  first += what;
  first += " failed: ";
  first += array.storage(g).name();
  write_text(*g.records, first);
  write_text(*g.records, std::string("size: ") + array.size_text);
  g.records->flush();
}

bool all_positive(const StorageBounds& wanted) {
  // One dimension without elements is enough to refuse: 2:ncord with ncord = 1 is 2:1, extent 0.
  for (Bound b : wanted.span())
    if (b.extent() <= 0) return false;
  return true;
}

void request_storage(Graph& g, const ProviderInfo& provider, const ArrayEntity& array, const StorageBounds& wanted) {
  ArrayStorage& storage = array.storage(g);
  // A fault set for this entity replaces the allocate call with status 1, which then takes the
  // same path as a real failure.
  const int tavo_err = g.storage_faults.fail_allocation_of == storage.name() ? 1 : storage.allocate(wanted.span());
  if (tavo_err != 0) {
    write_storage_failure(g, provider, array, "Allocation");
    throw StorageFailure(std::string(provider.tavo_here) + ": storage for " + storage.name() +
                         " could not be obtained");
  }
}

void prepare_storage(Graph& g, const ProviderInfo& provider, const ArrayEntity& array) {
  const StorageBounds wanted = storage_bounds(array.declared_bounds(current_shape_sizes(g)));
  ArrayStorage& storage = array.storage(g);
  if (storage.has_storage()) {
    const bool tavo_dimensions_ok = storage.extents_equal(wanted.span());
    if (tavo_dimensions_ok) return;
    // A failed release is reported; the old storage is dropped all the same.
    const int tavo_err = release_storage(g, storage);
    if (tavo_err != 0) write_storage_failure(g, provider, array, "Deallocation");
  }
  // An array with an empty dimension is left without storage and this is no error; the build still
  // runs.
  if (all_positive(wanted)) request_storage(g, provider, array, wanted);
}

}  // namespace

int release_storage(Graph& g, ArrayStorage& storage) {
  const int status = g.storage_faults.fail_release_of == storage.name() ? 1 : 0;
  storage.release();
  return status;
}

void provide(Graph& g, Provider p) {
  const ProviderInfo& provider = info(p);
  for (Provider dependency : provider.dependencies) request(g, dependency);
  for (const ArrayEntity& array : provider.arrays) prepare_storage(g, provider, array);
  // Tested after the storage step, so a direct call on a built provider still checks its arrays.
  if (is_built(g, p)) return;
  // Noted after the dependencies and before the build, so the trace lists providers in dependency
  // order.
  if (g.trace != nullptr) g.trace->builds.emplace_back(provider.name);
  (g.*provider.build)();
  // Set after the build returns; a build that throws leaves the provider unbuilt.
  g.flags[index_of(p)] = true;
}

}  // namespace tavo
