#pragma once
// A system of any size for the benchmarks: the three input files written into a fresh
// temporary directory (made the working directory while the object lives) and an entity
// graph whose system is configured to match.
//
// The electrons stand in a cloud around two nuclei on the z axis, from a fixed-seed
// generator, so every run measures the same configuration; the coefficients are small,
// of alternating sign and falling with the order, like a fitted Jastrow factor.

#include <cstdint>
#include <filesystem>
#include <string>

#include "entities/state.hpp"

namespace bench {

class GeneratedSystem {
 public:
  /// nelec electrons (nelec / 2 spin-up), 2 nuclei, orders 5, on a fresh graph whose
  /// builds write no records.
  explicit GeneratedSystem(std::int32_t nelec);
  ~GeneratedSystem();
  GeneratedSystem(const GeneratedSystem&) = delete;
  GeneratedSystem& operator=(const GeneratedSystem&) = delete;

  std::int32_t nelec() const { return nelec_; }
  /// The entity graph of the system.
  tavo::Graph& graph() { return graph_; }
  const std::filesystem::path& directory() const { return directory_; }

  /// Moves electron 1 along x by a small step (back and forth, so the configuration stays
  /// put over many steps) and touches elec_coord: the move of a sampling step.
  void move_first_electron();

 private:
  std::int32_t nelec_;
  tavo::Graph graph_;
  std::filesystem::path directory_;
  std::filesystem::path previous_;
  double step_ = 1e-3;
};

/// The contents of the three input files of a generated system.
std::string electron_file(std::int32_t nelec);
std::string geometry_file();
std::string coefficient_file();

/// Writes the three files into `directory`.
void write_inputs(const std::filesystem::path& directory, std::int32_t nelec);

}  // namespace bench
