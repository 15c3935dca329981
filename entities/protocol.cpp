#include "entities/protocol.hpp"

#include <string>

#include "entities/records.hpp"
#include "entities/run_errors.hpp"
#include "entities/trace.hpp"

namespace tavo {
namespace detail {
bool flags[kProviderCount] = {};
}

namespace {

/// Writes the two failure lines of a storage request: "<provider>: <what> failed: <entity>"
/// and " size: <declared bounds>".
void write_storage_failure(const ProviderInfo& provider, const ArrayEntity& array, std::string_view what) {
  std::string first(provider.tavo_here);
  first += ": ";
  first += what;
  first += " failed: ";
  first += array.storage->name();
  write_text(first);
  write_text(std::string("size: ") + array.size_text);
  output().flush();
}

bool all_positive(const StorageBounds& wanted) {
  for (Bound b : wanted.span())
    if (b.extent() <= 0) return false;
  return true;
}

void request_storage(const ProviderInfo& provider, const ArrayEntity& array, const StorageBounds& wanted) {
  const int tavo_err = array.storage->allocate(wanted.span());
  if (tavo_err != 0) {
    write_storage_failure(provider, array, "Allocation");
    throw StorageFailure(std::string(provider.tavo_here) + ": storage for " + array.storage->name() +
                         " could not be obtained");
  }
}

void prepare_storage(const ProviderInfo& provider, const ArrayEntity& array) {
  const StorageBounds wanted = storage_bounds(array.declared_bounds(current_shape_sizes()));
  ArrayStorage& storage = *array.storage;
  if (storage.has_storage()) {
    const bool tavo_dimensions_ok = storage.extents_equal(wanted.span());
    if (tavo_dimensions_ok) return;
    // A failed release is reported; the old storage is dropped all the same.
    const int tavo_err = storage.release();
    if (tavo_err != 0) write_storage_failure(provider, array, "Deallocation");
  }
  if (all_positive(wanted)) request_storage(provider, array, wanted);
}

}  // namespace

void provide(Provider p) {
  const ProviderInfo& provider = info(p);
  for (Provider dependency : provider.dependencies) request(dependency);
  for (const ArrayEntity& array : provider.arrays) prepare_storage(provider, array);
  if (is_built(p)) return;
  trace_build(provider.name);
  provider.build();
  detail::flags[index_of(p)] = true;
}

void build_unavailable(const char* entity) {
  throw BuildUnavailable(std::string("the build of ") + entity + " is not part of this system yet");
}

}  // namespace tavo
