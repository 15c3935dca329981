/*
 * Translates a molecule into the inputs of the Jastrow library: a description, a coefficient
 * vector and flat nuclear positions. The functions share one convention, the numbering of elements
 * by first appearance, which decides both the nucleus types and where each type's coefficients
 * lie. A description must therefore be used with the molecule it was built from.
 */
#include "qmc/wavefunction/jastrow_factor.hpp"

#include <algorithm>
#include <utility>

namespace qmc {

std::vector<std::string> element_types(const Molecule& molecule) {
  std::vector<std::string> elements;
  for (const Nucleus& nucleus : molecule.nuclei)
    if (std::find(elements.begin(), elements.end(), nucleus.element) == elements.end())
      elements.push_back(nucleus.element);
  return elements;
}

jastrow::Description jastrow_description(const Molecule& molecule, const JastrowShape& shape) {
  const std::vector<std::string> elements = element_types(molecule);
  jastrow::Description d;
  d.electrons = molecule.up->count() + molecule.down->count();
  d.spin_up = molecule.up->count();
  d.nucleus_types.clear();
  // Types count from 1: nuclei O, H, H give 1, 2, 2.
  for (const Nucleus& nucleus : molecule.nuclei)
    d.nucleus_types.push_back(
        static_cast<std::int32_t>(std::find(elements.begin(), elements.end(), nucleus.element) - elements.begin()) + 1);
  d.kappa = shape.kappa;
  d.electron_nucleus_order = shape.electron_nucleus_order;
  d.electron_electron_order = shape.electron_electron_order;
  d.three_body_order = shape.three_body_order;
  d.elements = elements;
  return d;
}

std::vector<CuspCoefficient> cusp_coefficients(const Molecule& molecule, const jastrow::Description& description) {
  const std::vector<std::string> elements = element_types(molecule);
  // Each type owns a run of order + 1 coefficients, and the electron-electron ones start after the
  // last run. With order 5 and two elements the cusps sit at indices 0, 6 and 12.
  const auto per_type = static_cast<std::size_t>(description.electron_nucleus_order + 1);
  std::vector<CuspCoefficient> cusps;
  for (std::size_t t = 0; t < elements.size(); ++t) {
    // The search cannot fail, since the elements were collected from these same nuclei. The first
    // nucleus of an element supplies the charge for its whole type.
    const auto nucleus = std::find_if(molecule.nuclei.begin(), molecule.nuclei.end(),
                                      [&](const Nucleus& n) { return n.element == elements[t]; });
    cusps.push_back({t * per_type, molecule.nuclear_cusps ? 0.0 : -static_cast<double>(nucleus->charge),
                     "electron-nucleus coefficient 1 of nucleus type " + std::to_string(t + 1) + " (" + elements[t] + ")"});
  }
  // This entry must stay last: cusp_only_coefficients takes the final cusp as b_1 and treats those
  // before it as the a_1 of the types.
  cusps.push_back({elements.size() * per_type, 0.5, "electron-electron coefficient 1"});
  return cusps;
}

// For O and H at order 5 without nuclear cusps in the orbitals, a_1 = -8 at index 0 gives a_2 =
// 256 at 1, and a_1 = -1 at 6 gives a_2 = 32 at 7; b_1 = 0.5 goes to 12 and b_2 = 3 to 13. Where
// a_1 is 0, a_2 stays 0 too.
std::vector<double> cusp_only_coefficients(const Molecule& molecule, const jastrow::Description& description) {
  std::vector<double> coefficients(static_cast<std::size_t>(jastrow::parameter_count(description)), 0.0);
  const std::vector<CuspCoefficient> cusps = cusp_coefficients(molecule, description);
  for (const CuspCoefficient& cusp : cusps) coefficients[cusp.index] = cusp.value;
  // Each type's a_2 follows its a_1 (the cusps before the last are the types' a_1).
  for (std::size_t t = 0; t + 1 < cusps.size(); ++t)
    if (cusps[t].value < 0) coefficients[cusps[t].index + 1] = -kStartNuclearDenominatorPerCharge * cusps[t].value;
  // The electron-electron coefficients follow the electron-nucleus ones: b_1 is the last
  // cusp coefficient, b_2 the next.
  coefficients[cusps.back().index + 1] = kStartElectronElectronDenominator;
  return coefficients;
}

jastrow::System jastrow_system(const Molecule& molecule, const jastrow::Description& description,
                               std::vector<double> coefficients) {
  std::vector<double> positions;
  // Each nucleus's coordinates stay together, in the same nucleus order as the description's
  // nucleus_types.
  for (const Nucleus& nucleus : molecule.nuclei) positions.insert(positions.end(), nucleus.position.begin(), nucleus.position.end());
  return jastrow::System(description, std::move(positions), std::move(coefficients));
}

}  // namespace qmc
