#include "entities/reset.hpp"

#include "entities/protocol.hpp"
#include "entities/records.hpp"
#include "entities/state.hpp"
#include "entities/trace.hpp"
#include "system/constants.hpp"

void tavo::reset_core() {
  for (bool& flag : detail::flags) flag = false;
  for (const ProviderInfo& provider : registry())
    for (const ArrayEntity& array : provider.arrays)
      if (array.storage->has_storage()) array.storage->release();
  zero_scalar_entities();
  configured_system() = SystemDescription{};
  storage_faults() = {};
  set_trace(nullptr);
}
