/*
 * Replaces, near each nucleus, the part of every suitable molecular orbital that comes from the s
 * functions centred there with a fitted radial function. The constructor does the fitting once: it
 * picks a sphere radius per nucleus, collects the s shells, measures each orbital's s part and
 * keeps the fits judged sound. Evaluation then computes the plain orbitals and, inside a sphere,
 * subtracts the s part and adds the fit, leaving the other contributions as they were. Both stages
 * get the s part from evaluate_s_functions followed by s_part, as five numbers: value, three
 * gradient components and Laplacian.
 */
#include "qmc/orbitals/cusp_corrected_orbitals.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace qmc {
namespace {

/// The points on [0, r_c] at which the extremes of an s part are looked for.
constexpr int kExtremeSamples = 64;

double distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

}  // namespace

// The order of nuclei fixes the order of spheres_, and a nucleus without any corrected orbital
// still gets a sphere, so corrected can index by nucleus number.
CuspCorrectedOrbitals::CuspCorrectedOrbitals(std::shared_ptr<const MolecularOrbitals> orbitals,
                                             std::span<const Nucleus> nuclei, double radius_scale)
    : orbitals_(std::move(orbitals)) {
  const GaussianBasis& basis = orbitals_->basis();
  const std::int32_t n = orbitals_->count();
  std::vector<double> value(n), gradient(3 * static_cast<std::size_t>(n)), laplacian(n),
      workspace(orbitals_->workspace_size());

  for (const Nucleus& nucleus : nuclei) {
    Sphere sphere{nucleus.position, static_cast<double>(nucleus.charge), 0, 0, {}, {}, {}, {}};
    double nearest = std::numeric_limits<double>::infinity();
    for (const Nucleus& other : nuclei)
      if (&other != &nucleus) nearest = std::min(nearest, distance(other.position, nucleus.position));
    // The radius shrinks with the charge and is capped by the nearest other nucleus: with
    // radius_scale 1 and charge 4 the first limit is 0.5. For a lone nucleus nearest stays
    // infinite and only the first limit acts. A charge of 0 would make that limit infinite.
    sphere.radius = std::min(radius_scale / std::sqrt(sphere.charge), kCuspRadiusShare * nearest);
    sphere.radius_squared = sphere.radius * sphere.radius;
    // The centre must equal the nucleus position exactly; an s shell even slightly displaced
    // counts with the rest of the orbital. An s shell has one function, so s_shells[i] and
    // s_functions[i] describe the same one.
    for (std::int32_t s = 0; s < basis.shell_count(); ++s)
      if (basis.angular_momentum(s) == 0 && basis.centre(s) == nucleus.position) {
        sphere.s_shells.push_back(s);
        sphere.s_functions.push_back(basis.first_function(s));
      }
    largest_s_count_ = std::max(largest_s_count_, sphere.s_shells.size());

    // Each orbital's s part along a radius: at the nucleus, at r_c and between, for the
    // extremes that choose the shift.
    std::vector<std::array<double, 5>> along(kExtremeSamples + 1);
    std::vector<double> chi(5 * sphere.s_shells.size());
    // The s part depends only on the distance from the nucleus, so points along +z are enough to
    // describe it.
    const auto s_at = [&](double t, std::int32_t k) {
      evaluate_s_functions(sphere, {sphere.centre[0], sphere.centre[1], sphere.centre[2] + t}, chi.data());
      return s_part(sphere, k, chi.data());
    };
    orbitals_->evaluate(sphere.centre, value, gradient, laplacian, workspace);
    for (std::int32_t k = 0; k < n; ++k) {
      CuspConditions c;
      c.charge = sphere.charge;
      c.radius = sphere.radius;
      c.orbital_at_nucleus = value[k];
      const auto at_nucleus = s_at(0.0, k);
      c.s_at_nucleus = at_nucleus[0];
      // What remains of the Laplacian after the s part is taken out: shells of higher angular
      // momentum here and the functions on other centres.
      c.other_laplacian_at_nucleus = laplacian[k] - at_nucleus[4];
      // With practically no s part at the nucleus, as for an orbital that is odd about it, there
      // is nothing to replace. Such an orbital is skipped without being recorded in left_out_.
      if (std::abs(c.s_at_nucleus) < kNegligibleSPart) continue;
      const auto at_radius = s_at(sphere.radius, k);
      // Along z the radial derivative is d/dz, and lap s = s'' + 2 s' / r.
      c.s_at_radius = {at_radius[0], at_radius[3], at_radius[4] - 2 * at_radius[3] / sphere.radius};
      c.s_lowest = c.s_highest = c.s_at_nucleus;
      std::array<std::array<double, 2>, kExtremeSamples + 1> s_along;
      s_along[0] = {0.0, c.s_at_nucleus};
      for (int i = 1; i <= kExtremeSamples; ++i) {
        // Sample 32 of 64 lies at half the radius and sample 64 at the radius itself; the nucleus
        // was entered as sample 0 above.
        const double t = sphere.radius * i / kExtremeSamples;
        const double s = s_at(t, k)[0];
        s_along[i] = {t, s};
        c.s_lowest = std::min(c.s_lowest, s);
        c.s_highest = std::max(c.s_highest, s);
      }
      const CuspFunction fit = fit_cusp(c);
      if (!cusp_fit_is_sound(c, fit, s_along)) {
        // The sphere is appended only after this loop, so the present size of spheres_ is already
        // its index. The orbital keeps its uncorrected form around this nucleus.
        left_out_.push_back({static_cast<std::int32_t>(spheres_.size()), k});
        continue;
      }
      // k rises through the loop, so this list is sorted, as the binary search in corrected
      // requires. functions grows in step with it, so entry j of both belongs together.
      sphere.orbitals.push_back(k);
      sphere.functions.push_back(fit);
    }
    spheres_.push_back(std::move(sphere));
  }
}

