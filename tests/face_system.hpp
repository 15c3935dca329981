#pragma once
// A generated system (tests/generated_system.hpp) as the C++ face takes it: a
// jastrow::System made in code and the electron positions.

#include <vector>

#include "jastrow/jastrow.hpp"
#include "library/system_data.hpp"
#include "tests/generated_system.hpp"

namespace generated_testing {

/// A system of the generated table as the face takes it, with its positions.
struct FaceSystem {
  jastrow::System system;
  std::vector<double> positions;
};

/// The coefficients of a configuration in the order of "jast_coeffs.txt".
inline std::vector<double> coefficients_of(const Configuration& c) {
  std::vector<double> coefficients;
  for (const auto& set : c.en) coefficients.insert(coefficients.end(), set.begin(), set.end());
  coefficients.insert(coefficients.end(), c.ee.begin(), c.ee.end());
  for (const auto& set : c.een) coefficients.insert(coefficients.end(), set.begin(), set.end());
  return coefficients;
}

inline FaceSystem face_system(const GeneratedSystem& generated) {
  const Configuration c = generate(generated);
  std::vector<double> nuclear, positions;
  for (const auto& p : c.nuclei) nuclear.insert(nuclear.end(), p.begin(), p.end());
  for (const auto& p : c.electrons) positions.insert(positions.end(), p.begin(), p.end());
  return {jastrow::System(jastrow::detail::face_description(generated.description), nuclear, coefficients_of(c)), positions};
}

}  // namespace generated_testing
