#pragma once
// The linear relations among one nucleus type's three-body coefficients that keep the
// three-body term's slope zero at every coalescence, so that the cusps of the wave function
// are those of the electron-electron and electron-nucleus terms alone.
//
// The term sums, over the accepted triples (l, k, p) with m = (p - k - l) / 2 and over
// electron pairs i < j, c * E_k(i,j) * (N_l(i) + N_l(j)) * N_m(i) * N_m(j), where
// E_k = exp(-kappa k r_ij) and N_q(i) = exp(-kappa q r_ia). Its slope in r_ij at r_ij = 0
// (so r_ia = r_ja, s = exp(-kappa r_ia)) is -2 kappa * sum c k s^(p-k); its slope in r_ia
// at r_ia = 0 (so r_ij = r_ja, s = exp(-kappa r_ja)) is
// -kappa * sum c ((l + m) s^(k+m) + m s^(k+m+l)). Both vanish for every s when the
// coefficient of each power of s vanishes: one relation per power.

#include <cstdint>
#include <vector>

namespace qmc {

/// One accepted triple of the three-body term, in the packed order of the coefficients.
struct Triple {
  std::int32_t l = 0, k = 0, p = 0, m = 0;
};

/// The accepted triples of a three-body order, in the packed order of the coefficient file
/// (p ascending, k descending, l descending); none below order 2.
std::vector<Triple> three_body_triples(std::int32_t order);

/// The relations, one row of three_body_triples(order).size() integers per relation (the
/// coefficients' weights), rows that are identically zero left out: first those of the
/// electron-electron coalescence (by power p - k), then those of the electron-nucleus
/// coalescence (by power).
std::vector<std::vector<double>> three_body_cusp_relations(std::int32_t order);

/// An orthonormal basis of the null space of `rows` (each of length `columns`), one vector
/// of `columns` values per basis vector. Rows whose entries are small integers are reduced
/// exactly; a pivot below 1e-9 of the row's largest entry counts as zero.
std::vector<std::vector<double>> null_space_basis(const std::vector<std::vector<double>>& rows, std::size_t columns);

}  // namespace qmc
