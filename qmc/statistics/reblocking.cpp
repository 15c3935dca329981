/*
 * Averages neighbours of a copy of the series again and again, recording an error at each block
 * size, then walks those records upward and stops at the first that passes the plateau test. The
 * mean itself comes from the full series, so values dropped while halving affect only the error.
 */
#include "qmc/statistics/reblocking.hpp"

#include <algorithm>
#include <cmath>

namespace qmc {
namespace {

double mean_of(std::span<const double> values) {
  double sum = 0;
  for (double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

}  // namespace

std::vector<BlockingLevel> reblock(std::span<const double> series) {
  std::vector<BlockingLevel> levels;
  std::vector<double> blocks(series.begin(), series.end());
  for (std::size_t size = 1; blocks.size() >= 2; size *= 2) {
    const double mean = mean_of(blocks);
    double squares = 0;
    for (double b : blocks) squares += (b - mean) * (b - mean);
    const auto count = static_cast<double>(blocks.size());
    BlockingLevel level;
    level.block_size = size;
    level.blocks = blocks.size();
    level.error = std::sqrt(squares / (count * (count - 1)));
    level.error_of_error = level.error / std::sqrt(2 * (count - 1));
    levels.push_back(level);
    // Pairs of blocks make the blocks of the next size.
    for (std::size_t k = 0; 2 * k + 1 < blocks.size(); ++k) blocks[k] = 0.5 * (blocks[2 * k] + blocks[2 * k + 1]);
    // An odd last block is dropped: five blocks become two. Averaging in place works because the
    // write at k never overtakes the reads at 2k and 2k + 1.
    blocks.resize(blocks.size() / 2);
  }
  return levels;
}

MeanEstimate estimate_mean(std::span<const double> series) {
  MeanEstimate estimate;
  if (series.empty()) return estimate;
  estimate.mean = mean_of(series);
  const std::vector<BlockingLevel> levels = reblock(series);
  // A single value has a mean but no level, so the error stays 0 and converged stays false.
  if (levels.empty()) return estimate;
  const double n = static_cast<double>(series.size());
  const double first = levels.front().error;
  for (const BlockingLevel& level : levels) {
    const double b = static_cast<double>(level.block_size);
    const double ratio = first > 0 ? level.error / first : 1.0;
    // With 1000 values and a ratio of 1 the bound is 2000, so size 8 fails (512) and size 16
    // passes (4096).
    if (b * b * b > 2 * n * ratio * ratio * ratio * ratio) {
      estimate.error = level.error;
      estimate.block_size = level.block_size;
      estimate.converged = true;
      return estimate;
    }
  }
  const auto largest = std::max_element(levels.begin(), levels.end(), [](const auto& a, const auto& b) {
    return a.error < b.error;
  });
  estimate.error = largest->error;
  estimate.block_size = largest->block_size;
  return estimate;
}

}  // namespace qmc
