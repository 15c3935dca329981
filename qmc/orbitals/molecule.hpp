#pragma once
// What a quantum-chemistry program's output gives a Monte Carlo run: the nuclei of the
// molecule and its occupied orbitals of each spin. The Molden reader makes one; the
// determinants and the Hamiltonian only read it.
//
// Units are atomic: positions in bohr, orbital energies in hartree.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qmc {

/// A nucleus: its element, its charge (the atomic number: all-electron only) and its
/// position in bohr.
struct Nucleus {
  std::string element;              ///< the element's symbol, capitalised as usual ("O", "H", "Cl")
  std::int32_t charge = 0;          ///< the atomic number
  std::array<double, 3> position{};  ///< bohr
};

/// The occupied orbitals of one spin. Evaluating them at a point gives each orbital's
/// value, gradient and Laplacian. An orbital set is immutable once made; evaluate() is
/// const and may be called from several threads at once, each with its own workspace.
class OrbitalSet {
 public:
  virtual ~OrbitalSet() = default;
  /// The number of orbitals: the number of electrons of this spin.
  virtual std::int32_t count() const = 0;
  /// The doubles of workspace that evaluate() needs.
  virtual std::size_t workspace_size() const = 0;
  /// At r (bohr): value[k], gradient[3 * k + x] and laplacian[k] of orbital k, for k in
  /// 0..count()-1. The spans have count(), 3 * count() and count() elements, the workspace
  /// at least workspace_size(). Allocates nothing.
  virtual void evaluate(const std::array<double, 3>& r, std::span<double> value, std::span<double> gradient,
                        std::span<double> laplacian, std::span<double> workspace) const = 0;
};

/// A molecule and its occupied orbitals. Electrons 0..up->count()-1 are spin-up, the
/// others spin-down; up->count() >= down->count().
struct Molecule {
  std::vector<Nucleus> nuclei;
  std::shared_ptr<const OrbitalSet> up;    ///< occupied spin-up (alpha) orbitals
  std::shared_ptr<const OrbitalSet> down;  ///< occupied spin-down (beta) orbitals
  /// Whether the orbitals have the nuclear cusp themselves (corrected near each nucleus:
  /// qmc/orbitals/cusp_corrected_orbitals.hpp); false for Gaussian orbitals as a
  /// quantum-chemistry program writes them, which have none.
  bool nuclear_cusps = false;
};

}  // namespace qmc
