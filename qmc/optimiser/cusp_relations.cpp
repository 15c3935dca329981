/*
 * Lists the triples of the three-body term, writes the no-slope conditions on their coefficients
 * as rows of a matrix, and finds the directions in coefficient space that satisfy such rows. The
 * position of a triple in the list is its column in each relation, so the list's order ties the
 * steps together. A sum of null-space vectors, with whatever factors, still fulfils the relations.
 */
#include "qmc/optimiser/cusp_relations.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace qmc {

// Order 2 gives two triples, as (l, k, p, m): (1, 1, 2, 0) and (0, 0, 2, 1).
std::vector<Triple> three_body_triples(std::int32_t order) {
  std::vector<Triple> triples;
  for (std::int32_t p = 2; p <= order; ++p) {
    for (std::int32_t k = p - 1; k >= 0; --k) {
      // With k = 0 the cap at p - 2 keeps m at 1 or more.
      const std::int32_t lmax = k != 0 ? p - k : p - 2;
      for (std::int32_t l = lmax; l >= 0; --l) {
        // An odd remainder would make m a half-integer, so such triples are skipped.
        if ((p - k - l) % 2 == 0) triples.push_back({l, k, p, (p - k - l) / 2});
      }
    }
  }
  return triples;
}

std::vector<std::vector<double>> three_body_cusp_relations(std::int32_t order) {
  const std::vector<Triple> triples = three_body_triples(order);
  const std::size_t n = triples.size();
  // Powers of s run from 0 to the order: p - k <= p, k + m + l <= p.
  const std::size_t powers = static_cast<std::size_t>(std::max(order, 0)) + 1;
  std::vector<std::vector<double>> electron_electron(powers, std::vector<double>(n, 0.0));
  std::vector<std::vector<double>> electron_nucleus(powers, std::vector<double>(n, 0.0));
  for (std::size_t c = 0; c < n; ++c) {
    const Triple& t = triples[c];
    electron_electron[static_cast<std::size_t>(t.p - t.k)][c] += t.k;
    // Both contributions land in the same row when l = 0, hence the additions. At order 2 the row
    // for power 1 becomes (1, 2); with the electron-electron row (1, 0) it leaves no free
    // coefficient.
    electron_nucleus[static_cast<std::size_t>(t.k + t.m)][c] += t.l + t.m;
    electron_nucleus[static_cast<std::size_t>(t.k + t.m + t.l)][c] += t.m;
  }
  std::vector<std::vector<double>> relations;
  for (const auto* group : {&electron_electron, &electron_nucleus}) {
    for (const std::vector<double>& row : *group) {
      // The exact test against zero is sound because the entries are sums of small integers.
      if (std::any_of(row.begin(), row.end(), [](double v) { return v != 0.0; })) relations.push_back(row);
    }
  }
  return relations;
}

// With no rows each column is free and the result is the unit vectors; with as many independent
// rows as columns it is empty.
std::vector<std::vector<double>> null_space_basis(const std::vector<std::vector<double>>& rows, std::size_t columns) {
  // Reduced row echelon form by Gauss-Jordan elimination with partial pivoting.
  std::vector<std::vector<double>> a = rows;
  std::vector<std::size_t> pivot_columns;
  std::size_t r = 0;
  for (std::size_t c = 0; c < columns && r < a.size(); ++c) {
    std::size_t best = r;
    for (std::size_t i = r; i < a.size(); ++i) {
      if (std::abs(a[i][c]) > std::abs(a[best][c])) best = i;
    }
    double scale = 0;
    for (double v : a[best]) scale = std::max(scale, std::abs(v));
    // Skipping leaves r where it is, so the same row is offered to the next column and this one
    // becomes free.
    if (scale == 0 || std::abs(a[best][c]) <= 1e-9 * scale) continue;
    std::swap(a[r], a[best]);
    const double pivot = a[r][c];
    for (double& v : a[r]) v /= pivot;
    // Rows above the pivot are cleared as well as those below, which lets the basis be read off
    // without back substitution.
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (i == r || a[i][c] == 0) continue;
      // The factor is copied because the loop overwrites a[i][c] when j reaches c.
      const double f = a[i][c];
      for (std::size_t j = 0; j < columns; ++j) a[i][j] -= f * a[r][j];
    }
    pivot_columns.push_back(c);
    ++r;
  }
  // One vector per free column: 1 there, minus the pivot rows' entries at the pivots.
  std::vector<std::vector<double>> basis;
  for (std::size_t c = 0; c < columns; ++c) {
    if (std::find(pivot_columns.begin(), pivot_columns.end(), c) != pivot_columns.end()) continue;
    std::vector<double> v(columns, 0.0);
    v[c] = 1.0;
    for (std::size_t i = 0; i < pivot_columns.size(); ++i) v[pivot_columns[i]] = -a[i][c];
    basis.push_back(std::move(v));
  }
  // Orthonormal by modified Gram-Schmidt, twice over for accuracy.
  for (std::size_t b = 0; b < basis.size(); ++b) {
    // The norm cannot vanish in exact arithmetic: each starting vector has a 1 in a free column
    // where the others have 0.
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t e = 0; e < b; ++e) {
        double dot = 0;
        for (std::size_t j = 0; j < columns; ++j) dot += basis[e][j] * basis[b][j];
        for (std::size_t j = 0; j < columns; ++j) basis[b][j] -= dot * basis[e][j];
      }
      double norm = 0;
      for (double v : basis[b]) norm += v * v;
      norm = std::sqrt(norm);
      for (double& v : basis[b]) v /= norm;
    }
  }
  return basis;
}

}  // namespace qmc
