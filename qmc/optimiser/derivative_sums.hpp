#pragma once
// The sums over samples of |Psi|^2 that the linear method and variance minimisation need,
// from each sample's local energy E, the derivatives O_i = d ln Psi / dx_i of the wave
// function's logarithm and E_i = d E_L / dx_i of its local energy, x the free parameters.
//
// Sums are plain running sums, added sample by sample in the order given; two sets of sums
// are merged by add(). A run that keeps one set per walker and merges them in walker order
// gets the same bits whatever the threads or processes that made them.

#include <cstddef>
#include <span>
#include <vector>

namespace qmc {

class DerivativeSums {
 public:
  explicit DerivativeSums(std::size_t parameters);

  std::size_t parameters() const { return n_; }
  /// Adds one sample: its local energy, O (parameters() values) and E_i (parameters()
  /// values).
  void add(double energy, std::span<const double> log_derivatives, std::span<const double> energy_derivatives);
  /// Adds every sample of `other` (of as many parameters).
  void add(const DerivativeSums& other);

  /// The sums as packed_size() doubles (samples, e, e2, then the vectors in the order
  /// declared), which travel between ranks; add_packed() adds them as add() adds sums.
  std::size_t packed_size() const { return 3 + 5 * n_ + 4 * n_ * n_; }
  void pack(std::span<double> out) const;
  void add_packed(std::span<const double> in);

  double samples = 0;  ///< the number of samples
  double e = 0;        ///< sum E
  double e2 = 0;       ///< sum E^2
  std::vector<double> o;     ///< [i]: sum O_i
  std::vector<double> d;     ///< [i]: sum E_i
  std::vector<double> o_e;   ///< [i]: sum O_i E
  std::vector<double> o_e2;  ///< [i]: sum O_i E^2
  std::vector<double> d_e;   ///< [i]: sum E_i E
  std::vector<double> oo;    ///< [i n + j]: sum O_i O_j
  std::vector<double> oo_e;  ///< [i n + j]: sum O_i O_j E
  std::vector<double> o_d;   ///< [i n + j]: sum O_i E_j
  std::vector<double> dd;    ///< [i n + j]: sum E_i E_j

 private:
  std::size_t n_;
};

}  // namespace qmc
