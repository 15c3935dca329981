// Fuzz target: a whole run of gradcheck on three arbitrary input files (it reads
// "jast_coeffs.txt", then "elec_coord.txt", and never "geometry.txt").

#include "fuzz/program_run_fuzz.hpp"
#include "programs/lib/bodies.hpp"

namespace {
fuzzing::FuzzedProgram program{gradcheck::kProgram, {2, 0}};
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::calibrate(program);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::fuzz_one_run(program, {reinterpret_cast<const char*>(data), size});
  return 0;
}
