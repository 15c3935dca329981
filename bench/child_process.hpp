#pragma once
// A program run as a child process of the benchmark, to its end.

namespace bench {

/// Runs argv[0] with the arguments argv[1..] (the array ends with a null pointer) in the
/// current directory, its standard output written to `output_path` and, when
/// `error_path` is given, its standard error to that file; true when it exits with
/// `expected_status`.
bool run_to_completion(char* const* argv, const char* output_path, int expected_status = 0,
                       const char* error_path = nullptr);

}  // namespace bench
