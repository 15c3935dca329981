#pragma once
// The storage a system's evaluation needs, foreseen from its sizes before anything is
// built: every array entity of the registry and the scratch of the matrix-product build,
// at their declared bounds. A system whose arrays would not fit the 32-bit extents and
// element counts of the entities, or not fit in the memory available, is refused with one
// input error rather than failing in a provider half-way through a run.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "entities/registry.hpp"

#include "system/constants.hpp"

namespace tavo {

struct StorageNeed {
  double bytes = 0;             ///< all arrays together
  std::string largest_array;    ///< the array with the most elements
  double largest_elements = 0;  ///< its element count
  double largest_extent = 0;    ///< the largest extent of any array
};

/// The arrays' storage for `system`, counted in doubles (no product can overflow).
StorageNeed storage_need(const SystemDescription& system);

/// The storage that requests of `requests` can create for `system`: the arrays of those
/// providers and of their dependencies, direct or not, with all scratch arrays.
StorageNeed storage_need(const SystemDescription& system, std::span<const Provider> requests);

/// A count of bytes as a message gives it: KiB, MiB or GiB with one decimal.
std::string bytes_text(double bytes);

/// The sizes of `system` in the terms of its description: "9000 electrons, 2 nuclei of 1
/// type and orders 5, 5, 5 (electron-nucleus, electron-electron, three-body)".
std::string sizes_text(const SystemDescription& system);

/// MemAvailable of /proc/meminfo, in bytes; nothing where the system does not tell.
std::optional<double> memory_available();

/// Throws InputError(file_name, line, ...) when the arrays of `system` would have an
/// extent or an element count beyond the 32-bit entities, or need more storage than
/// memory_available() reports.
void check_system_fits(const SystemDescription& system, const std::string& file_name, int line);

}  // namespace tavo
