#pragma once
// The parts of a system description that hold the whole Jastrow factor: the nuclei
// ([[nucleus]], each with its type and position) and the coefficients ([coefficients], by
// term and nucleus type). Each count is checked where it is written, against the sizes the
// description sets, and a problem is noted at its line.

#include <optional>
#include <vector>

#include "system/constants.hpp"
#include "system/description_reading.hpp"

namespace tavo {

/// A nucleus type as the description writes it, for the check of the types against the
/// coefficients.
struct DescribedType {
  std::int32_t type;
  const toml::node* node;  ///< where it is written
};

/// The keys of the top level of a description, as a message lists them.
inline constexpr const char* kDescriptionKeys =
    "electrons, spin_up, nucleus_types, kappa, elements, [orders], [[nucleus]], [coefficients]";

/// Reads [[nucleus]]: the types into system.nucleus_types (when all are valid) and `types`;
/// returns x, y, z of each nucleus in turn, or nothing after a problem.
std::optional<std::vector<double>> read_nuclei(DescriptionReading& reading, const toml::node& node,
                                               SystemDescription& system, std::vector<DescribedType>& types);

/// Reads [coefficients] for the sizes of `system`: all coefficients in the order of
/// "jast_coeffs.txt", or nothing after a problem. `types` are the nucleus types the
/// description writes (empty when it writes none), checked against the types that have
/// coefficients.
std::optional<std::vector<double>> read_coefficients(DescriptionReading& reading, const toml::node& node,
                                                     const SystemDescription& system,
                                                     const std::vector<DescribedType>& types);

}  // namespace tavo
