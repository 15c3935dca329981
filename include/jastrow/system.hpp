#pragma once
// A system: everything about a molecule that does not change while electrons move. Its
// sizes, the type of each nucleus and the rescaling exponent kappa (as a system
// description gives them), the positions of the nuclei and the Jastrow coefficients.
//
// A system is made in code or read from a directory's data files (and an optional
// description) exactly as the programs read them. It is immutable and cheap to copy: the
// copies share their data.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace jastrow {

/// The sizes, nucleus types and kappa of a system. The defaults are the fixed system:
/// ten electrons, five of them spin-up, two nuclei of type 1, orders 5, kappa 0.6.
struct Description {
  std::int32_t electrons = 10;  ///< >= 1
  std::int32_t spin_up = 5;     ///< 0..electrons: electrons 0..spin_up-1 are spin-up
  /// The type (>= 1) of each nucleus; its length is the number of nuclei (>= 1), its
  /// largest entry the number of types.
  std::vector<std::int32_t> nucleus_types{1, 1};
  double kappa = 0.6;                     ///< finite, > 0
  std::int32_t electron_nucleus_order = 5;   ///< >= 1
  std::int32_t electron_electron_order = 5;  ///< >= 1
  std::int32_t three_body_order = 5;         ///< >= 0; below 2 the three-body term is 0
};

class System {
 public:
  /// A system made in code.
  /// - nuclear_positions: 3 * nuclei values, x, y, z of each nucleus in turn;
  /// - coefficients: parameter_count() values in the order of "jast_coeffs.txt": the
  ///   electron-nucleus coefficients ((electron_nucleus_order + 1) per type, type 1's
  ///   first), the electron_electron_order + 1 electron-electron ones, the three-body
  ///   ones (three_body_coefficient_count() per type, type 1's first).
  /// Throws InputError when the description breaks a constraint, a length is wrong, a
  /// value is not finite, or the system's arrays would not fit the machine.
  System(Description description, std::vector<double> nuclear_positions, std::vector<double> coefficients);

  const Description& description() const;
  std::int32_t electrons() const;
  std::int32_t nuclei() const;
  /// The number of nucleus types: the largest entry of nucleus_types.
  std::int32_t types() const;
  const std::vector<double>& nuclear_positions() const;
  const std::vector<double>& coefficients() const;
  /// The number of coefficients, (electron_nucleus_order + 1) * types +
  /// electron_electron_order + 1 + three_body_coefficient_count() * types.
  std::int32_t parameter_count() const;
  /// The three-body coefficients of one type (23 at order 5; 0 below order 2).
  std::int32_t three_body_coefficient_count() const;

 private:
  struct Data;
  std::shared_ptr<const Data> data_;
  friend class Evaluator;
};

/// The number of coefficients a description asks for (System::parameter_count).
std::int32_t parameter_count(const Description& description);

/// The coefficients of a system of the description, read from the file at `path` (in the
/// form of "jast_coeffs.txt") exactly as the programs read that file. Throws InputError
/// with the messages the programs print, naming the file by `path`.
std::vector<double> read_coefficients(const std::string& path, const Description& description);

/// A system and the electron positions read from files.
struct SystemFiles {
  System system;
  /// 3 * electrons values, x, y, z of each electron in turn, from "elec_coord.txt".
  std::vector<double> positions;
};

/// Reads "geometry.txt", "jast_coeffs.txt" and "elec_coord.txt" from `directory` exactly
/// as the programs read them, for the system of the description file `description`
/// (relative to `directory`; "" = the fixed system). Throws InputError with the messages
/// the programs print.
SystemFiles read_system(const std::string& directory = ".", const std::string& description = "");

}  // namespace jastrow
