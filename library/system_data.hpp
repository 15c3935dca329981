#pragma once
// What a jastrow::System holds, and its description in the core's terms.

#include <vector>

#include "jastrow/system.hpp"
#include "system/constants.hpp"

namespace jastrow {

struct System::Data {
  Description description;
  std::vector<double> nuclear_positions;
  std::vector<double> coefficients;
};

namespace detail {
tavo::SystemDescription core_description(const Description& description);
Description face_description(const tavo::SystemDescription& system);
}  // namespace detail

}  // namespace jastrow
