#pragma once
// The input errors of the Monte Carlo client are the library's: jastrow::InputError, with
// the message jastrow-vmc prints after its name,
// "run.toml:4: expected sampling.walkers as an integer >= 1, found the integer 0".

#include <string>

#include <jastrow/error.hpp>

namespace qmc {

/// "FILE:LINE: expected EXPECTED, found FOUND" (without ":LINE" when line is 0).
inline jastrow::InputError input_error(const std::string& file, int line, const std::string& expected,
                                       const std::string& found) {
  return jastrow::InputError(file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": expected " +
                             expected + ", found " + found);
}

}  // namespace qmc
