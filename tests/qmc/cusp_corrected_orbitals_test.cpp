// The cusp-corrected orbitals of the psi4-made molecules: the cusp at every nucleus, the
// continuity across each sphere, the derivatives against finite differences inside it, a
// one-electron local energy that stays bounded at the nucleus, and the uncorrected
// orbitals bit for bit outside every sphere.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

#include "../counted_allocations.hpp"
#include "molecule_files.hpp"
#include "qmc/molden/read_molden.hpp"
#include "qmc/orbitals/cusp_corrected_orbitals.hpp"

namespace {

using qmc_testing::evaluate;
using qmc_testing::molden_path;
using qmc_testing::molecule_names;
using Point = std::array<double, 3>;

/// A molecule of the test files and its orbitals of each spin, corrected.
struct Corrected {
  qmc::Molecule uncorrected;
  qmc::Molecule corrected;
  std::vector<const qmc::CuspCorrectedOrbitals*> sets() const {
    std::vector<const qmc::CuspCorrectedOrbitals*> result;
    for (const auto& set : {corrected.up, corrected.down})
      if (set->count() > 0) result.push_back(static_cast<const qmc::CuspCorrectedOrbitals*>(set.get()));
    return result;
  }
};

const Corrected& molecule(const std::string& name) {
  static std::map<std::string, Corrected> read;
  auto found = read.find(name);
  if (found == read.end()) {
    qmc::Molecule m = qmc::read_molden(molden_path(name));
    qmc::Molecule c = qmc::cusp_corrected(m);
    found = read.emplace(name, Corrected{std::move(m), std::move(c)}).first;
  }
  return found->second;
}

/// One nucleus of one corrected orbital set of a test molecule.
struct Sphere {
  std::string where;  ///< the molecule, the spin and the nucleus, for messages
  const qmc::CuspCorrectedOrbitals* set;
  const qmc::Nucleus* nucleus;
  std::int32_t index;  ///< the nucleus's
  double radius;
  bool corrected(std::int32_t k) const { return set->corrected(index, k); }
};

/// Every sphere of the corrected orbitals of every test molecule.
const std::vector<Sphere>& spheres() {
  static const std::vector<Sphere> all = [] {
    std::vector<Sphere> result;
    for (const std::string& name : molecule_names()) {
      const Corrected& m = molecule(name);
      for (const auto* set : m.sets())
        for (std::size_t a = 0; a < m.corrected.nuclei.size(); ++a) {
          const auto index = static_cast<std::int32_t>(a);
          const std::string where = name + (set == m.sets()[0] ? " up" : " down") + " nucleus " + std::to_string(a);
          result.push_back({where, set, &m.corrected.nuclei[a], index, set->radius(index)});
        }
    }
    return result;
  }();
  return all;
}

/// Unit vectors off the axes and the axes themselves.
const std::vector<Point>& directions() {
  static const std::vector<Point> d = {{0.48, -0.6, 0.64}, {0, 0, 1}, {1, 0, 0}, {-0.36, 0.8, 0.48}};
  return d;
}

Point along(const Point& centre, const Point& direction, double t) {
  return {centre[0] + t * direction[0], centre[1] + t * direction[1], centre[2] + t * direction[2]};
}

/// The one-electron local energy -1/2 lap(phi)/phi - Z/r of orbital k at r, about a
/// nucleus of charge z at c. The distance is that of the point as it is rounded: 1e-9 bohr
/// from a nucleus, the rounding of r alone would shift Z/r by hundreds.
double local_energy(const qmc::OrbitalSet& set, std::size_t k, const Point& r, const qmc::Nucleus& nucleus) {
  const auto v = evaluate(set, r);
  const Point& c = nucleus.position;
  const double d[3] = {r[0] - c[0], r[1] - c[1], r[2] - c[2]};
  return -0.5 * v.laplacian[k] / v.value[k] - nucleus.charge / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// Every molecule corrects something at each nucleus (its 1s-like orbital at least), within
// a sphere no larger than its charge's radius.
TEST(CuspCorrectedOrbitals, CorrectTheCoreOrbitalAtEveryNucleus) {
  for (const Sphere& sphere : spheres()) {
    bool any = false;
    for (std::int32_t k = 0; k < sphere.set->count(); ++k) any = any || sphere.corrected(k);
    EXPECT_TRUE(any) << sphere.where;
    EXPECT_LE(sphere.radius, qmc::kCuspRadiusScale / std::sqrt(sphere.nucleus->charge)) << sphere.where;
  }
  for (const std::string& name : molecule_names()) {
    EXPECT_FALSE(molecule(name).uncorrected.nuclear_cusps) << name;
    EXPECT_TRUE(molecule(name).corrected.nuclear_cusps) << name;
  }
}

// The cusp: one-sided differences of the value from the nucleus along n and along -n,
// averaged (the other functions' gradient at the nucleus adds to one what it takes from
// the other), are -Z phi(0); for the uncorrected orbitals they are 0.
TEST(CuspCorrectedOrbitals, HaveTheNuclearCuspAlongEveryDirection) {
  for (const Sphere& sphere : spheres()) {
    const Point& centre = sphere.nucleus->position;
    const double h = 1e-6 * sphere.radius;
    const auto at_nucleus = evaluate(*sphere.set, centre);
    for (const Point& n : directions()) {
      const auto forward = evaluate(*sphere.set, along(centre, n, h));
      const auto backward = evaluate(*sphere.set, along(centre, n, -h));
      for (std::int32_t k = 0; k < sphere.set->count(); ++k) {
        const double phi0 = at_nucleus.value[k], z = sphere.nucleus->charge;
        const double slope = (forward.value[k] + backward.value[k] - 2 * phi0) / (2 * h);
        EXPECT_NEAR(slope, sphere.corrected(k) ? -z * phi0 : 0.0, 1e-4 * (1 + z * std::abs(phi0)))
            << sphere.where << " orbital " << k;
      }
    }
  }
}

// Across r_c the value, the gradient and the Laplacian change by no more than the
// distance between the two points allows.
TEST(CuspCorrectedOrbitals, AreContinuousWithTheirDerivativesAcrossTheSphere) {
  for (const Sphere& sphere : spheres())
    for (const Point& n : directions()) {
      const auto inside = evaluate(*sphere.set, along(sphere.nucleus->position, n, sphere.radius * (1 - 1e-9)));
      const auto outside = evaluate(*sphere.set, along(sphere.nucleus->position, n, sphere.radius * (1 + 1e-9)));
      for (std::int32_t k = 0; k < sphere.set->count(); ++k) {
        const double scale = 1 + std::abs(outside.laplacian[k]);
        EXPECT_NEAR(inside.value[k], outside.value[k], 1e-9 * scale) << sphere.where << " orbital " << k;
        for (int x = 0; x < 3; ++x)
          EXPECT_NEAR(inside.gradient[3 * k + x], outside.gradient[3 * k + x], 1e-7 * scale)
              << sphere.where << " orbital " << k;
        EXPECT_NEAR(inside.laplacian[k], outside.laplacian[k], 1e-5 * scale) << sphere.where << " orbital " << k;
      }
    }
}

// Inside the sphere, the gradient against central differences of the values and the
// Laplacian against second differences.
TEST(CuspCorrectedOrbitals, DerivativesMatchFiniteDifferencesInsideTheSphere) {
  std::mt19937_64 random(23);
  std::uniform_real_distribution<double> share(0.2, 0.8);
  for (const Sphere& sphere : spheres())
    for (const Point& n : directions()) {
      const Point r = along(sphere.nucleus->position, n, share(random) * sphere.radius);
      // Central differences err by h^2 f'''/6: at 1e-3 r_c an oxygen's 1s-like orbital of
      // OH (f''' near Z^3 phi) missed its gradient by 3e-5, at 2.5e-4 r_c by 2e-6.
      const double h = 2.5e-4 * sphere.radius;
      const auto at = evaluate(*sphere.set, r);
      std::vector<double> laplacian(at.value.size(), 0.0);
      for (int x = 0; x < 3; ++x) {
        Point plus = r, minus = r;
        plus[x] += h;
        minus[x] -= h;
        const auto vp = evaluate(*sphere.set, plus), vm = evaluate(*sphere.set, minus);
        for (std::size_t k = 0; k < at.value.size(); ++k) {
          const double scale = std::max(1.0, std::abs(at.gradient[3 * k + x]));
          EXPECT_NEAR(at.gradient[3 * k + x], (vp.value[k] - vm.value[k]) / (2 * h), 1e-5 * scale)
              << sphere.where << " orbital " << k << " axis " << x;
          laplacian[k] += (vp.value[k] - 2 * at.value[k] + vm.value[k]) / (h * h);
        }
      }
      for (std::size_t k = 0; k < at.value.size(); ++k)
        EXPECT_NEAR(at.laplacian[k], laplacian[k], 1e-4 * std::max(1.0, std::abs(at.laplacian[k])))
            << sphere.where << " orbital " << k;
    }
}

// The one-electron local energy of each corrected orbital approaches a finite value at the
// nucleus, where that of the uncorrected orbital grows like Z/r.
TEST(CuspCorrectedOrbitals, KeepTheOneElectronLocalEnergyBoundedAtTheNucleus) {
  for (const Sphere& sphere : spheres())
    for (std::int32_t k = 0; k < sphere.set->count(); ++k) {
      if (!sphere.corrected(k)) continue;
      const auto kk = static_cast<std::size_t>(k);
      const double z = sphere.nucleus->charge;
      for (const Point& n : directions()) {
        const Point near_point = along(sphere.nucleus->position, n, 1e-7 * sphere.radius);
        const Point nearer_point = along(sphere.nucleus->position, n, 1e-8 * sphere.radius);
        const double near = local_energy(*sphere.set, kk, near_point, *sphere.nucleus);
        const double nearer = local_energy(*sphere.set, kk, nearer_point, *sphere.nucleus);
        EXPECT_NEAR(near, nearer, 1e-3 * (z * z + std::abs(near))) << sphere.where << " orbital " << k;
        EXPECT_GT(std::abs(local_energy(sphere.set->uncorrected(), kk, nearer_point, *sphere.nucleus)), 1e6 * z)
            << sphere.where << " orbital " << k;
      }
    }
}

// Outside every sphere, from just beyond r_c to far away, the corrected orbitals are the
// uncorrected ones bit for bit.
TEST(CuspCorrectedOrbitals, AreTheUncorrectedOrbitalsOutsideEverySphere) {
  std::mt19937_64 random(29);
  std::normal_distribution<double> offset(0.0, 1.0);
  for (const std::string& name : molecule_names()) {
    const Corrected& m = molecule(name);
    for (const auto* set : m.sets()) {
      std::vector<Point> points;
      for (std::size_t a = 0; a < m.corrected.nuclei.size(); ++a)
        for (const Point& n : directions())
          points.push_back(along(m.corrected.nuclei[a].position, n, set->radius(static_cast<std::int32_t>(a)) * (1 + 1e-12)));
      for (int i = 0; i < 20; ++i) points.push_back({offset(random), offset(random), offset(random)});
      for (const Point& r : points) {
        bool outside = true;
        for (std::size_t a = 0; a < m.corrected.nuclei.size(); ++a) {
          const Point& c = m.corrected.nuclei[a].position;
          outside = outside && std::hypot(r[0] - c[0], r[1] - c[1], r[2] - c[2]) >= set->radius(static_cast<std::int32_t>(a));
        }
        if (!outside) continue;
        const auto corrected = evaluate(*set, r), uncorrected = evaluate(set->uncorrected(), r);
        EXPECT_EQ(corrected.value, uncorrected.value) << name;
        EXPECT_EQ(corrected.gradient, uncorrected.gradient) << name;
        EXPECT_EQ(corrected.laplacian, uncorrected.laplacian) << name;
      }
    }
  }
}

// Butane's carbon 1s orbitals at some hydrogens: a value of 1e-6 there, of the other sign
// than the hydrogen's s part, for which no fit is sound. Each such orbital is named, and
// within that sphere it is the uncorrected orbital bit for bit, while the others are
// corrected.
TEST(CuspCorrectedOrbitals, LeaveAnOrbitalAsWrittenAtANucleusWhereNoFitIsSound) {
  const Corrected& m = molecule("butane-6-31gs-cartesian");
  EXPECT_EQ(qmc::cusps_left_out(m.corrected), 2 * m.sets()[0]->left_out().size());  // both spins alike
  ASSERT_FALSE(m.sets()[0]->left_out().empty());
  for (const auto& left : m.sets()[0]->left_out()) {
    const qmc::CuspCorrectedOrbitals& set = *m.sets()[0];
    EXPECT_FALSE(set.corrected(left.nucleus, left.orbital));
    const Point r = along(m.corrected.nuclei[left.nucleus].position, directions()[0], 0.5 * set.radius(left.nucleus));
    const auto corrected = evaluate(set, r), uncorrected = evaluate(set.uncorrected(), r);
    const auto k = static_cast<std::size_t>(left.orbital);
    EXPECT_EQ(corrected.value[k], uncorrected.value[k]);
    EXPECT_EQ(corrected.laplacian[k], uncorrected.laplacian[k]);
    bool others_corrected = false;
    for (std::int32_t j = 0; j < set.count(); ++j)
      others_corrected = others_corrected || (set.corrected(left.nucleus, j) && corrected.value[j] != uncorrected.value[j]);
    EXPECT_TRUE(others_corrected);
  }
}

// An evaluation inside and outside the spheres allocates nothing.
TEST(CuspCorrectedOrbitals, EvaluationAllocatesNothing) {
  for (const std::string& name : molecule_names()) {
    const Corrected& m = molecule(name);
    const qmc::OrbitalSet& orbitals = *m.corrected.up;
    const auto n = static_cast<std::size_t>(orbitals.count());
    std::vector<double> value(n), gradient(3 * n), laplacian(n), workspace(orbitals.workspace_size());
    const Point& centre = m.corrected.nuclei[0].position;
    const std::size_t before = counted_allocations::count;
    for (double t : {1e-3, 0.01, 0.5, 3.0})
      orbitals.evaluate({centre[0] + t, centre[1], centre[2] - t}, value, gradient, laplacian, workspace);
    EXPECT_EQ(counted_allocations::count, before) << name;
  }
}

}  // namespace
