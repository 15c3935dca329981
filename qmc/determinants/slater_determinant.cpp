/*
 * Keeps a matrix of orbital values together with its transposed inverse, so that a one-electron
 * move costs dot products along one row. recompute() fills the tables and the inverse from
 * positions and has to come before the first query or move. propose() then evaluates one new row
 * into separate buffers, and accept() folds that row into the inverse and the tables; a rejected
 * move needs no call, since nothing but the buffers has changed. append_state() and read_state()
 * carry the tables and the pending move as bytes.
 */
#include "qmc/determinants/slater_determinant.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "qmc/determinants/matrix_inverse.hpp"

namespace qmc {
namespace {

double dot(const double* a, const double* b, std::size_t n) {
  double sum = 0;
  for (std::size_t k = 0; k < n; ++k) sum += a[k] * b[k];
  return sum;
}

}  // namespace

// n_ is read from the member orbitals_, not from the parameter, which has been moved from by then;
// this relies on orbitals_ being declared before n_.
SlaterDeterminant::SlaterDeterminant(std::shared_ptr<const OrbitalSet> orbitals)
    : orbitals_(std::move(orbitals)), n_(orbitals_->count()) {
  const auto n = static_cast<std::size_t>(n_);
  values_.resize(n * n);
  gradients_.resize(3 * n * n);
  laplacians_.resize(n * n);
  inverse_t_.resize(n * n);
  proposed_values_.resize(n);
  proposed_gradients_.resize(3 * n);
  proposed_laplacians_.resize(n);
  workspace_.resize(orbitals_->workspace_size());
  scratch_.resize(n * n);
}

// The pointers must have room for n, 3n and n doubles: either a row of the tables or the
// proposal's buffers.
void SlaterDeterminant::evaluate_row(const std::array<double, 3>& r, double* value, double* gradient,
                                     double* laplacian) {
  const auto n = static_cast<std::size_t>(n_);
  orbitals_->evaluate(r, {value, n}, {gradient, 3 * n}, {laplacian, n}, workspace_);
}

void SlaterDeterminant::recompute(std::span<const double> positions) {
  const auto n = static_cast<std::size_t>(n_);
  // A proposal made before this call belongs to the old inverse, so it is dropped and a later
  // accept() does nothing.
  proposed_ = -1;
  for (std::size_t i = 0; i < n; ++i)
    evaluate_row({positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]}, &values_[i * n],
                 &gradients_[3 * i * n], &laplacians_[i * n]);
  // The inverse of the transpose is the transpose of the inverse: scratch holds A^T.
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t k = 0; k < n; ++k) scratch_[k * n + i] = values_[i * n + k];
  // invert() overwrites its input, which is why it gets scratch_ and values_ stays intact.
  const LogDeterminant det = invert(scratch_, n_, inverse_t_);
  log_abs_ = det.log_abs;
  sign_ = det.sign;
}

// The derivative of D with respect to electron k touches row k of the matrix alone, so grad D / D
// is that row's orbital gradients times column k of the inverse. The transposed storage makes this
// column a contiguous row.
std::array<double, 3> SlaterDeterminant::gradient(std::int32_t k) const {
  const auto n = static_cast<std::size_t>(n_);
  const double* inverse = &inverse_t_[static_cast<std::size_t>(k) * n];
  const double* g = &gradients_[3 * static_cast<std::size_t>(k) * n];
  std::array<double, 3> sum{};
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t x = 0; x < 3; ++x) sum[x] += g[3 * j + x] * inverse[j];
  return sum;
}

double SlaterDeterminant::laplacian(std::int32_t k) const {
  const auto n = static_cast<std::size_t>(n_);
  return dot(&laplacians_[static_cast<std::size_t>(k) * n], &inverse_t_[static_cast<std::size_t>(k) * n], n);
}

