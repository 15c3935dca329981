// The pool's threads and the hand-over of a call.
//
// A call is set up while the generation is odd and no thread is taking items, and published
// by making the generation even. A thread that sees a new even generation announces itself
// (active_) and looks at the generation once more before it takes an item: if the caller
// has meanwhile begun to set up another call, the thread withdraws; otherwise the caller,
// which waits for active_ to fall to 0 before it writes a call, waits for it. The caller
// waits for the items to be done (done_), not for the threads: a thread that comes late
// finds nothing left and withdraws.
//
// Each side that goes to sleep first announces it (sleepers_, caller_sleeps_) and then
// looks once more, and each side that wakes another first changes the watched value and
// then looks at the announcement: with both in sequentially consistent order, a change is
// never missed.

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

constexpr auto kOrder = std::memory_order_seq_cst;

}  // namespace

WorkerPool::WorkerPool(std::int32_t size)
    : size_(size > 0 ? size : 1), parts_(std::make_unique<Part[]>(static_cast<std::size_t>(size_))) {
  threads_.reserve(static_cast<std::size_t>(size_ - 1));
  for (std::int32_t p = 1; p < size_; ++p) threads_.emplace_back([this, p] { serve(p); });
}

WorkerPool::~WorkerPool() {
  stopping_.store(true, kOrder);
  generation_.fetch_add(2, kOrder);
  generation_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::run_item(std::int32_t k) noexcept {
  try {
    trampoline_(callable_, k);
  } catch (...) {
    const std::lock_guard<std::mutex> lock(failure_mutex_);
    if (!failure_ || k < failed_item_) {
      failure_ = std::current_exception();
      failed_item_ = k;
    }
  }
  if (done_.fetch_add(1, kOrder) + 1 == items_ && caller_sleeps_.load(kOrder)) done_.notify_one();
}

void WorkerPool::take_items(std::int32_t p) {
  for (std::int32_t q = 0; q < size_; ++q) {
    Part& part = parts_[static_cast<std::size_t>((p + q) % size_)];
    for (std::int32_t k; (k = part.next.fetch_add(1, std::memory_order_relaxed)) < part.end;) run_item(k);
  }
}

void WorkerPool::dispatch(std::int32_t items, void* callable, Trampoline trampoline) {
  generation_.fetch_add(1, kOrder);  // odd: a call is being set up
  while (active_.load(kOrder) != 0) relax();
  callable_ = callable;
  trampoline_ = trampoline;
  items_ = items;
  done_.store(0, std::memory_order_relaxed);
  for (std::int32_t p = 0; p < size_; ++p) {
    Part& part = parts_[static_cast<std::size_t>(p)];
    part.next.store(static_cast<std::int32_t>(static_cast<std::int64_t>(items) * p / size_), std::memory_order_relaxed);
    part.end = static_cast<std::int32_t>(static_cast<std::int64_t>(items) * (p + 1) / size_);
  }
  generation_.fetch_add(1, kOrder);  // even: published
  if (sleepers_.load(kOrder) > 0) generation_.notify_all();

  take_items(0);
  const auto finished = [this] { return done_.load(kOrder) == items_; };
  if (!spin_until(finished)) {
    caller_sleeps_.store(true, kOrder);
    for (std::int32_t done; (done = done_.load(kOrder)) != items_;) done_.wait(done, kOrder);
    caller_sleeps_.store(false, std::memory_order_relaxed);
  }
  if (failure_) {
    const std::exception_ptr first = failure_;
    failure_ = nullptr;
    std::rethrow_exception(first);
  }
}

void WorkerPool::serve(std::int32_t p) {
  std::uint64_t seen = 0;
  for (;;) {
    std::uint64_t now = 0;
    const auto published = [&] {
      now = generation_.load(kOrder);
      return now != seen && now % 2 == 0;
    };
    if (!spin_until(published)) {
      sleepers_.fetch_add(1, kOrder);
      while (!published()) generation_.wait(now, kOrder);
      sleepers_.fetch_sub(1, kOrder);
    }
    if (stopping_.load(kOrder)) return;
    active_.fetch_add(1, kOrder);
    if (generation_.load(kOrder) == now) {
      take_items(p);
      seen = now;
    }
    active_.fetch_sub(1, kOrder);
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
