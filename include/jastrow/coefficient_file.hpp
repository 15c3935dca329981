#pragma once
// Coefficients written in the form of "jast_coeffs.txt", which read_system, the programs
// and the library read back bit for bit: the electron-nucleus coefficients one line per
// type, the electron-electron coefficients on one line, the three-body coefficients one
// line per type, each value with 17 significant digits.

#include <span>
#include <string>

#include "jastrow/system.hpp"

namespace jastrow {

/// Writes `coefficients` (parameter_count(description) finite values, in the library's
/// order) to `path`. The file is replaced only once it is whole: the values are written
/// beside it under a temporary name, flushed to the disk and renamed over it, so that on
/// any failure a previous file is as it was. Throws InputError on a wrong count or a value
/// that is not finite, and "PATH: expected a file that can be written, found ..." when the
/// file cannot be written.
void write_coefficients(const std::string& path, const Description& description,
                        std::span<const double> coefficients);

}  // namespace jastrow
