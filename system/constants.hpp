#pragma once
// The system being evaluated: its sizes, the type of each nucleus and the rescaling
// exponent. The defaults are the fixed system (ten electrons, five of them spin-up, around
// two nuclei of one type, expansions of order 5, kappa 0.6); a system description
// (system/system_description.hpp) or code configures another one in an entity graph
// before its first request. The size builds, bld_typenuc and bld_kappa assign the
// graph's configured values; nothing changes them during a run.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tavo {

struct SystemDescription {
  std::int32_t nelec = 10;    ///< electrons
  std::int32_t nelec_up = 5;  ///< spin-up electrons: electrons 1..nelec_up
  /// The type (1..typenuc) of each nucleus in the order of "geometry.txt"; nnuc is its
  /// length. A type that no nucleus has is allowed: its coefficients are read and unused.
  std::vector<std::int32_t> nucleus_types{1, 1};
  std::int32_t naord = 5;  ///< order of the electron-nucleus polynomial
  std::int32_t nbord = 5;  ///< order of the electron-electron polynomial
  std::int32_t ncord = 5;  ///< order of the three-body polynomial; below 2 the term is 0
  double kappa = 0.6;      ///< the rescaling exponent
  /// The name of each nucleus type (its chemical element), type 1's first: empty when the
  /// types are not named, else typenuc names. The evaluation does not use them; they say
  /// which nuclei a description's coefficients belong to.
  std::vector<std::string> elements{};

  /// Number of nuclei.
  std::int32_t nnuc() const { return static_cast<std::int32_t>(nucleus_types.size()); }
  /// Number of nucleus types: the largest type of a nucleus (0 without nuclei).
  std::int32_t typenuc() const {
    return nucleus_types.empty() ? 0 : *std::max_element(nucleus_types.begin(), nucleus_types.end());
  }
  /// The same nucleus count with every nucleus of type 1, as the fixed system has them.
  void set_nuclei_of_one_type(std::int32_t nnuc) { nucleus_types.assign(static_cast<std::size_t>(nnuc), 1); }

  friend bool operator==(const SystemDescription&, const SystemDescription&) = default;
};

}  // namespace tavo
