#pragma once
// A system of the generated table (tests/generated_system.hpp) as the C++ face takes it:
// a jastrow::System with its nuclear positions and coefficients, and the electron positions.

#include <vector>

#include "jastrow/jastrow.hpp"
#include "tests/generated_system.hpp"

namespace testing_support {

/// A system of the generated table as the face takes it, with its positions.
struct FaceSystem {
  jastrow::System system;
  std::vector<double> positions;
};

inline FaceSystem face_system(const generated_testing::GeneratedSystem& generated) {
  const generated_testing::Configuration c = generated_testing::generate(generated);
  const tavo::SystemDescription& d = generated.description;
  jastrow::Description description;
  description.electrons = d.nelec;
  description.spin_up = d.nelec_up;
  description.nucleus_types = d.nucleus_types;
  description.kappa = d.kappa;
  description.electron_nucleus_order = d.naord;
  description.electron_electron_order = d.nbord;
  description.three_body_order = d.ncord;
  std::vector<double> nuclear, coefficients, positions;
  for (const auto& p : c.nuclei) nuclear.insert(nuclear.end(), p.begin(), p.end());
  for (const auto& set : c.en) coefficients.insert(coefficients.end(), set.begin(), set.end());
  coefficients.insert(coefficients.end(), c.ee.begin(), c.ee.end());
  for (const auto& set : c.een) coefficients.insert(coefficients.end(), set.begin(), set.end());
  for (const auto& p : c.electrons) positions.insert(positions.end(), p.begin(), p.end());
  return {jastrow::System(description, nuclear, coefficients), positions};
}

}  // namespace testing_support
