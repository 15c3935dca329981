#pragma once
// A pool of threads that runs one call's parts side by side: run(parts, part) calls
// part(0) on the calling thread and part(1) .. part(parts - 1) on the pool's threads, and
// returns when every part is done. The calls of a walk come microseconds apart, far
// sooner than a sleeping thread is woken, so a thread that has run its part keeps
// watching for the next call for a while (kSpinTime) before it sleeps; the caller wakes
// sleepers only when there are some. A call allocates nothing.
//
// One call at a time: the owner of the pool (an ensemble of walkers) serialises its calls.
// An exception thrown by a part is caught on its thread; after every part has finished, run
// rethrows the one of the lowest part.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

namespace jastrow::detail {

class WorkerPool {
 public:
  /// A pool for calls of up to `size` parts (>= 1): size - 1 threads of its own.
  explicit WorkerPool(std::int32_t size);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  /// The largest number of parts of a call: the pool's threads and the caller.
  std::int32_t size() const { return static_cast<std::int32_t>(threads_.size()) + 1; }

  /// Runs part(p) for p = 0 .. size() - 1 and waits for all of them.
  template <class Part>
  void run(Part& part) {
    dispatch(&part, [](void* callable, std::int32_t p) { (*static_cast<Part*>(callable))(p); });
  }

  /// How long a thread that has finished its part watches for the next call before it
  /// sleeps.
  static constexpr std::chrono::microseconds kSpinTime{200};

 private:
  using Trampoline = void (*)(void*, std::int32_t);
  void dispatch(void* callable, Trampoline trampoline);
  /// Runs part p, keeping what it throws.
  void run_part(std::int32_t p) noexcept;
  void serve(std::int32_t p);

  // The call being run: written by the caller before it publishes the call's generation,
  // read by the threads after they have seen it.
  void* callable_ = nullptr;
  Trampoline trampoline_ = nullptr;
  /// The exception of each part of the call (empty: none).
  std::vector<std::exception_ptr> failures_;

  /// The number of calls published; a change tells the threads to run their parts. The
  /// destructor publishes one with no callable, which tells them to end.
  std::atomic<std::uint64_t> generation_{0};
  /// The threads asleep on generation_, or about to be.
  std::atomic<std::int32_t> sleepers_{0};
  /// The parts of the current call on the pool's threads still running.
  std::atomic<std::int32_t> remaining_{0};
  /// Whether the caller sleeps on remaining_, waiting for a long call's parts.
  std::atomic<bool> caller_sleeps_{false};
  std::vector<std::thread> threads_;
};

/// The number of cores the calling process may run on (its affinity mask), at least 1.
std::int32_t usable_cores();

}  // namespace jastrow::detail
