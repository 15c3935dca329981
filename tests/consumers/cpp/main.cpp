// Evaluates the system of a directory through the installed package:
//   cpp_consumer DIRECTORY [DESCRIPTION]
#include <cstdio>
#include <jastrow/jastrow.hpp>

// Reads the files, gives the system to an evaluator and then the positions, and prints the
// evaluated result. A jastrow::Error from any of these steps skips the rest and returns 1; a
// missing directory argument returns 2.
int main(int argc, char** argv) {
  if (argc < 2) return 2;
  try {
    const jastrow::SystemFiles files = jastrow::read_system(argv[1], argc > 2 ? argv[2] : "");
    jastrow::Evaluator evaluator(files.system);
    evaluator.set_positions(files.positions);
    const jastrow::Result r = evaluator.evaluate();
    std::printf("jastrow %s: J = %.17g, exp(J) = %.17g, laplacian[0] = %.17g\n", jastrow::version().c_str(), r.total,
                r.factor, r.laplacian[0]);
  } catch (const jastrow::Error& error) {
    std::fprintf(stderr, "cpp_consumer: %s\n", error.what());
    return 1;
  }
  return 0;
}
