#pragma once
// The check that the generated systems are ones the programs read: the jastrow program,
// run with --system on a generated directory, prints exactly what its body prints in the
// benchmark process on a graph that the benchmarks configure from the same files.

#include <string>

#include "bench/generated_system.hpp"

namespace bench {

/// Runs the check on `files` with the program at `program_path`: an empty string when the
/// two outputs are the same bytes, otherwise what went wrong.
std::string check_program_reads(const SystemFiles& files, const char* program_path);

}  // namespace bench
