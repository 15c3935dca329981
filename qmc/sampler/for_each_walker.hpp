#pragma once
// Work spread over threads by walker: walkers in contiguous ranges, one range per thread,
// so that what each walker computes does not depend on the number of threads.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

namespace qmc {

/// Calls work(w) for every walker w of [first, last) (a rank's walkers), the walkers
/// spread over `threads` threads in contiguous ranges. The first exception of a thread is
/// rethrown after all have finished.
template <class Work>
void for_each_walker(std::int32_t first, std::int32_t last, std::int32_t threads, const Work& work) {
  const std::int32_t walkers = last - first;
  if (walkers <= 0) return;
  threads = std::clamp(threads, 1, walkers);
  if (threads == 1) {
    for (std::int32_t w = first; w < last; ++w) work(w);
    return;
  }
  std::vector<std::exception_ptr> errors(static_cast<std::size_t>(threads));
  std::vector<std::thread> pool;
  for (std::int32_t t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      try {
        const std::int32_t begin = first + walkers * t / threads, end = first + walkers * (t + 1) / threads;
        for (std::int32_t w = begin; w < end; ++w) work(w);
      } catch (...) {
        errors[static_cast<std::size_t>(t)] = std::current_exception();
      }
    });
  for (std::thread& thread : pool) thread.join();
  for (const std::exception_ptr& error : errors)
    if (error) std::rethrow_exception(error);
}

}  // namespace qmc
