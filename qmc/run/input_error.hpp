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
  // Appended in place: GCC 12 takes the inlined ":" + std::to_string(line) for an
  // overlapping copy (-Wrestrict) in some callers.
  std::string text = file;
  if (line > 0) {
    text += ':';
    text += std::to_string(line);
  }
  text += ": expected ";
  text += expected;
  text += ", found ";
  text += found;
  return jastrow::InputError(text);
}

}  // namespace qmc
