#pragma once
// The constants of the system: its sizes, its nucleus types and the rescaling exponent.
// The size builds assign the configured sizes, which are the system's own unless a test
// configures others before the first request; the programs never change them.

#include <array>
#include <cstdint>

namespace tavo {

/// The six size entities.
struct SystemSizes {
  std::int32_t nelec = 10;    ///< electrons
  std::int32_t nelec_up = 5;  ///< spin-up electrons (1..nelec_up)
  std::int32_t nnuc = 2;      ///< nuclei
  std::int32_t naord = 5;     ///< order of the electron-nucleus polynomial
  std::int32_t nbord = 5;     ///< order of the electron-electron polynomial
  std::int32_t ncord = 5;     ///< order of the three-body polynomial
};

/// The system's sizes.
inline constexpr SystemSizes kSystemSizes{};

/// Number of nucleus types, and the type of each nucleus (a homonuclear dimer).
inline constexpr std::int32_t kNucleusTypeCount = 1;
inline constexpr std::array<std::int32_t, 2> kNucleusTypes{1, 1};

/// The rescaling exponent kappa.
inline constexpr double kKappa = 0.6;

/// The sizes the size builds assign: kSystemSizes, unless a test set others before the
/// first request (reset_core restores kSystemSizes).
SystemSizes& configured_sizes();

}  // namespace tavo
