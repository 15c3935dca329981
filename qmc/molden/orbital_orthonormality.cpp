/*
 * Finds the convention a file's orbitals were written in by trying the known ones in turn until
 * the occupied orbitals come out orthonormal. For each, file_convention() builds the basis and the
 * orbitals' coefficients, orthonormality() computes all overlaps as one matrix, and check_spin()
 * scans the block of each spin. The rows must be alpha's followed by beta's, since the blocks are
 * located by that order. If none passes, the closest one is reported.
 */
#include "qmc/molden/orbital_orthonormality.hpp"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <jastrow/error.hpp>
#include <string>

#include "qmc/orbitals/basis_overlaps.hpp"

namespace qmc {
namespace {

/// Adds to result the deviations of one spin's orbitals, overlaps[p * stride + q] for its
/// p-th and q-th.
void check_spin(std::span<const std::int32_t> orbitals, const double* overlaps, std::size_t stride, bool beta,
                Orthonormality& result) {
  for (std::size_t q = 0; q < orbitals.size(); ++q) {
    std::size_t worst = 0;
    // Starts below any deviation, so that p = 0 always replaces it, even with a deviation of
    // exactly 0.
    double worst_value = 0, worst_deviation = -1;
    // Earlier orbitals and q itself are enough, because the overlap is symmetric.
    for (std::size_t p = 0; p <= q; ++p) {
      const double value = overlaps[p * stride + q];
      // A value that is not a number deviates most.
      const double difference = std::abs(value - (p == q ? 1.0 : 0.0));
      const double deviation = std::isnan(difference) ? HUGE_VAL : difference;
      if (deviation > worst_deviation) {
        worst = p;
        worst_value = value;
        worst_deviation = deviation;
      }
    }
    result.largest_deviation = std::max(result.largest_deviation, worst_deviation);
    // The largest deviation is updated for every orbital, but only the first failure is recorded.
    // Alpha is checked first, so a beta pair is recorded only if alpha had none.
    if (worst_deviation <= kOrthonormalityTolerance || result.orbital >= 0) continue;
    result.orbital = orbitals[q];
    result.other = orbitals[worst];
    result.beta = beta;
    result.overlap = worst_value;
  }
}

/// "the overlap of orbital Q with itself (alpha) = VALUE" of a check that failed.
std::string failure_text(const Orthonormality& o) {
  // Messages count orbitals from 1, the indices from 0.
  const std::string number_q = std::to_string(o.orbital + 1);
  const std::string pair = o.other == o.orbital ? "orbital " + number_q + " with itself"
                                                : "orbitals " + std::to_string(o.other + 1) + " and " + number_q;
  char value[32];
  std::snprintf(value, sizeof value, "%.6g", o.overlap);
  return "the overlap of " + pair + " (" + (o.beta ? "beta" : "alpha") + ") = " + value;
}

}  // namespace

Orthonormality orthonormality(const GaussianBasis& basis, std::span<const std::int32_t> alpha,
                              std::span<const std::int32_t> beta, std::span<const std::vector<double>> rows) {
  // Both spins' orbitals at once, alpha first: the basis's overlaps are made once.
  std::vector<const std::vector<double>*> pointers;
  for (const std::vector<double>& row : rows) pointers.push_back(&row);
  const std::vector<double> overlaps = orbital_overlaps(basis, pointers);
  const std::size_t stride = rows.size();
  Orthonormality result;
  check_spin(alpha, overlaps.data(), stride, false, result);
  // Beta's block starts at row and column alpha.size(): with 3 alpha and 2 beta orbitals the
  // stride is 5 and the offset 3 * 6 = 18, which is row 3, column 3. Overlaps between the spins
  // are not looked at.
  check_spin(beta, overlaps.data() + alpha.size() * (stride + 1), stride, true, result);
  return result;
}

FileConvention file_convention(const MoldenFile& file, std::span<const std::int32_t> alpha,
                               std::span<const std::int32_t> beta) {
  std::vector<std::int32_t> occupied(alpha.begin(), alpha.end());
  occupied.insert(occupied.end(), beta.begin(), beta.end());
  std::vector<const MoldenConvention*> tried;
  const MoldenConvention* closest = nullptr;
  Orthonormality closest_check;
  for (const MoldenConvention& convention : molden_conventions()) {
    bool new_orbitals = true;
    for (const MoldenConvention* earlier : tried)
      new_orbitals = new_orbitals && !same_orbitals(file, occupied, *earlier, convention);
    // A convention that gives the same orbitals as one already tried would fail in the same way,
    // so it is neither computed nor named in the message.
    if (!new_orbitals) continue;
    tried.push_back(&convention);
    auto basis = std::make_shared<const GaussianBasis>(basis_in(file, convention));
    std::vector<std::vector<double>> rows;
    for (const auto spin : {alpha, beta})
      for (const std::int32_t k : spin) rows.push_back(orbital_in(file, file.orbitals[k].coefficients, convention));
    const Orthonormality check = orthonormality(*basis, alpha, beta, rows);
    // The first to pass wins, so the order of the conventions matters. Without occupied orbitals
    // the deviation stays 0 and the first convention is taken.
    if (check.orthonormal()) return {&convention, std::move(basis)};
    if (closest == nullptr || check.largest_deviation < closest_check.largest_deviation) {
      closest = &convention;
      closest_check = check;
    }
  }
  std::string names;
  for (const MoldenConvention* convention : tried) names += (names.empty() ? "" : ", ") + std::string(convention->name);
  const std::string where = tried.size() == 1 ? "in the convention " + names + ", found "
                                              : "in one of the conventions " + names + ", found in " +
                                                    std::string(closest->name) + " (the closest) ";
  // The recorded orbital is a valid index here: a deviation above the tolerance makes check_spin()
  // record a pair.
  throw jastrow::InputError(file.file_name + ":" + std::to_string(file.orbitals[closest_check.orbital].line) +
                            ": expected orthonormal occupied orbitals " + where + failure_text(closest_check));
}

}  // namespace qmc
