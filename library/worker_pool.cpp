// The pool's threads and the hand-over of a call. A thread waits for a call by watching
// the generation (spinning, then asleep on it); the caller publishes a call by raising the
// generation after it has written the call, and waits for the parts by watching the count
// of those still running (spinning, then asleep on it). Each side that goes to sleep first
// announces it (sleepers_, caller_sleeps_) and then looks once more, and each side that
// wakes another first changes the watched value and then looks at the announcement: with
// both in sequentially consistent order, a change is never missed.

#include "library/worker_pool.hpp"

#include <sched.h>

namespace jastrow::detail {
namespace {

/// A short pause in a spinning wait.
inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

/// Spins until `done()` or kSpinTime has passed; whether it is done.
template <class Done>
bool spin_until(Done&& done) {
  const auto deadline = std::chrono::steady_clock::now() + WorkerPool::kSpinTime;
  for (std::uint32_t spins = 1;; ++spins) {
    if (done()) return true;
    relax();
    if (spins % 64 == 0 && std::chrono::steady_clock::now() > deadline) return false;
  }
}

}  // namespace

WorkerPool::WorkerPool(std::int32_t size) : failures_(static_cast<std::size_t>(size > 0 ? size : 1)) {
  threads_.reserve(failures_.size() - 1);
  for (std::int32_t p = 1; p < static_cast<std::int32_t>(failures_.size()); ++p)
    threads_.emplace_back([this, p] { serve(p); });
}

WorkerPool::~WorkerPool() {
  callable_ = nullptr;
  generation_.fetch_add(1, std::memory_order_seq_cst);
  generation_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::run_part(std::int32_t p) noexcept {
  try {
    trampoline_(callable_, p);
  } catch (...) {
    failures_[static_cast<std::size_t>(p)] = std::current_exception();
  }
}

void WorkerPool::dispatch(void* callable, Trampoline trampoline) {
  callable_ = callable;
  trampoline_ = trampoline;
  if (!threads_.empty()) {
    remaining_.store(static_cast<std::int32_t>(threads_.size()), std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) > 0) generation_.notify_all();
  }
  run_part(0);
  if (!threads_.empty()) {
    const auto finished = [this] { return remaining_.load(std::memory_order_seq_cst) == 0; };
    if (!spin_until(finished)) {
      caller_sleeps_.store(true, std::memory_order_seq_cst);
      for (std::int32_t left; (left = remaining_.load(std::memory_order_seq_cst)) != 0;)
        remaining_.wait(left, std::memory_order_seq_cst);
      caller_sleeps_.store(false, std::memory_order_relaxed);
    }
  }
  for (std::exception_ptr& failure : failures_)
    if (failure) {
      std::exception_ptr first = failure;
      for (std::exception_ptr& f : failures_) f = nullptr;
      std::rethrow_exception(first);
    }
}

void WorkerPool::serve(std::int32_t p) {
  std::uint64_t seen = 0;
  for (;;) {
    std::uint64_t now = 0;
    const auto published = [&] { return (now = generation_.load(std::memory_order_seq_cst)) != seen; };
    if (!spin_until(published)) {
      sleepers_.fetch_add(1, std::memory_order_seq_cst);
      while (!published()) generation_.wait(seen, std::memory_order_seq_cst);
      sleepers_.fetch_sub(1, std::memory_order_relaxed);
    }
    seen = now;
    if (callable_ == nullptr) return;
    run_part(p);
    if (remaining_.fetch_sub(1, std::memory_order_seq_cst) == 1 && caller_sleeps_.load(std::memory_order_seq_cst))
      remaining_.notify_one();
  }
}

std::int32_t usable_cores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
    const int count = CPU_COUNT(&cores);
    if (count > 0) return count;
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? static_cast<std::int32_t>(hardware) : 1;
}

}  // namespace jastrow::detail
