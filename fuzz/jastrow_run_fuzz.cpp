// Fuzz target: a whole run of jastrow on three arbitrary input files.

#include "fuzz/program_run_fuzz.hpp"
#include "programs/lib/bodies.hpp"

namespace {
fuzzing::FuzzedProgram program{evaluation::kProgram, {0, 1, 2}};
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::calibrate(program);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::fuzz_one_run(program, {reinterpret_cast<const char*>(data), size});
  return 0;
}
