#pragma once
// The error of the mean of a correlated series by reblocking: the series is averaged in
// blocks of 1, 2, 4, ... consecutive values, and the standard error of the mean is taken
// from the block averages at each size. While blocks are shorter than the series'
// correlation the error grows with the block size; once they are longer it levels off, and
// that plateau is the honest error. The plateau is the smallest block size B with
//   B^3 > 2 N (e_B / e_1)^4
// (N values, e_B the error at size B), the criterion of Lee, Motta, Needs and Holzmann
// (Phys. Rev. E 83, 066706, 2011); (e_B / e_1)^2 estimates the correlation time.

#include <cstddef>
#include <span>
#include <vector>

namespace qmc {

/// One size of the reblocking.
struct BlockingLevel {
  std::size_t block_size = 0;  ///< consecutive values per block
  std::size_t blocks = 0;      ///< the number of whole blocks (a shorter tail is left out)
  double error = 0;            ///< the standard error of the mean from the block averages
  double error_of_error = 0;   ///< the uncertainty of that error, error / sqrt(2 (blocks - 1))
};

/// The levels for block sizes 1, 2, 4, ... while at least two blocks remain.
std::vector<BlockingLevel> reblock(std::span<const double> series);

/// A mean with its error bar.
struct MeanEstimate {
  double mean = 0;
  double error = 0;             ///< the error where the reblocking levels off
  std::size_t block_size = 0;   ///< the block size of that level
  bool converged = false;       ///< false: no level met the criterion; the largest error is taken
};

/// The mean of the series and its error at the plateau of the reblocking.
MeanEstimate estimate_mean(std::span<const double> series);

}  // namespace qmc
