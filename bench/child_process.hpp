#pragma once
// A program run as a child process of the benchmark, to its end.

namespace bench {

/// Runs argv[0] with the arguments argv[1..] (the array ends with a null pointer) in the
/// current directory, its standard output written to `output_path`; true when it exits
/// with status 0.
bool run_to_completion(char* const* argv, const char* output_path);

}  // namespace bench
