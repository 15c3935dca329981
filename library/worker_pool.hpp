#pragma once
// A pool of threads that runs the items of one call side by side: run(items, item) calls
// item(k) for k = 0 .. items - 1 on the calling thread and the pool's threads, and returns
// when every item is done. The items are cut into one part per thread, part p in order
// first taken by thread p (the caller is thread 0), so that item k goes to the same thread
// call after call, with its data in that core's caches; a thread that has finished its own
// part takes the items still left in the others'. On a machine shared with other work, a
// thread that the system has put aside then holds up at most the one item it is running,
// never the call.
//
// The calls of a walk come microseconds apart, far sooner than a sleeping thread is woken,
// so a thread watches for the next call for a while (kSpinTime) before it sleeps; the caller
// wakes sleepers only when there are some. A call allocates nothing.
//
// One call at a time: the owner of the pool (an ensemble of walkers) serialises its calls.
// An exception thrown by an item is caught on its thread and the other items still run; run
// then rethrows the one of the lowest item.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace jastrow::detail {

class WorkerPool {
 public:
  /// A pool of `size` (>= 1) threads, the caller's included: size - 1 threads of its own.
  explicit WorkerPool(std::int32_t size);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  /// The threads a call runs on, the caller's included.
  std::int32_t size() const { return size_; }

  /// Runs item(k) for k = 0 .. items - 1 and waits for all of them.
  template <class Item>
  void run(std::int32_t items, Item& item) {
    dispatch(items, &item, [](void* callable, std::int32_t k) { (*static_cast<Item*>(callable))(k); });
  }

  /// How long a thread watches for the next call, and the caller for the end of its call,
  /// before it sleeps.
  static constexpr std::chrono::microseconds kSpinTime{200};

 private:
  using Trampoline = void (*)(void*, std::int32_t);
  /// The items of one thread's part: the next one to take and the end.
  struct alignas(64) Part {
    std::atomic<std::int32_t> next{0};
    std::int32_t end = 0;
  };

  void dispatch(std::int32_t items, void* callable, Trampoline trampoline);
  /// Takes and runs items, of part p first, then of the others, until none is left.
  void take_items(std::int32_t p);
  void run_item(std::int32_t k) noexcept;
  void serve(std::int32_t p);

  std::int32_t size_;
  std::unique_ptr<Part[]> parts_;

  // The call being run: written by the caller while no thread is taking items (active_ is
  // 0 and the generation odd), read by the threads once they have seen it published.
  void* callable_ = nullptr;
  Trampoline trampoline_ = nullptr;
  std::int32_t items_ = 0;

  /// Odd while the caller sets a call up, even once it is published; each call adds 2.
  std::atomic<std::uint64_t> generation_{0};
  /// The pool's threads taking items of the published call (or about to look whether they may).
  std::atomic<std::int32_t> active_{0};
  /// The items of the current call that are done.
  std::atomic<std::int32_t> done_{0};
  /// The threads asleep on generation_, or about to be.
  std::atomic<std::int32_t> sleepers_{0};
  /// Whether the caller sleeps on done_, waiting for a long call's items.
  std::atomic<bool> caller_sleeps_{false};
  /// Set by the destructor: the threads end.
  std::atomic<bool> stopping_{false};

  /// The exception of the lowest item that threw in the current call, if any.
  std::mutex failure_mutex_;
  std::exception_ptr failure_;
  std::int32_t failed_item_ = 0;

  std::vector<std::thread> threads_;
};

/// The number of cores the calling process may run on (its affinity mask), at least 1.
std::int32_t usable_cores();

}  // namespace jastrow::detail
