/*
 * Foresees how much storage a system's arrays would take, from their declared bounds alone, and
 * refuses a system that is too large. The sizes go into a ShapeSizes, each array's bounds are
 * evaluated for it, and count_array adds the results to one StorageNeed. check_system_fits
 * compares that need first with the 32-bit limit and then with the memory reported by the
 * platform, and words a refusal with the text helpers. Counts are kept as double, so even absurd
 * sizes give a comparable number instead of an integer overflow.
 */
#include "system/storage_need.hpp"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>

#include "entities/registry.hpp"
#include "entities/state.hpp"
#include "system/input_error.hpp"
#include "system/packed_triples.hpp"
#include "terms/one_electron_move.hpp"
#include "terms/three_body_scratch.hpp"

namespace tavo {
namespace {

// 2147483647, which a double represents exactly, so the comparisons against it are exact.
constexpr double kLargestCount = std::numeric_limits<std::int32_t>::max();

/// Adds one array at its declared bounds to the need.
void count_array(StorageNeed& need, const char* name, std::size_t element_size, const DeclaredBounds& bounds) {
  double elements = 1;
  for (const DeclaredBound b : bounds.span()) {
    const auto extent = static_cast<double>(b.extent());
    if (extent > need.largest_extent) need.largest_extent = extent;
    // A zero or negative extent makes the array empty. Without the clamp, two negative extents
    // would multiply to a positive count.
    elements *= extent > 0 ? extent : 0;
  }
  need.bytes += elements * static_cast<double>(element_size);
  // The comparison is strict, so among arrays of equal size the first one counted keeps its name.
  if (elements > need.largest_elements) {
    need.largest_elements = elements;
    need.largest_array = name;
  }
}

}  // namespace

// Divides by 1024 at most three times: 1536 becomes "1.5 KiB". Only GiB can still hold a value of
// 1e6 or more, and that switches to three significant digits, which keeps the text short.
std::string bytes_text(double bytes) {
  const char* units[] = {"bytes", "KiB", "MiB", "GiB"};
  int unit = 0;
  while (unit < 3 && bytes >= 1024) {
    bytes /= 1024;
    ++unit;
  }
  char text[64];
  std::snprintf(text, sizeof text, bytes >= 1e6 ? "%.3g %s" : "%.1f %s", bytes, units[unit]);
  return text;
}

std::string sizes_text(const SystemDescription& system) {
  const auto plural = [](std::int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  return plural(system.nelec, "electron", "electrons") + ", " + plural(system.nnuc(), "nucleus", "nuclei") + " of " +
         plural(system.typenuc(), "type", "types") + " and orders " + std::to_string(system.naord) + ", " +
         std::to_string(system.nbord) + ", " + std::to_string(system.ncord) +
         " (electron-nucleus, electron-electron, three-body)";
}

namespace {

// Whole digits below 1e15, so the 32-bit limit reads 2147483647; larger counts take three
// significant digits.
std::string count_text(double count) {
  char text[64];
  std::snprintf(text, sizeof text, count >= 1e15 ? "%.3g" : "%.0f", count);
  return text;
}

/// The arrays of the providers marked in `created` and all scratch arrays, for `system`.
StorageNeed storage_need_of(const SystemDescription& system, const bool (&created)[kProviderCount]) {
  ShapeSizes sizes{system.nelec, system.nnuc(), system.typenuc(), system.naord, system.nbord, system.ncord, 0};
  // The count of three-body coefficients grows as ncord^3, like cord_vect_lkp: counted
  // only for orders whose table can be held at all, so that a huge order answers at once.
  const double lkp_cells = static_cast<double>(sizes.ncord) * static_cast<double>(sizes.ncord) *
                           static_cast<double>(sizes.ncord - 1);
  // An order of 1290 gives 2145024900 cells and is still counted; 1291 gives 2150018490 and leaves
  // dim_cord_vect at 0. Bytes then omits whatever that size would contribute.
  if (lkp_cells <= kLargestCount) sizes.dim_cord_vect = count_three_body_coefficients(system.ncord);
  StorageNeed need;
  Graph names;  // without storage: it tells each array's name and element size
  for (const ProviderInfo& provider : registry())
    if (created[index_of(provider.id)])
      for (const ArrayEntity& array : provider.arrays)
        count_array(need, array.storage(names).name(), array.storage(names).element_size(),
                    array.declared_bounds(sizes));
  // Scratch is counted whichever providers are marked, so a need for few requests still includes
  // all of it.
  for (const auto& scratch_list : {scratch_arrays(), move_scratch_arrays()})
    for (const ScratchArray& scratch : scratch_list)
      count_array(need, scratch.storage(names).name(), scratch.storage(names).element_size(),
                  scratch.declared_bounds(sizes));
  return need;
}

}  // namespace

StorageNeed storage_need(const SystemDescription& system) {
  bool every[kProviderCount];
  std::fill(std::begin(every), std::end(every), true);
  return storage_need_of(system, every);
}

StorageNeed storage_need(const SystemDescription& system, std::span<const Provider> requests) {
  bool created[kProviderCount] = {};
  mark_with_dependencies(requests, created);
  return storage_need_of(system, created);
}

std::optional<double> memory_available() {
  std::FILE* meminfo = std::fopen("/proc/meminfo", "re");
  if (meminfo == nullptr) return std::nullopt;
  std::optional<double> available;
  char line[256];
  while (std::fgets(line, sizeof line, meminfo) != nullptr) {
    unsigned long long kibibytes = 0;
    // Exactly one converted number marks the wanted line; other lines fail at the literal text and
    // are passed over.
    if (std::sscanf(line, "MemAvailable: %llu kB", &kibibytes) == 1) {
      available = static_cast<double>(kibibytes) * 1024.0;
      break;
    }
  }
  std::fclose(meminfo);
  return available;
}

void check_system_fits(const SystemDescription& system, const std::string& file_name, int line) {
  const StorageNeed need = storage_need(system);
  if (need.largest_elements > kLargestCount || need.largest_extent > kLargestCount)
    throw InputError(file_name, line,
                     "a system whose arrays each have at most " + count_text(kLargestCount) + " elements",
                     sizes_text(system) + ", whose largest array would have " + count_text(need.largest_elements) +
                         " elements");
  const std::optional<double> available = memory_available();
  // Where the available memory is unknown this test is skipped, and only the limit on counts
  // applies.
  if (available && need.bytes > *available)
    throw InputError(file_name, line,
                     "a system whose arrays fit in the available memory (" + bytes_text(*available) + ")",
                     sizes_text(system) + ", whose arrays need " + bytes_text(need.bytes));
}

}  // namespace tavo
