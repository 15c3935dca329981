// The pool that runs an ensemble's walkers: every item of a call runs exactly once, on the
// caller and the pool's threads; a thread held up by a long item leaves the rest of its part
// to the others; the lowest item's exception is rethrown after every other item has run;
// and calls after the threads have gone to sleep are run as well.

#include "library/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using jastrow::detail::WorkerPool;

TEST(WorkerPool, RunsEveryItemOnceForAnyNumberOfItemsAndThreads) {
  for (const std::int32_t threads : {1, 2, 5}) {
    WorkerPool pool(threads);
    EXPECT_EQ(pool.size(), threads);
    for (const std::int32_t items : {0, 1, 3, 5, 64, 1000}) {
      std::vector<std::atomic<int>> runs(static_cast<std::size_t>(items));
      auto item = [&](std::int32_t k) { runs[static_cast<std::size_t>(k)].fetch_add(1); };
      pool.run(items, item);
      for (std::int32_t k = 0; k < items; ++k)
        EXPECT_EQ(runs[static_cast<std::size_t>(k)].load(), 1) << "item " << k << " of " << items << " on " << threads;
    }
  }
}

TEST(WorkerPool, ThreadsTakeOverThePartOfAThreadHeldUp) {
  // Part 1 of a call of 16 items on 2 threads is items 8..15; item 8 takes 200 ms, the
  // others 20 ms: whichever thread runs item 8, the other runs some of 9..15.
  WorkerPool pool(2);
  std::vector<std::thread::id> ran_on(16);
  auto item = [&](std::int32_t k) {
    ran_on[static_cast<std::size_t>(k)] = std::this_thread::get_id();
    std::this_thread::sleep_for(std::chrono::milliseconds(k == 8 ? 200 : 20));
  };
  pool.run(16, item);
  int on_the_other = 0;
  for (std::size_t k = 9; k < 16; ++k) on_the_other += ran_on[k] != ran_on[8] ? 1 : 0;
  EXPECT_GT(on_the_other, 0);
}

TEST(WorkerPool, RethrowsTheLowestItemsExceptionAfterEveryItemHasRun) {
  WorkerPool pool(3);
  std::atomic<int> runs{0};
  auto item = [&](std::int32_t k) {
    runs.fetch_add(1);
    if (k == 7 || k == 20) throw std::runtime_error("item " + std::to_string(k));
  };
  try {
    pool.run(30, item);
    FAIL() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "item 7");
  }
  EXPECT_EQ(runs.load(), 30);
  // The next call starts clean.
  runs = 0;
  auto quiet = [&](std::int32_t) { runs.fetch_add(1); };
  pool.run(30, quiet);
  EXPECT_EQ(runs.load(), 30);
}

TEST(WorkerPool, CallsAfterTheThreadsHaveGoneToSleepAreRun) {
  WorkerPool pool(4);
  for (int call = 0; call < 3; ++call) {
    std::this_thread::sleep_for(WorkerPool::kSpinTime * 10);
    std::atomic<int> runs{0};
    auto item = [&](std::int32_t) { runs.fetch_add(1); };
    pool.run(40, item);
    EXPECT_EQ(runs.load(), 40);
  }
}

}  // namespace
