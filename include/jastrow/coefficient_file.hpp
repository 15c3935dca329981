#pragma once
// Coefficients written in the form of "jast_coeffs.txt", which read_system, the programs
// and the library read back bit for bit: the electron-nucleus coefficients one line per
// type, the electron-electron coefficients on one line, the three-body coefficients one
// line per type, each value with 17 significant digits. Or the whole system as a system
// description (TOML), which records the orders, kappa and the types with the coefficients.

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

/// Writes the whole system as a description file holds it (to_toml) to `path`, replaced
/// only once it is whole, as write_coefficients replaces its file; read_system and
/// read_fitting_coefficients read it back. Throws "PATH: expected a file that can be
/// written, found ..." when the file cannot be written.
void write_system(const std::string& path, const System& system);

/// Writes the coefficients of `system` to `path` in the form its name asks for: the whole
/// system (write_system) for a name ending in ".toml", else the form of "jast_coeffs.txt"
/// (write_coefficients). read_fitting_coefficients reads either back.
void write_coefficient_file(const std::string& path, const System& system);

}  // namespace jastrow
