#pragma once
// Position entities, elec_coord(nelec,3) and nuc_coord(nnuc,3), and the form in which
// positions are given in memory: x, y, z of each particle in turn.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "entities/array.hpp"
#include "system/free_format_reader.hpp"

namespace tavo {

/// Writes 3 n values, x, y, z of each particle in turn, into the rows of a (n,3) table.
inline void write_positions(Array<double, 2>& table, std::span<const double> xyz) {
  const auto n = static_cast<std::int32_t>(table.size() / 3);  // 0 without storage
  for (std::int32_t i = 1; i <= n; ++i)
    for (std::int32_t k = 1; k <= 3; ++k) table(i, k) = xyz[3 * static_cast<std::size_t>(i - 1) + (k - 1)];
}

/// One read of x, y, z per particle, in order, into the rows of a (n,3) table: one
/// particle per line of the file, each named ("electron", 4) in messages, the whole set by
/// the plural ("electrons") when the file is held to its counts and holds more.
inline void read_positions(FreeFormatReader& file, std::string_view particle, std::string_view particles,
                           Array<double, 2>& table) {
  const auto n = static_cast<std::int32_t>(table.size() / 3);  // 0 without storage
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::array<double, 3> xyz = read_position(file, particle, i);
    for (std::int32_t k = 1; k <= 3; ++k) table(i, k) = xyz[static_cast<std::size_t>(k - 1)];
  }
  file.finish([&] {
    return std::string(particle) + " " + std::to_string(n) + " (the system has " + std::to_string(n) + " " +
           std::string(n == 1 ? particle : particles) + ")";
  });
}

/// The rows of a (n,3) table as 3 n values, x, y, z of each particle in turn.
inline std::vector<double> positions_of(const Array<double, 2>& table) {
  const auto n = static_cast<std::int32_t>(table.size() / 3);  // 0 without storage
  std::vector<double> xyz;
  xyz.reserve(3 * static_cast<std::size_t>(n));
  for (std::int32_t i = 1; i <= n; ++i)
    for (std::int32_t k = 1; k <= 3; ++k) xyz.push_back(table(i, k));
  return xyz;
}

}  // namespace tavo
