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
#include <optional>
#include <string>
#include <vector>

namespace jastrow {

/// The sizes, nucleus types and kappa of a system. The defaults are the fixed system:
/// ten electrons, five of them spin-up, two nuclei of type 1, orders 5, kappa 0.6; and,
/// as a description file has it, half of the electrons spin-up when spin_up is not given.
struct Description {
  std::int32_t electrons = 10;  ///< >= 1
  /// 0..electrons: electrons 0..spin_up-1 are spin-up. Not given: (electrons + 1) / 2,
  /// rounded down (5 of 10, 4 of 7), as a description file leaves it; System fills it in.
  std::optional<std::int32_t> spin_up;
  /// The type (>= 1) of each nucleus; its length is the number of nuclei (>= 1), its
  /// largest entry the number of types.
  std::vector<std::int32_t> nucleus_types{1, 1};
  double kappa = 0.6;                     ///< finite, > 0
  std::int32_t electron_nucleus_order = 5;   ///< >= 1
  std::int32_t electron_electron_order = 5;  ///< >= 1
  std::int32_t three_body_order = 5;         ///< >= 0; below 2 the three-body term is 0
  /// The name of each nucleus type (its chemical element), type 1's first: empty, or one
  /// non-empty name per type. The evaluation does not use them; a description file records
  /// them, so that its coefficients are read only for nuclei of the same elements.
  std::vector<std::string> elements{};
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

  /// The description, spin_up filled in.
  const Description& description() const;
  std::int32_t electrons() const;
  /// The number of spin-up electrons: electrons 0..spin_up()-1.
  std::int32_t spin_up() const;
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

/// The coefficients of a system of the description, read from the file at `path` in
/// either of its forms and held to the description:
/// - a system description (a name ending in ".toml", as to_toml writes it) must hold the
///   coefficients and describe a system of this description: the same electrons and
///   spin-up electrons, nucleus types, kappa and orders, and the same names of the types
///   where both name them (the nuclear positions may differ);
/// - a file in the form of "jast_coeffs.txt" is held to the description's counts, as
///   read_system holds it: a value more on a read's last line, or after the last read, is
///   refused.
/// Throws InputError at the line of the first difference; `whose` names the description
/// in it: "FILE:9: expected orders.three_body = 4 (the run's), found 5".
std::vector<double> read_fitting_coefficients(const std::string& path, const Description& description,
                                              const std::string& whose);

/// A system and the electron positions read from files.
struct SystemFiles {
  System system;
  /// 3 * electrons values, x, y, z of each electron in turn, from "elec_coord.txt".
  std::vector<double> positions;
};

/// Reads the system of the description file `description` (relative to `directory`; "" =
/// the fixed system) and "elec_coord.txt", "geometry.txt" and "jast_coeffs.txt" from the
/// description's folder (`directory` without a description), as the programs read them
/// with --system: "geometry.txt" and "jast_coeffs.txt" only when the description does not
/// hold the nuclei and the coefficients, and every file held to the system's counts (a
/// value more on a read's last line, or after a file's last read, is refused). Throws
/// InputError with the messages the programs print.
SystemFiles read_system(const std::string& directory = ".", const std::string& description = "");

/// The whole system as a description file holds it (TOML): sizes, kappa, orders, every
/// nucleus with its type and position, and the coefficients by term and nucleus type,
/// each real in the shortest form that reads back as the same double. read_system on
/// the text gives back the same system.
std::string to_toml(const System& system);

}  // namespace jastrow
