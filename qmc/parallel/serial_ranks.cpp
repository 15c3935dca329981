#include "qmc/parallel/serial_ranks.hpp"

#include <cstdio>
#include <cstdlib>

namespace qmc {

void SerialRanks::abort(int status) const {
  std::fflush(stdout);
  std::_Exit(status);
}

const Ranks& this_process_alone() {
  static const SerialRanks alone;
  return alone;
}

}  // namespace qmc
