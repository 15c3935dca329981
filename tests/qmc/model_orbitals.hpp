#pragma once
// Orbitals written out in the tests, for the parts of the Monte Carlo client that need an
// orbital set but not a quantum-chemistry program: each orbital a sum of cartesian
// Gaussians c (x-A)^a (y-A)^b (z-A)^c exp(-alpha |r-A|^2), or of Slater s functions
// c exp(-zeta |r-A|), with their exact gradients and Laplacians.

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "qmc/orbitals/molecule.hpp"

namespace qmc_test {

struct Primitive {
  std::array<double, 3> centre{};
  std::array<int, 3> powers{};  ///< of x, y, z (Gaussians only)
  double exponent = 1;
  double coefficient = 1;
  bool slater = false;          ///< exp(-exponent r) instead of exp(-exponent r^2)
};

using ModelOrbital = std::vector<Primitive>;

class ModelOrbitals : public qmc::OrbitalSet {
 public:
  explicit ModelOrbitals(std::vector<ModelOrbital> orbitals) : orbitals_(std::move(orbitals)) {}
  std::int32_t count() const override { return static_cast<std::int32_t>(orbitals_.size()); }
  std::size_t workspace_size() const override { return 0; }
  void evaluate(const std::array<double, 3>& r, std::span<double> value, std::span<double> gradient,
                std::span<double> laplacian, std::span<double>) const override {
    for (std::size_t k = 0; k < orbitals_.size(); ++k) {
      double v = 0, l = 0;
      std::array<double, 3> g{};
      for (const Primitive& p : orbitals_[k]) add(p, r, v, g, l);
      value[k] = v;
      for (int x = 0; x < 3; ++x) gradient[3 * k + x] = g[x];
      laplacian[k] = l;
    }
  }

 private:
  static double power(double base, int n) { return n <= 0 ? 1.0 : std::pow(base, n); }

  static void add(const Primitive& p, const std::array<double, 3>& r, double& v, std::array<double, 3>& g, double& l) {
    const std::array<double, 3> d{r[0] - p.centre[0], r[1] - p.centre[1], r[2] - p.centre[2]};
    const double d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (p.slater) {
      const double distance = std::sqrt(d2);
      const double f = p.coefficient * std::exp(-p.exponent * distance);
      v += f;
      for (int x = 0; x < 3; ++x) g[x] -= p.exponent * d[x] / distance * f;
      l += (p.exponent * p.exponent - 2 * p.exponent / distance) * f;
      return;
    }
    const double e = p.coefficient * std::exp(-p.exponent * d2);
    // P = prod_x d_x^n_x and its derivatives.
    std::array<double, 3> f{}, f1{}, f2{};
    for (int x = 0; x < 3; ++x) {
      const int n = p.powers[x];
      f[x] = power(d[x], n);
      f1[x] = n >= 1 ? n * power(d[x], n - 1) : 0.0;
      f2[x] = n >= 2 ? n * (n - 1) * power(d[x], n - 2) : 0.0;
    }
    const double poly = f[0] * f[1] * f[2];
    const std::array<double, 3> grad_poly{f1[0] * f[1] * f[2], f[0] * f1[1] * f[2], f[0] * f[1] * f1[2]};
    const double lapl_poly = f2[0] * f[1] * f[2] + f[0] * f2[1] * f[2] + f[0] * f[1] * f2[2];
    v += poly * e;
    double cross = 0;
    for (int x = 0; x < 3; ++x) {
      g[x] += (grad_poly[x] - 2 * p.exponent * d[x] * poly) * e;
      cross += grad_poly[x] * d[x];
    }
    l += (lapl_poly - 4 * p.exponent * cross + (4 * p.exponent * p.exponent * d2 - 6 * p.exponent) * poly) * e;
  }

  std::vector<ModelOrbital> orbitals_;
};

inline std::shared_ptr<const qmc::OrbitalSet> orbitals(std::vector<ModelOrbital> set) {
  return std::make_shared<ModelOrbitals>(std::move(set));
}

/// A contracted s Gaussian at `centre` close to a hydrogen-like 1s of charge z: three
/// primitives with the STO-3G exponents scaled by z^2 (unnormalised).
inline ModelOrbital gaussian_1s(std::array<double, 3> centre, double z) {
  const double s = z * z;
  return {{centre, {0, 0, 0}, 2.227660584 * s, 0.1543289673},
          {centre, {0, 0, 0}, 0.4057711562 * s, 0.5353281423},
          {centre, {0, 0, 0}, 0.1098175104 * s, 0.4446345422}};
}

/// A p Gaussian along axis `axis` at `centre`.
inline ModelOrbital gaussian_p(std::array<double, 3> centre, int axis, double exponent) {
  Primitive p{centre, {0, 0, 0}, exponent, 1.0};
  p.powers[axis] = 1;
  return {p};
}

/// A lithium-like toy (nucleus of charge 3 at the origin): two spin-up electrons in a 1s
/// and a 2p-like orbital, one spin-down in a 1s, with a second nucleus (H) nearby so that
/// the orbitals mix two centres.
inline qmc::Molecule lithium_hydride_toy() {
  const std::array<double, 3> li{0, 0, 0}, h{0, 0, 3.0};
  ModelOrbital bonding = gaussian_1s(h, 1.0);
  for (Primitive p : gaussian_p(li, 2, 0.5)) bonding.push_back(p);
  qmc::Molecule m;
  m.nuclei = {{"Li", 3, li}, {"H", 1, h}};
  m.up = orbitals({gaussian_1s(li, 3.0), bonding});
  m.down = orbitals({gaussian_1s(li, 3.0), gaussian_p(li, 0, 0.8)});
  return m;
}

}  // namespace qmc_test
