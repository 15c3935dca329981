#pragma once
// This process alone: one rank, whose gathers are copies.

#include "qmc/parallel/ranks.hpp"

namespace qmc {

class SerialRanks final : public Ranks {
 public:
  int rank() const override { return 0; }
  int size() const override { return 1; }
  int node_size() const override { return 1; }
  std::vector<int> gather_each(int value) const override { return {value}; }
  void barrier() const override {}
  /// This rank alone: nothing to send or receive.
  std::vector<std::vector<std::byte>> exchange(std::span<const Parcel> outgoing,
                                               std::span<const int> sources) const override;
  void broadcast(std::string&, int) const override {}
  [[noreturn]] void abort(int status) const override;

 protected:
  std::vector<double> gather_counts(std::span<const double> mine, const std::vector<int>&) const override {
    return {mine.begin(), mine.end()};
  }
  std::vector<std::int64_t> sum_each(std::span<const std::int64_t> mine) const override {
    return {mine.begin(), mine.end()};
  }
};

/// The one SerialRanks that a run without ranks of its own uses.
const Ranks& this_process_alone();

}  // namespace qmc
