#pragma once
// The coefficients an optimisation may change, and how they make the library's parameter
// vector: p = p0 + B x, x the free parameters. What the cusps need is held:
// - the first electron-nucleus coefficient of every type (the nuclear cusp, -Z when the
//   Jastrow factor supplies it) and the first electron-electron coefficient (the 1/2 and
//   1/4 cusps through the spin factor) keep their start values;
// - each type's three-body coefficients move only within the null space of the cusp
//   relations (qmc/optimiser/cusp_relations.hpp), so the term's slope stays zero at every
//   coalescence;
// - the coefficients of a type that no nucleus has (they change nothing) are held.
// The columns of B are orthonormal: a unit vector for each free electron-nucleus and
// electron-electron coefficient, an orthonormal null-space basis for each type's
// three-body block.

#include <cstddef>
#include <span>
#include <vector>

#include <jastrow/system.hpp>

namespace qmc {

class ParameterMap {
 public:
  /// The free parameters of `description`'s coefficients around `start`
  /// (jastrow::parameter_count(description) values, in the library's order). The origin p0
  /// is `start` with each three-body block projected onto its allowed subspace, so that
  /// every p0 + B x keeps the cusps; start_cusp_violation() says how far `start` was from it.
  ParameterMap(const jastrow::Description& description, std::span<const double> start);

  std::size_t free_count() const { return free_; }
  std::size_t full_count() const { return origin_.size(); }
  /// p0.
  const std::vector<double>& origin() const { return origin_; }
  /// The largest change the projection made to a three-body coefficient of the start.
  double start_cusp_violation() const { return start_violation_; }

  /// p0 + B x for x of free_count() values.
  std::vector<double> full(std::span<const double> free) const;
  /// B^T (p - p0): the free parameters of a full vector (exact for vectors p0 + B x).
  std::vector<double> free_of(std::span<const double> full) const;
  /// B^T d into `free` (free_count() values): derivatives with respect to the full
  /// parameters turned into derivatives with respect to the free ones.
  void project(std::span<const double> full_derivatives, std::span<double> free) const;
  /// Column c of B (full_count() values).
  std::vector<double> column(std::size_t c) const;

  /// Whether the rational parts' denominators 1 + b x stay positive over every rescaled
  /// distance x in [0, 1/kappa]: the second electron-nucleus and electron-electron
  /// coefficients above -kappa.
  bool admissible(std::span<const double> full) const;

 private:
  /// A column of B: one entry (index, 1) or a dense block starting at `offset`.
  struct Column {
    std::size_t offset = 0;
    std::vector<double> values;
  };
  std::vector<double> origin_;
  std::vector<Column> columns_;
  std::size_t free_ = 0;
  double start_violation_ = 0;
  double kappa_ = 0;
  std::vector<std::size_t> denominators_;  ///< the indices of the second coefficients
};

}  // namespace qmc
