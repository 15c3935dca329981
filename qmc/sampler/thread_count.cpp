/*
 * Counts the cores in the affinity mask, falling back on the hardware's thread count and then on
 * 1.
 */
#include "qmc/sampler/thread_count.hpp"

#include <sched.h>

#include <thread>

namespace qmc {

int available_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? static_cast<int>(hardware) : 1;
}

}  // namespace qmc
