/*
 * Builds the linear map between free parameters and the full coefficient vector, and applies it in
 * both directions. The constructor walks the vector in its layout, electron-nucleus blocks by
 * type, one electron-electron block, then three-body blocks by type, and gathers columns, origin
 * and denominator indices on the way. full() adds weighted columns to the origin, and project()
 * takes dot products with the same columns. free_of() undoes full() by way of project(), which
 * works because the columns are orthonormal.
 */
#include "qmc/optimiser/parameter_map.hpp"

#include <algorithm>
#include <cmath>

#include <jastrow/error.hpp>

#include "qmc/optimiser/cusp_relations.hpp"

namespace qmc {

ParameterMap::ParameterMap(const jastrow::Description& d, std::span<const double> start)
    : origin_(start.begin(), start.end()), kappa_(d.kappa) {
  const auto count = static_cast<std::size_t>(jastrow::parameter_count(d));
  if (start.size() != count) {
    throw jastrow::InputError("start parameters: expected " + std::to_string(count) + " values, found " +
                              std::to_string(start.size()));
  }
  const std::int32_t types = *std::max_element(d.nucleus_types.begin(), d.nucleus_types.end());
  std::vector<bool> used(static_cast<std::size_t>(types), false);
  // A type number can go unused: nuclei of types 1 and 3 leave used[1] false.
  for (std::int32_t t : d.nucleus_types) used[static_cast<std::size_t>(t - 1)] = true;

  const auto en = static_cast<std::size_t>(d.electron_nucleus_order) + 1;
  const auto ee = static_cast<std::size_t>(d.electron_electron_order) + 1;
  for (std::size_t t = 0; t < used.size(); ++t) {
    if (!used[t]) continue;
    denominators_.push_back(t * en + 1);
    // Starting at q = 1 gives entry 0, the cusp coefficient, no column, so full() can't change it.
    for (std::size_t q = 1; q < en; ++q) columns_.push_back({t * en + q, {1.0}});
  }
  const std::size_t ee_offset = en * used.size();
  denominators_.push_back(ee_offset + 1);
  for (std::size_t q = 1; q < ee; ++q) columns_.push_back({ee_offset + q, {1.0}});

  const std::size_t three_body_offset = ee_offset + ee;
  const std::size_t dim = three_body_triples(d.three_body_order).size();
  // The relations depend on the order alone, so one basis serves every type.
  const std::vector<std::vector<double>> basis =
      null_space_basis(three_body_cusp_relations(d.three_body_order), dim);
  for (std::size_t t = 0; t < used.size(); ++t) {
    const std::size_t offset = three_body_offset + t * dim;
    // The origin's block: its projection onto the allowed subspace, for every type.
    std::vector<double> projected(dim, 0.0);
    // The projection is the sum of (b . start) b, valid for an orthonormal basis. With the single
    // vector b = (0.6, 0.8) and a block (1, 0), the dot product is 0.6, the projection (0.36,
    // 0.48) and the largest change 0.64.
    for (const std::vector<double>& b : basis) {
      double dot = 0;
      for (std::size_t j = 0; j < dim; ++j) dot += b[j] * start[offset + j];
      for (std::size_t j = 0; j < dim; ++j) projected[j] += dot * b[j];
    }
    for (std::size_t j = 0; j < dim; ++j) {
      start_violation_ = std::max(start_violation_, std::abs(projected[j] - start[offset + j]));
      origin_[offset + j] = projected[j];
    }
    if (!used[t]) continue;
    for (const std::vector<double>& b : basis) columns_.push_back({offset, b});
  }
  free_ = columns_.size();
}

std::vector<double> ParameterMap::full(std::span<const double> free) const {
  std::vector<double> p = origin_;
  for (std::size_t c = 0; c < free_; ++c) {
    const Column& col = columns_[c];
    for (std::size_t j = 0; j < col.values.size(); ++j) p[col.offset + j] += col.values[j] * free[c];
  }
  return p;
}

std::vector<double> ParameterMap::free_of(std::span<const double> full) const {
  std::vector<double> difference(full.size());
  // project() is linear without an offset, so the origin has to come off first. Whatever part of
  // the difference lies outside the columns, such as a changed cusp coefficient, is dropped.
  for (std::size_t j = 0; j < full.size(); ++j) difference[j] = full[j] - origin_[j];
  std::vector<double> x(free_);
  project(difference, x);
  return x;
}

void ParameterMap::project(std::span<const double> full_derivatives, std::span<double> free) const {
  for (std::size_t c = 0; c < free_; ++c) {
    const Column& col = columns_[c];
    double sum = 0;
    for (std::size_t j = 0; j < col.values.size(); ++j) sum += col.values[j] * full_derivatives[col.offset + j];
    free[c] = sum;
  }
}

std::vector<double> ParameterMap::column(std::size_t c) const {
  std::vector<double> v(origin_.size(), 0.0);
  const Column& col = columns_[c];
  for (std::size_t j = 0; j < col.values.size(); ++j) v[col.offset + j] = col.values[j];
  return v;
}

bool ParameterMap::admissible(std::span<const double> full) const {
  // The denominator is linear in x and equals 1 at x = 0, so testing the far end x = 1/kappa
  // covers the whole range. With kappa = 2, a coefficient of -1.5 gives 0.25 and passes, while -2
  // gives 0 and fails.
  return std::all_of(denominators_.begin(), denominators_.end(),
                     [&](std::size_t i) { return std::isfinite(full[i]) && 1.0 + full[i] / kappa_ > 0.0; });
}

}  // namespace qmc