DeterminantMove SlaterDeterminant::propose(std::int32_t k, const std::array<double, 3>& r) {
  const auto n = static_cast<std::size_t>(n_);
  evaluate_row(r, proposed_values_.data(), proposed_gradients_.data(), proposed_laplacians_.data());
  proposed_ = k;
  const double* inverse = &inverse_t_[static_cast<std::size_t>(k) * n];
  DeterminantMove move;
  // Replacing row k multiplies the determinant by the new row times column k of the old inverse.
  // With the identity as the matrix, k = 0 and a new row (2, 3), the ratio is 2.
  move.ratio = dot(proposed_values_.data(), inverse, n);
  proposed_ratio_ = move.ratio;
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t x = 0; x < 3; ++x) move.gradient[x] += proposed_gradients_[3 * j + x] * inverse[j];
  // The inverse still belongs to the old matrix, so the sums are derivatives of the new
  // determinant over the old D; dividing by the ratio puts them over the new one.
  const double over = 1.0 / move.ratio;
  for (double& g : move.gradient) g *= over;
  move.laplacian = dot(proposed_laplacians_.data(), inverse, n) * over;
  return move;
}

void SlaterDeterminant::accept() {
  if (proposed_ < 0) return;
  const auto n = static_cast<std::size_t>(n_);
  const auto k = static_cast<std::size_t>(proposed_);
  double* moved = &inverse_t_[k * n];
  // Row j of the transposed inverse loses (u . row j) / ratio times row k, u the new
  // orbital row; row k itself is divided by the ratio.
  const double over = 1.0 / proposed_ratio_;
  // Row k has to keep its old values until the other rows are done, so it is skipped here and
  // scaled afterwards. Continuing the example of propose(), row 1 = (0, 1) has factor 3 / 2 and
  // becomes (-1.5, 1), then row 0 becomes (0.5, 0): the transposed inverse of rows (2, 3) and (0,
  // 1).
  for (std::size_t j = 0; j < n; ++j) {
    if (j == k) continue;
    double* row = &inverse_t_[j * n];
    const double factor = dot(proposed_values_.data(), row, n) * over;
    for (std::size_t m = 0; m < n; ++m) row[m] -= factor * moved[m];
  }
  for (std::size_t m = 0; m < n; ++m) moved[m] *= over;
  std::copy(proposed_values_.begin(), proposed_values_.end(), values_.begin() + static_cast<std::ptrdiff_t>(k * n));
  std::copy(proposed_gradients_.begin(), proposed_gradients_.end(),
            gradients_.begin() + static_cast<std::ptrdiff_t>(3 * k * n));
  std::copy(proposed_laplacians_.begin(), proposed_laplacians_.end(),
            laplacians_.begin() + static_cast<std::ptrdiff_t>(k * n));
  log_abs_ += std::log(std::abs(proposed_ratio_));
  if (proposed_ratio_ < 0) sign_ = -sign_;
  // Clearing the proposal makes a second accept() a no-op instead of applying the same row twice.
  proposed_ = -1;
}

// The order and types here are the format: read_state() must take the same fields in the same
// sequence. scratch_ is left out because recompute() refills it before use.
void SlaterDeterminant::append_state(std::vector<std::byte>& out) const {
  put_values<double>(out, values_);
  put_values<double>(out, gradients_);
  put_values<double>(out, laplacians_);
  put_values<double>(out, inverse_t_);
  put_value(out, log_abs_);
  put_value(out, sign_);
  put_value(out, proposed_);
  put_value(out, proposed_ratio_);
  put_values<double>(out, proposed_values_);
  put_values<double>(out, proposed_gradients_);
  put_values<double>(out, proposed_laplacians_);
}

// The vectors keep the sizes the constructor gave them, which set how many values are read for
// each; the object must therefore have been built with as many orbitals as the one written.
void SlaterDeterminant::read_state(StateReader& in) {
  in.values<double>(values_);
  in.values<double>(gradients_);
  in.values<double>(laplacians_);
  in.values<double>(inverse_t_);
  log_abs_ = in.value<double>();
  sign_ = in.value<int>();
  proposed_ = in.value<std::int32_t>();
  proposed_ratio_ = in.value<double>();
  in.values<double>(proposed_values_);
  in.values<double>(proposed_gradients_);
  in.values<double>(proposed_laplacians_);
}

}  // namespace qmc
