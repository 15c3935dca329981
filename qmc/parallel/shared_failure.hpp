#pragma once
// Failures that every rank learns of. A rank that fails while the others go on to a
// collective would leave them waiting for ever; so wherever a failure can strike one rank
// alone (reading input, making the walkers), every rank passes its own failure to
// share_failures(), a collective, and all of them stop together with the same failure,
// which rank 0 alone reports.

#include <exception>

#include "qmc/parallel/ranks.hpp"

namespace qmc {

/// The failure of the lowest rank that failed, thrown on every rank: an input error
/// (jastrow::InputError), a shortage of storage (std::bad_alloc) or another failure
/// (std::runtime_error), with that rank's message.
class SharedFailure : public std::exception {
 public:
  explicit SharedFailure(std::exception_ptr failure) : failure_(std::move(failure)) {}
  const char* what() const noexcept override { return "a failure shared by every rank"; }
  const std::exception_ptr& failure() const { return failure_; }

 private:
  std::exception_ptr failure_;
};

/// A collective: each rank passes its own failure (null: none). Returns when no rank
/// failed. Of a single rank, the failure is rethrown as it is; of several, every rank
/// throws a SharedFailure with the lowest failing rank's failure.
void share_failures(const Ranks& ranks, const std::exception_ptr& failure);

}  // namespace qmc
