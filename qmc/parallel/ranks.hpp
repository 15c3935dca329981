#pragma once
// The processes (ranks) a run's walkers are spread over, and the few collective operations
// the sampler and the optimiser need; the sampler and the optimiser see only this
// interface, never MPI itself.
//
// The walkers are numbered 0 .. W-1; rank r of P owns the contiguous range
// [W r / P, W (r + 1) / P), so that every rank's walkers in rank order are all the walkers
// in walker order. A sum over walkers is taken only after gather_walkers() has brought
// every walker's terms to every rank, term by term in walker order: every rank then holds
// the same numbers, bit for bit, whatever the number of ranks and of threads.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qmc {

/// Bytes that one rank sends another (Ranks::exchange).
struct Parcel {
  int rank = 0;  ///< the rank it goes to
  std::span<const std::byte> bytes;
};

/// A contiguous range of walkers [first, last).
struct WalkerRange {
  std::int32_t first = 0, last = 0;
  std::int32_t count() const { return last - first; }
};

/// Rank `rank` of `ranks`' walkers of `walkers`: [walkers rank / ranks, walkers (rank + 1) / ranks).
inline WalkerRange rank_walkers(std::int32_t walkers, int rank, int ranks) {
  const auto w = static_cast<std::int64_t>(walkers);
  return {static_cast<std::int32_t>(w * rank / ranks), static_cast<std::int32_t>(w * (rank + 1) / ranks)};
}

/// Every rank's walkers of `walkers` spread evenly over `ranks` ranks, in rank order.
inline std::vector<WalkerRange> even_ranges(std::int32_t walkers, int ranks) {
  std::vector<WalkerRange> ranges(static_cast<std::size_t>(ranks));
  for (int r = 0; r < ranks; ++r) ranges[static_cast<std::size_t>(r)] = rank_walkers(walkers, r, ranks);
  return ranges;
}

class Ranks {
 public:
  virtual ~Ranks() = default;

  /// This process's number, from 0; rank 0 is the one that writes the output.
  virtual int rank() const = 0;
  /// The number of ranks, at least 1.
  virtual int size() const = 0;
  /// The ranks on this rank's node, this one included: they share the node's cores.
  virtual int node_size() const = 0;

  /// This rank's walkers of `walkers`.
  WalkerRange walkers(std::int32_t walkers) const { return rank_walkers(walkers, rank(), size()); }

  /// Every walker's `width` values, in walker order, on every rank. `mine` holds this
  /// rank's walkers' values (walkers(walkers).count() * width, in walker order). A
  /// collective: every rank calls it with the same `walkers` and `width`.
  std::vector<double> gather_walkers(std::span<const double> mine, std::int32_t walkers, std::size_t width) const;
  /// The same for walkers spread unevenly: rank r holds the contiguous range `ranges[r]`
  /// (the ranges in rank order, one after the other from walker 0), as a DMC's population
  /// between two balancings.
  std::vector<double> gather_ranges(std::span<const double> mine, const std::vector<WalkerRange>& ranges,
                                    std::size_t width) const;
  /// Every rank's `mine` (of the same length on every rank), one after the other in rank
  /// order, on every rank. A collective.
  std::vector<double> gather_ranks(std::span<const double> mine) const;
  /// Every rank's `value`, in rank order, on every rank. A collective.
  virtual std::vector<int> gather_each(int value) const = 0;
  /// The element-wise sum of every rank's `mine` (of the same length on every rank), on
  /// every rank: integers, whose sums are exact, so that the result does not depend on the
  /// order in which the ranks' values are added. A collective.
  std::vector<std::int64_t> sum_integers(std::span<const std::int64_t> mine) const;
  /// Sends each of `outgoing` to its rank and returns the bytes sent to this rank by each
  /// of `sources`, in their order: only the ranks named meet (every rank names the
  /// others it sends to and receives from alike, each pair at most once).
  virtual std::vector<std::vector<std::byte>> exchange(std::span<const Parcel> outgoing,
                                                       std::span<const int> sources) const = 0;
  /// Returns once every rank has come to it, the time it waited counted in wait_seconds():
  /// a driver that meets the other ranks once a step calls it first, so that the
  /// collectives after it count their own time alone. A collective.
  void wait_for_all() const;
  /// Returns once every rank has called it. A collective.
  virtual void barrier() const = 0;
  /// Rank `root`'s `text`, into `text` on every rank. A collective.
  virtual void broadcast(std::string& text, int root) const = 0;
  /// Ends every rank's process at once with exit status `status`: for a failure of this
  /// rank alone, while the others may wait for it in a collective.
  [[noreturn]] virtual void abort(int status) const = 0;

  /// The seconds spent in the gathers, sums and exchanges so far, and in wait_for_all() or
  /// before a gather of the walkers, waiting until every rank has come to it (the ranks'
  /// imbalance).
  double wait_seconds() const { return wait_seconds_; }
  double gather_seconds() const { return gather_seconds_; }

 protected:
  /// The gather itself: `counts[r]` values from rank r, concatenated in rank order.
  virtual std::vector<double> gather_counts(std::span<const double> mine, const std::vector<int>& counts) const = 0;
  /// The sum itself (see sum_integers).
  virtual std::vector<std::int64_t> sum_each(std::span<const std::int64_t> mine) const = 0;
  /// Adds the seconds since `start` to the communication's.
  void count_communication(std::chrono::steady_clock::time_point start) const;

 private:
  mutable double wait_seconds_ = 0, gather_seconds_ = 0;
};

}  // namespace qmc
