#pragma once
// Molecular orbitals corrected near each nucleus so that they have the nuclear cusp.
//
// Gaussian functions are flat at their centre, so an orbital made of them has no cusp at a
// nucleus, and its one-electron local energy -1/2 lap(phi)/phi - Z/r diverges there like
// -Z/r. Within a sphere of radius r_c about each nucleus, every orbital whose part from
// that nucleus's s functions is not negligible has that part replaced by the smooth
// function of qmc/orbitals/cusp_fit.hpp, with the exact cusp at the nucleus and the value,
// gradient and Laplacian of the orbital continuous across the sphere. Outside every sphere
// the orbitals are the uncorrected ones, bit for bit; inside, the other functions' part is
// kept as it is.
//
// The radius of a nucleus of charge Z is kCuspRadiusScale / sqrt(Z) bohr, but at most
// kCuspRadiusShare of the distance to the nearest other nucleus, so that no two spheres
// meet. Measured on water in cc-pVTZ: with scales 0.1 and 0.2 the one-electron local
// energy of every corrected orbital stays within a few hartree of its value at r_c all the
// way into the nucleus (uncorrected, it is near -5000 hartree 2e-4 bohr from a hydrogen
// nucleus); at 0.5 the oxygen 2s-like orbital's dips by 45 hartree inside the sphere.
//
// A fit that is not sound (not finite, or changing the orbital by more than its own size
// in the sphere: qmc/orbitals/cusp_fit.hpp) leaves that orbital as it is at that nucleus,
// and left_out() names it; the run's summary counts them.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "qmc/orbitals/cusp_fit.hpp"
#include "qmc/orbitals/molecular_orbitals.hpp"
#include "qmc/orbitals/molecule.hpp"

namespace qmc {

/// r_c = kCuspRadiusScale / sqrt(Z) bohr.
inline constexpr double kCuspRadiusScale = 0.2;
/// r_c is at most this share of the distance to the nearest other nucleus.
inline constexpr double kCuspRadiusShare = 0.4;
/// An orbital whose s part at a nucleus is below this (|s(0)|, in bohr^-3/2) is left as
/// it is there: it is p-like or nearly absent at that nucleus.
inline constexpr double kNegligibleSPart = 1e-8;

class CuspCorrectedOrbitals final : public OrbitalSet {
 public:
  /// The orbitals corrected at each of the nuclei, whose positions are those of the basis's
  /// shell centres; r_c = radius_scale / sqrt(Z) (bounded as the header says).
  CuspCorrectedOrbitals(std::shared_ptr<const MolecularOrbitals> orbitals, std::span<const Nucleus> nuclei,
                        double radius_scale = kCuspRadiusScale);

  std::int32_t count() const override { return orbitals_->count(); }
  std::size_t workspace_size() const override;
  void evaluate(const std::array<double, 3>& r, std::span<double> value, std::span<double> gradient,
                std::span<double> laplacian, std::span<double> workspace) const override;

  const MolecularOrbitals& uncorrected() const { return *orbitals_; }
  /// The radius r_c (bohr) of nucleus a's sphere.
  double radius(std::int32_t nucleus) const { return spheres_[nucleus].radius; }
  /// Whether orbital k is corrected at nucleus a (its s part there is not negligible, and
  /// its fit is sound).
  bool corrected(std::int32_t nucleus, std::int32_t orbital) const;
  /// An orbital left as it is at a nucleus where its s part is not negligible, because no
  /// sound fit was found (qmc/orbitals/cusp_fit.hpp, cusp_fit_is_sound).
  struct LeftOut {
    std::int32_t nucleus, orbital;
  };
  const std::vector<LeftOut>& left_out() const { return left_out_; }

 private:
  struct Sphere {
    std::array<double, 3> centre;
    double charge;
    double radius;
    double radius_squared;
    std::vector<std::int32_t> s_functions;  ///< the basis functions of the nucleus's s shells
    std::vector<std::int32_t> s_shells;     ///< their shells, in the same order
    std::vector<std::int32_t> orbitals;     ///< the corrected orbitals, ascending
    std::vector<CuspFunction> functions;    ///< their replacements of s, one per corrected orbital
  };
  /// The five values (value, gradient, Laplacian) of orbital k's s part at r, from the
  /// sphere's s functions' five values in chi ([5 i + q] for its i-th s function).
  std::array<double, 5> s_part(const Sphere& sphere, std::int32_t k, const double* chi) const;
  /// The sphere's s functions' five values at r into chi.
  void evaluate_s_functions(const Sphere& sphere, const std::array<double, 3>& r, double* chi) const;

  std::shared_ptr<const MolecularOrbitals> orbitals_;
  std::vector<Sphere> spheres_;
  std::size_t largest_s_count_ = 0;  ///< the most s functions of one nucleus
  std::vector<LeftOut> left_out_;
};

/// The orbitals of both spins left as they are at a nucleus for want of a sound fit, over
/// every nucleus (0 for orbitals that are not corrected at all).
std::size_t cusps_left_out(const Molecule& molecule);

/// The molecule with its orbitals of both spins corrected at every nucleus (and
/// nuclear_cusps true). Its orbital sets are MolecularOrbitals, as the Molden reader makes
/// them.
Molecule cusp_corrected(const Molecule& molecule);

}  // namespace qmc