std::size_t CuspCorrectedOrbitals::workspace_size() const {
  // The workspace serves two uses in turn, the plain orbitals and then five numbers for each s
  // shell of one sphere, so the larger need is enough.
  return std::max(orbitals_->workspace_size(), 5 * largest_s_count_);
}

bool CuspCorrectedOrbitals::corrected(std::int32_t nucleus, std::int32_t orbital) const {
  const auto& corrected_orbitals = spheres_[nucleus].orbitals;
  return std::binary_search(corrected_orbitals.begin(), corrected_orbitals.end(), orbital);
}

void CuspCorrectedOrbitals::evaluate_s_functions(const Sphere& sphere, const std::array<double, 3>& r,
                                                 double* chi) const {
  const GaussianBasis& basis = orbitals_->basis();
  // A shell for which evaluate_shell returns false is written as zeros, because chi is reused
  // memory and s_part would otherwise add leftover numbers.
  for (std::size_t i = 0; i < sphere.s_shells.size(); ++i)
    if (!basis.evaluate_shell(sphere.s_shells[i], r, {chi + 5 * i, 5})) std::fill(chi + 5 * i, chi + 5 * i + 5, 0.0);
}

std::array<double, 5> CuspCorrectedOrbitals::s_part(const Sphere& sphere, std::int32_t k, const double* chi) const {
  std::array<double, 5> s{};
  for (std::size_t i = 0; i < sphere.s_functions.size(); ++i) {
    // The coefficient of the s function in orbital k weights all five numbers alike, since
    // derivatives are linear.
    const double c = orbitals_->coefficient(sphere.s_functions[i], k);
    for (int q = 0; q < 5; ++q) s[q] += c * chi[5 * i + q];
  }
  return s;
}

// The workspace needs at least workspace_size() entries, and its contents are overwritten.
void CuspCorrectedOrbitals::evaluate(const std::array<double, 3>& r, std::span<double> value,
                                     std::span<double> gradient, std::span<double> laplacian,
                                     std::span<double> workspace) const {
  orbitals_->evaluate(r, value, gradient, laplacian, workspace);
  for (const Sphere& sphere : spheres_) {
    const double d[3] = {r[0] - sphere.centre[0], r[1] - sphere.centre[1], r[2] - sphere.centre[2]};
    const double d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // Comparing squares spares the root for points outside. The search goes on to the remaining
    // spheres after a hit, so the corrections of overlapping spheres would add up.
    if (d2 >= sphere.radius_squared || sphere.orbitals.empty()) continue;
    // The orbitals' values are no longer needed in the workspace: the s functions go there.
    double* const chi = workspace.data();
    evaluate_s_functions(sphere, r, chi);
    const double t = std::sqrt(d2);
    // At the nucleus itself the radial direction is none: the gradient of psi there is
    // its average over directions, 0 (and its Laplacian, like -Z/r, is infinite).
    const double unit[3] = {t > 0 ? d[0] / t : 0.0, t > 0 ? d[1] / t : 0.0, t > 0 ? d[2] / t : 0.0};
    for (std::size_t j = 0; j < sphere.orbitals.size(); ++j) {
      const auto k = static_cast<std::size_t>(sphere.orbitals[j]);
      const std::array<double, 5> s = s_part(sphere, sphere.orbitals[j], chi);
      const std::array<double, 3> psi = sphere.functions[j].at(t);
      // Swaps only the s part: an orbital value of 1.0 with s part 0.8 and fitted value 0.9
      // becomes 1.1.
      value[k] += psi[0] - s[0];
      for (int x = 0; x < 3; ++x) gradient[3 * k + x] += psi[1] * unit[x] - s[1 + x];
      // psi holds the fit's value and its first and second radial derivatives, and the Laplacian
      // of a radial function is psi'' + 2 psi' / t.
      laplacian[k] += psi[2] + 2 * psi[1] / t - s[4];
    }
  }
}

// Counts pairs of nucleus and orbital over the up and down sets separately, so an orbital present
// in both counts twice. A set of another type adds nothing.
std::size_t cusps_left_out(const Molecule& molecule) {
  std::size_t count = 0;
  for (const auto& set : {molecule.up, molecule.down})
    if (const auto* corrected = dynamic_cast<const CuspCorrectedOrbitals*>(set.get()))
      count += corrected->left_out().size();
  return count;
}

Molecule cusp_corrected(const Molecule& molecule) {
  const auto corrected = [&](const std::shared_ptr<const OrbitalSet>& set) -> std::shared_ptr<const OrbitalSet> {
    // The cast gives null for another kind of orbital set, and for a null set too, and both end in
    // the exception. Up and down are corrected independently, so a set they share is fitted twice.
    auto orbitals = std::dynamic_pointer_cast<const MolecularOrbitals>(set);
    if (!orbitals) throw std::logic_error("cusp_corrected: the orbitals are not molecular orbitals of a basis");
    return std::make_shared<const CuspCorrectedOrbitals>(std::move(orbitals), molecule.nuclei);
  };
  return {molecule.nuclei, corrected(molecule.up), corrected(molecule.down), true};
}

}  // namespace qmc
