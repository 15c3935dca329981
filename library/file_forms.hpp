#pragma once
// The two forms of a coefficient file, told apart by the file's name: a name ending in
// ".toml" is a system description (the whole Jastrow factor, as to_toml writes it), any
// other name the form of "jast_coeffs.txt" (the coefficients alone).

#include <string>
#include <string_view>

namespace jastrow::detail {

inline bool names_description(const std::string& path) {
  constexpr std::string_view kSuffix = ".toml";
  return path.size() >= kSuffix.size() && path.compare(path.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

}  // namespace jastrow::detail
