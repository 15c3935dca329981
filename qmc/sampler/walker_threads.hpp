#pragma once
// Threads kept for the life of a driver, which share the walkers of every call, each taking
// the next walker not yet taken as it finishes one: for work spread over the walkers many
// times a second (a DMC generation), where starting threads at each call (for_each_walker)
// costs more than the work, and where a walker that costs more than the others (one made
// afresh from its positions) must not hold back the threads' meeting at the call's end.
// What each walker computes does not depend on the number of threads or on which one runs it.

#include <atomic>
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

  /// Calls work(w) once for every w of [0, count), on whichever thread takes it. Every
  /// walker is worked on even when work throws for some; then the exception of the lowest
  /// of those walkers is rethrown after all have finished (the same whatever the threads).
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
  std::atomic<std::int32_t> next_{0};  ///< the next walker to take
  const std::function<void(std::int32_t)>* work_ = nullptr;
  /// Each thread's first failure this call: the walker and what it threw.
  struct Failure {
    std::int32_t walker = 0;
    std::exception_ptr error;
  };
  std::vector<Failure> errors_;
};

}  // namespace qmc
