#pragma once
// The library's errors from the core's: the core stops a computation with tavo::InputError,
// tavo::StorageFailure or a standard exception; the face hands them to its caller as
// jastrow::InputError, jastrow::StorageError or jastrow::Error with the same message.

#include <cmath>
#include <cstddef>
#include <exception>
#include <new>
#include <optional>
#include <span>
#include <string>

#include "entities/run_errors.hpp"
#include "jastrow/error.hpp"
#include "system/input_error.hpp"

namespace jastrow::detail {

/// Calls `work` and rethrows whatever the core throws as an error of the library.
template <class Work>
decltype(auto) translating_errors(Work&& work) {
  try {
    return work();
  } catch (const jastrow::Error&) {
    throw;
  } catch (const tavo::InputError& error) {
    throw jastrow::InputError(error.what());
  } catch (const tavo::StorageFailure& failure) {
    throw jastrow::StorageError(failure.what());
  } catch (const std::bad_alloc&) {
    throw jastrow::StorageError("storage for the evaluation could not be obtained");
  } catch (const std::exception& error) {
    throw jastrow::Error(std::string("internal error: ") + error.what());
  }
}

/// The index of the first value that is not finite, if there is one: what every check of
/// values given to the face looks for before it names the value in its message.
inline std::optional<std::size_t> first_non_finite(std::span<const double> values) {
  for (std::size_t n = 0; n < values.size(); ++n)
    if (!std::isfinite(values[n])) return n;
  return std::nullopt;
}

/// An InputError "WHAT: expected EXPECTED, found FOUND", the form of the core's messages.
inline jastrow::InputError input_error(const std::string& what, const std::string& expected,
                                       const std::string& found) {
  return jastrow::InputError(what + ": expected " + expected + ", found " + found);
}

}  // namespace jastrow::detail
