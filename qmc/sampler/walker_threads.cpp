/*
 * Each call raises a round number under the mutex to wake the helpers, then they and the caller
 * draw walker indices from one atomic counter. The call ends once every helper has reported back.
 * Calls must not overlap or nest, since the counter, count and work pointer are shared.
 */
#include "qmc/sampler/walker_threads.hpp"

#include <algorithm>

namespace qmc {

WalkerThreads::WalkerThreads(std::int32_t threads)
    : threads_(std::max(1, threads)), errors_(static_cast<std::size_t>(threads_)) {
  for (std::int32_t t = 1; t < threads_; ++t) helpers_.emplace_back([this, t] { serve(t); });
}

WalkerThreads::~WalkerThreads() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  start_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

void WalkerThreads::run_share(std::int32_t t) {
  Failure& failure = errors_[static_cast<std::size_t>(t)];
  for (;;) {
    // Relaxed order suffices: the counter only hands out distinct indices, while count_ and work_
    // reach the helpers through the mutex.
    const std::int32_t w = next_.fetch_add(1, std::memory_order_relaxed);
    if (w >= count_) return;
    try {
      (*work_)(w);
    } catch (...) {
      // A thread takes its walkers in increasing order: its first failure is its lowest.
      if (!failure.error) failure = {w, std::current_exception()};
    }
  }
}

void WalkerThreads::serve(std::int32_t t) {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      // Comparing rounds lets a helper that was not yet waiting at the notification still join.
      start_.wait(lock, [&] { return stopping_ || round_ != seen; });
      if (stopping_) return;
      seen = round_;
    }
    run_share(t);
    {
      const std::lock_guard lock(mutex_);
      --pending_;
    }
    finished_.notify_one();
  }
}

void WalkerThreads::for_each(std::int32_t count, const std::function<void(std::int32_t)>& work) {
  if (count <= 0) return;
  std::fill(errors_.begin(), errors_.end(), Failure{});
  count_ = count;
  next_.store(0, std::memory_order_relaxed);
  work_ = &work;
  if (threads_ > 1) {
    {
      const std::lock_guard lock(mutex_);
      pending_ = threads_ - 1;
      ++round_;
    }
    start_.notify_all();
  }
  run_share(0);
  if (threads_ > 1) {
    std::unique_lock lock(mutex_);
    // Even a helper that drew no walker must report, or it could read the next call's fields while
    // they are being reset.
    finished_.wait(lock, [&] { return pending_ == 0; });
  }
  const Failure* lowest = nullptr;
  for (const Failure& failure : errors_)
    if (failure.error && (lowest == nullptr || failure.walker < lowest->walker)) lowest = &failure;
  if (lowest != nullptr) std::rethrow_exception(lowest->error);
}

}  // namespace qmc
