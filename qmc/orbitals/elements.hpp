#pragma once
// The chemical elements by atomic number: the symbols a quantum-chemistry program writes.

#include <cstdint>
#include <string>
#include <string_view>

namespace qmc {

/// The largest atomic number with a symbol (oganesson).
inline constexpr std::int32_t kLastElement = 118;

/// The symbol of element z, capitalised as usual ("O", "Cl"); z in 1..kLastElement.
std::string_view element_symbol(std::int32_t z);

/// The atomic number of a symbol in any case ("cl", "CL", "Cl"), or 0 if it names no element.
std::int32_t atomic_number(std::string_view symbol);

}  // namespace qmc
