#pragma once
// The three groups of Jastrow coefficients as messages name them, in the order of
// "jast_coeffs.txt": shared by the reader of that file and the reader of a description
// that holds the coefficients, so that both name a coefficient in the same words.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavo {

/// One group of coefficients.
struct CoefficientGroup {
  const char* name;       ///< "electron-nucleus": the group in messages
  const char* key;        ///< "electron_nucleus": its key in [orders] and in [coefficients]
  bool one_set_per_type;  ///< one set of coefficients per nucleus type (else one for all pairs)
};

inline constexpr CoefficientGroup kElectronNucleusGroup{"electron-nucleus", "electron_nucleus", true};
inline constexpr CoefficientGroup kElectronElectronGroup{"electron-electron", "electron_electron", false};
inline constexpr CoefficientGroup kThreeBodyGroup{"three-body", "three_body", true};

/// Coefficient `index` (0-based, over all types of the group in turn) of a group of
/// `per_type` coefficients per set: "three-body coefficient 4 of 23", with " of nucleus
/// type 2" when the group has a set per type and there is more than one type.
inline std::string coefficient_name(const CoefficientGroup& group, std::int32_t per_type, std::int32_t typenuc,
                                    std::size_t index) {
  const auto count = static_cast<std::size_t>(per_type);
  std::string name =
      std::string(group.name) + " coefficient " + std::to_string(index % count + 1) + " of " + std::to_string(count);
  if (group.one_set_per_type && typenuc > 1) name += " of nucleus type " + std::to_string(index / count + 1);
  return name;
}

/// A whole group as one read takes it: "the electron-nucleus coefficients (6 per type, 2
/// types)", "the electron-electron coefficients (6)".
inline std::string coefficient_group_name(const CoefficientGroup& group, std::int32_t per_type, std::int32_t typenuc) {
  std::string name = std::string("the ") + group.name + " coefficients (" + std::to_string(per_type);
  if (group.one_set_per_type)
    name += " per type, " + std::to_string(typenuc) + (typenuc == 1 ? " type" : " types");
  return name + ")";
}

}  // namespace tavo
