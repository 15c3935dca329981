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
  try {
    const auto count = static_cast<std::int64_t>(count_);
    const auto begin = static_cast<std::int32_t>(count * t / threads_),
               end = static_cast<std::int32_t>(count * (t + 1) / threads_);
    for (std::int32_t w = begin; w < end; ++w) (*work_)(w);
  } catch (...) {
    errors_[static_cast<std::size_t>(t)] = std::current_exception();
  }
}

void WalkerThreads::serve(std::int32_t t) {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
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
  std::fill(errors_.begin(), errors_.end(), nullptr);
  count_ = count;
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
    finished_.wait(lock, [&] { return pending_ == 0; });
  }
  for (const std::exception_ptr& error : errors_)
    if (error) std::rethrow_exception(error);
}

}  // namespace qmc
