/*
 * Supplies the operations of a lone rank that need more than a copy or an empty body.
 */
#include "qmc/parallel/serial_ranks.hpp"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace qmc {

void SerialRanks::abort(int status) const {
  // Flushed by hand, since _Exit runs no destructors or exit handlers and need not flush streams.
  std::fflush(stdout);
  std::_Exit(status);
}

std::vector<std::vector<std::byte>> SerialRanks::exchange(std::span<const Parcel> outgoing,
                                                          std::span<const int> sources) const {
  if (!outgoing.empty() || !sources.empty())
    throw std::logic_error("an exchange between ranks on a run of one rank");
  return {};
}

const Ranks& this_process_alone() {
  static const SerialRanks alone;
  return alone;
}

}  // namespace qmc
