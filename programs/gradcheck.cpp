// gradcheck: the analytic gradient and Laplacian of the electron-electron term against
// central finite differences, for electron 1.

#include "programs/lib/bodies.hpp"
#include "programs/lib/tavo_program.hpp"

int main(int argc, char** argv) {
  return tavo::tavo_program(gradcheck::kProgram, argc, argv);
}
