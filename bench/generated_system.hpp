#pragma once
// Systems of any size for the benchmarks, as a program would be given them: a system
// description (system.toml, in the form system/system_description.hpp reads) beside the
// three input files, written into a fresh temporary directory that is the working directory
// while the system lives, and an entity graph configured by reading that description.
//
// Two families, both from fixed-seed generators, so every run measures the same
// configuration; the coefficients are small, of alternating sign and falling with the
// order, like a fitted Jastrow factor; every expansion is of order 5 and kappa is 0.6.
// - Two nuclei of one type on the z axis, the electrons in a cloud around them that grows
//   with the cube root of the electron count (the density stays that of 10 electrons).
// - A chain of nnuc nuclei on the z axis, of two types in turn (1, 2, 1, ...), each
//   electron near one nucleus (electron i near nucleus ((i - 1) mod nnuc) + 1).

#include <cstdint>
#include <filesystem>
#include <string>

#include "entities/state.hpp"

namespace bench {

/// The four files of a generated system.
struct SystemFiles {
  std::string description;   ///< system.toml
  std::string electrons;     ///< elec_coord.txt
  std::string geometry;      ///< geometry.txt
  std::string coefficients;  ///< jast_coeffs.txt
};

/// nelec electrons (nelec / 2 spin-up) around two nuclei of one type.
SystemFiles two_nuclei_system(std::int32_t nelec);

/// nelec electrons (nelec / 2 spin-up) around a chain of nnuc nuclei of two alternating
/// types (one type when nnuc is 1).
SystemFiles nucleus_chain_system(std::int32_t nelec, std::int32_t nnuc);

/// Writes the four files into `directory`.
void write_system(const std::filesystem::path& directory, const SystemFiles& files);

/// The name of the description beside the input files.
inline constexpr const char* kDescriptionFile = "system.toml";

class GeneratedSystem {
 public:
  /// Writes the files into a fresh temporary directory and makes it the working directory,
  /// and configures a fresh graph, whose builds write no records, from the description file.
  explicit GeneratedSystem(const SystemFiles& files);
  /// The two-nuclei system of nelec electrons.
  explicit GeneratedSystem(std::int32_t nelec) : GeneratedSystem(two_nuclei_system(nelec)) {}
  ~GeneratedSystem();
  GeneratedSystem(const GeneratedSystem&) = delete;
  GeneratedSystem& operator=(const GeneratedSystem&) = delete;

  /// The number of electrons, from the description.
  std::int32_t nelec() const { return graph_.system.nelec; }
  /// The entity graph of the system.
  tavo::Graph& graph() { return graph_; }
  const std::filesystem::path& directory() const { return directory_; }

  /// Moves electron 1 along x by a small step (back and forth, so the configuration stays
  /// put over many steps) and touches elec_coord: the move of a sampling step.
  void move_first_electron();

 private:
  /// Restores the working directory and removes the files.
  void leave();

  tavo::Graph graph_;
  std::filesystem::path directory_;
  std::filesystem::path previous_;
  double step_ = 1e-3;
};

}  // namespace bench
