#pragma once
// The writer of a whole system description: the form read_described_system reads, with
// every real written in its shortest form that reads back as the same double.

#include <span>
#include <string>

#include "system/constants.hpp"

namespace tavo {

/// The description of `system` with its nuclei (x, y, z of each in turn) and its
/// coefficients (in the order of "jast_coeffs.txt"), as TOML text.
std::string described_system_text(const SystemDescription& system, std::span<const double> nuclear_positions,
                                   std::span<const double> coefficients);

}  // namespace tavo
