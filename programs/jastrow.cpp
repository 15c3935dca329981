// jastrow: the total Jastrow factor of the configuration in the input files, and the
// per-electron gradient and Laplacian of the three-body term in its three forms.

#include "programs/lib/bodies.hpp"
#include "programs/lib/tavo_program.hpp"

int main(int argc, char** argv) {
  return tavo::tavo_program(evaluation::kProgram, argc, argv);
}
