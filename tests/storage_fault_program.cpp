// A test-only program: one of the two real programs with the storage request of one array
// entity made to fail. Usage: storage_fault_program PROGRAM ENTITY, with PROGRAM jastrow or
// gradcheck. The real program's body then runs through the shared main routine exactly as
// in the installed program, so the exit status and the streams are those of a real run.
// Built with the tests only, never installed.

#include <cstdio>
#include <string_view>

#include "programs/lib/bodies.hpp"
#include "programs/lib/tavo_program.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: storage_fault_program jastrow|gradcheck ENTITY\n");
    return 2;
  }
  const std::string_view program = argv[1];
  tavo::RunSettings settings;
  settings.fail_allocation_of = argv[2];
  if (program == "jastrow") return tavo::tavo_program(evaluation::kProgram, 1, argv, settings);
  if (program == "gradcheck") return tavo::tavo_program(gradcheck::kProgram, 1, argv, settings);
  std::fprintf(stderr, "storage_fault_program: unknown program '%s'\n", argv[1]);
  return 2;
}
