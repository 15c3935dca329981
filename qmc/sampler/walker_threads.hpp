#pragma once
// Threads kept for the life of a driver, each running its contiguous range of the walkers
// at every call: for work spread over the walkers many times a second (a DMC generation),
// where starting threads at each call (for_each_walker) costs more than the work. What
// each walker computes does not depend on the number of threads.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qmc {

class WalkerThreads {
 public:
  /// `threads` threads in all, the caller's among them.
  explicit WalkerThreads(std::int32_t threads);
  ~WalkerThreads();
  WalkerThreads(const WalkerThreads&) = delete;
  WalkerThreads& operator=(const WalkerThreads&) = delete;

  /// Calls work(w) for every w of [0, count), thread t of T taking [count t / T,
  /// count (t + 1) / T). The first exception of a thread is rethrown after all have
  /// finished.
  void for_each(std::int32_t count, const std::function<void(std::int32_t)>& work);

 private:
  void run_share(std::int32_t t);
  void serve(std::int32_t t);

  std::int32_t threads_;
  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable start_, finished_;
  std::uint64_t round_ = 0;
  std::int32_t pending_ = 0;
  bool stopping_ = false;
  std::int32_t count_ = 0;
  const std::function<void(std::int32_t)>* work_ = nullptr;
  std::vector<std::exception_ptr> errors_;
};

}  // namespace qmc
