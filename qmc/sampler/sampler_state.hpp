#pragma once
// The sampler between two blocks: everything a run needs to go on exactly as if it had not
// stopped. A walker's determinants and Jastrow factor are recomputed from its positions at
// every block's start, so positions and random streams are the walkers' whole state.

#include <cstdint>
#include <vector>

#include "qmc/sampler/random_stream.hpp"

namespace qmc {

struct SamplerState {
  std::int32_t blocks_done = 0;  ///< the blocks sampled; 0: the warm-up's end
  double step = 0;               ///< the step after the warm-up
  std::int32_t walkers = 0;
  std::int32_t electrons = 0;
  std::vector<double> positions;          ///< walker after walker, x, y, z of each electron
  std::vector<RandomStreamState> streams;  ///< one per walker
  std::vector<double> block_energies;      ///< the mean of each block sampled
  // The sums over every sample so far, taken block after block in walker order.
  double energy_total = 0;
  double square_total = 0;
  std::int64_t samples = 0;
  std::int64_t accepted = 0;
  std::int64_t proposed = 0;
};

}  // namespace qmc
