/*
 * Turns each rank's exception into a kind and a message, which can travel between processes as an
 * exception_ptr cannot, and builds the chosen one anew on every rank.
 */
#include "qmc/parallel/shared_failure.hpp"

#include <new>
#include <stdexcept>
#include <string>

#include <jastrow/error.hpp>

namespace qmc {
namespace {

enum Kind : int { kNone = 0, kInput, kStorage, kOther };

Kind kind_of(const std::exception_ptr& failure, std::string& message) {
  if (!failure) return kNone;
  try {
    std::rethrow_exception(failure);
  } catch (const jastrow::InputError& error) {
    message = error.what();
    return kInput;
  } catch (const std::bad_alloc&) {
    // The message stays empty: bad_alloc is rebuilt without one.
    return kStorage;
  } catch (const std::exception& error) {
    message = error.what();
    return kOther;
  } catch (...) {
    message = "a failure of unknown kind";
    return kOther;
  }
}

}  // namespace

void share_failures(const Ranks& ranks, const std::exception_ptr& failure) {
  if (ranks.size() == 1) {
    if (failure) std::rethrow_exception(failure);
    return;
  }
  std::string message;
  const Kind mine = kind_of(failure, message);
  const std::vector<int> kinds = ranks.gather_each(mine);
  // Kinds {0, 3, 1} choose rank 1, so every rank throws its runtime_error and rank 2's input error
  // is not passed on.
  int first = 0;
  while (first < ranks.size() && kinds[static_cast<std::size_t>(first)] == kNone) ++first;
  if (first == ranks.size()) return;
  // Called for every kind, and replaces the message of a later rank that failed too.
  ranks.broadcast(message, first);
  switch (kinds[static_cast<std::size_t>(first)]) {
    case kInput: throw SharedFailure(std::make_exception_ptr(jastrow::InputError(message)));
    case kStorage: throw SharedFailure(std::make_exception_ptr(std::bad_alloc()));
    default: throw SharedFailure(std::make_exception_ptr(std::runtime_error(message)));
  }
}

}  // namespace qmc
