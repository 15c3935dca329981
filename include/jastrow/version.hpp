#pragma once

#include <string>

namespace jastrow {

/// The library's version, e.g. "0.1.0": the version the programs print with --version.
std::string version();

}  // namespace jastrow
