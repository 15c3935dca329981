// The ranks of a run without MPI in the way: the walker ranges of any layout tile the
// walkers in order, and a failure passed to share_failures() reaches every rank as the
// failure of the lowest rank that failed (ranks played in one process by a stand-in whose
// collectives return what the other ranks would have given).

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <jastrow/error.hpp>

#include "qmc/parallel/ranks.hpp"
#include "qmc/parallel/serial_ranks.hpp"
#include "qmc/parallel/shared_failure.hpp"

namespace {

TEST(RankWalkers, TileTheWalkersInOrderWithRangesWithinOneOfEachOther) {
  struct Layout {
    std::int32_t walkers;
    int ranks;
  };
  const Layout layouts[] = {{7, 1}, {7, 2}, {7, 4}, {60, 8}, {3, 5}, {2147483647, 15}};
  for (const Layout l : layouts) {
    std::int32_t next = 0, smallest = l.walkers, largest = 0;
    for (int r = 0; r < l.ranks; ++r) {
      const qmc::WalkerRange range = qmc::rank_walkers(l.walkers, r, l.ranks);
      EXPECT_EQ(range.first, next) << l.walkers << " over " << l.ranks << ", rank " << r;
      next = range.last;
      smallest = std::min(smallest, range.count());
      largest = std::max(largest, range.count());
    }
    EXPECT_EQ(next, l.walkers) << l.walkers << " over " << l.ranks;
    EXPECT_LE(largest - smallest, 1) << l.walkers << " over " << l.ranks;
  }
}

/// Rank `rank` of as many ranks as `failures` has, whose collectives give what each rank
/// passes: its failure's kind and, from the root of a broadcast, its message.
class StandInRanks final : public qmc::Ranks {
 public:
  StandInRanks(int rank, std::vector<int> kinds, std::vector<std::string> messages)
      : rank_(rank), kinds_(std::move(kinds)), messages_(std::move(messages)) {}
  int rank() const override { return rank_; }
  int size() const override { return static_cast<int>(kinds_.size()); }
  int node_size() const override { return size(); }
  std::vector<int> gather_each(int value) const override {
    std::vector<int> all = kinds_;
    all[static_cast<std::size_t>(rank_)] = value;
    return all;
  }
  void barrier() const override {}
  std::vector<std::vector<std::byte>> exchange(std::span<const qmc::Parcel>, std::span<const int>) const override {
    throw std::logic_error("exchange");
  }
  void broadcast(std::string& text, int root) const override {
    if (root != rank_) text = messages_[static_cast<std::size_t>(root)];
  }
  [[noreturn]] void abort(int) const override { throw std::logic_error("abort"); }

 protected:
  std::vector<double> gather_counts(std::span<const double> mine, const std::vector<int>&) const override {
    return {mine.begin(), mine.end()};
  }
  std::vector<std::int64_t> sum_each(std::span<const std::int64_t> mine) const override {
    return {mine.begin(), mine.end()};
  }

 private:
  int rank_;
  std::vector<int> kinds_;
  std::vector<std::string> messages_;
};

/// The message of the failure that share_failures() throws, with its kind's name.
std::string shared(const qmc::Ranks& ranks, const std::exception_ptr& mine) {
  try {
    qmc::share_failures(ranks, mine);
  } catch (const qmc::SharedFailure& failure) {
    try {
      std::rethrow_exception(failure.failure());
    } catch (const jastrow::InputError& error) {
      return std::string("input: ") + error.what();
    } catch (const std::bad_alloc&) {
      return "storage";
    } catch (const std::exception& error) {
      return std::string("other: ") + error.what();
    }
  }
  return "none";
}

TEST(ShareFailures, EveryRankThrowsTheLowestFailingRanksFailure) {
  // The kinds as share_failures() counts them: 0 none, 1 input, 2 storage, 3 other.
  const std::vector<std::string> messages{"", "run.toml:5: expected walkers", "", "the third rank's failure"};
  struct Case {
    const char* name;
    std::vector<int> kinds;
    std::string expected;
  };
  const Case cases[] = {
      {"no rank fails", {0, 0, 0, 0}, "none"},
      {"rank 1's input error", {0, 1, 0, 3}, "input: run.toml:5: expected walkers"},
      {"rank 2's storage before rank 3's", {0, 0, 2, 3}, "storage"},
      {"rank 3's other failure", {0, 0, 0, 3}, "other: the third rank's failure"},
  };
  for (const Case& c : cases) {
    for (int rank = 0; rank < 4; ++rank) {
      const StandInRanks ranks(rank, c.kinds, messages);
      std::exception_ptr mine;
      const int kind = c.kinds[static_cast<std::size_t>(rank)];
      const std::string& message = messages[static_cast<std::size_t>(rank)];
      if (kind == 1) mine = std::make_exception_ptr(jastrow::InputError(message));
      if (kind == 2) mine = std::make_exception_ptr(std::bad_alloc());
      if (kind == 3) mine = std::make_exception_ptr(std::runtime_error(message));
      EXPECT_EQ(shared(ranks, mine), c.expected) << c.name << ", on rank " << rank;
    }
  }
}

TEST(ShareFailures, ThisProcessAloneRethrowsItsOwnFailureAsItIs) {
  const qmc::Ranks& alone = qmc::this_process_alone();
  EXPECT_NO_THROW(qmc::share_failures(alone, nullptr));
  EXPECT_THROW(qmc::share_failures(alone, std::make_exception_ptr(jastrow::InputError("x"))), jastrow::InputError);
  EXPECT_THROW(qmc::share_failures(alone, std::make_exception_ptr(std::bad_alloc())), std::bad_alloc);
}

}  // namespace
