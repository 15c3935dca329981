/*
 * Puts argument checks and timing around the collectives that a derived class supplies. The
 * gathers of walkers first meet at a barrier, so that waiting and transfer are counted apart; the
 * other gather and the sum count their whole time as communication. The two totals are mutable,
 * which lets these const methods add to them.
 */
#include "qmc/parallel/ranks.hpp"

#include <chrono>
#include <limits>

#include <jastrow/error.hpp>

namespace qmc {

std::vector<double> Ranks::gather_walkers(std::span<const double> mine, std::int32_t walkers,
                                          std::size_t width) const {
  // For 10 walkers on 4 ranks the ranges start at 0, 2, 5 and 7, so the ranks give 2, 3, 2 and 3
  // walkers.
  return gather_ranges(mine, even_ranges(walkers, size()), width);
}

std::vector<double> Ranks::gather_ranges(std::span<const double> mine, const std::vector<WalkerRange>& ranges,
                                         std::size_t width) const {
  const auto start = std::chrono::steady_clock::now();
  // MPI counts and offsets are ints: the whole gather must fit in one.
  const std::size_t total = static_cast<std::size_t>(ranges.back().last) * width;
  // This depends only on arguments that are the same on every rank, so either all ranks throw here
  // or none does. Once it passes, the narrowing of each rank's count below cannot overflow.
  if (total > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw jastrow::UsageError("gather over ranks: " + std::to_string(total) +
                              " values of all walkers, more than one gather holds");
  // Counts are in values, not walkers: ranges [0, 3) and [3, 7) of width 2 give 6 and 8.
  std::vector<int> counts(static_cast<std::size_t>(size()));
  for (int r = 0; r < size(); ++r)
    counts[static_cast<std::size_t>(r)] =
        static_cast<int>(static_cast<std::size_t>(ranges[static_cast<std::size_t>(r)].count()) * width);
  const auto expected = static_cast<std::size_t>(counts[static_cast<std::size_t>(rank())]);
  if (mine.size() != expected)
    throw jastrow::UsageError("gather over ranks: expected " + std::to_string(expected) +
                              " values of this rank's walkers, found " + std::to_string(mine.size()));
  // A barrier first, so that the two times part the waits for the slowest rank from the
  // transfer.
  barrier();
  const auto all_there = std::chrono::steady_clock::now();
  std::vector<double> all = gather_counts(mine, counts);
  // Added only after the gather has returned, so a call that throws leaves both totals unchanged.
  wait_seconds_ += std::chrono::duration<double>(all_there - start).count();
  gather_seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - all_there).count();
  return all;
}

std::vector<double> Ranks::gather_ranks(std::span<const double> mine) const {
  const auto start = std::chrono::steady_clock::now();
  // Each rank fills in its own length for all the others, which is why the lengths must agree.
  std::vector<double> all = gather_counts(mine, std::vector<int>(static_cast<std::size_t>(size()), static_cast<int>(mine.size())));
  count_communication(start);
  return all;
}

std::vector<std::int64_t> Ranks::sum_integers(std::span<const std::int64_t> mine) const {
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::int64_t> sum = sum_each(mine);
  count_communication(start);
  return sum;
}

void Ranks::wait_for_all() const {
  const auto start = std::chrono::steady_clock::now();
  barrier();
  wait_seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Ranks::count_communication(std::chrono::steady_clock::time_point start) const {
  gather_seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace qmc
