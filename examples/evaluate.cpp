// The Jastrow factor of the water example through the C++ face:
//   evaluate_cpp [EXAMPLES_DIRECTORY]
#include <cstdio>
#include <jastrow/jastrow.hpp>
#include <string>

int main(int argc, char** argv) {
  const std::string examples = argc > 1 ? argv[1] : "examples";
  const jastrow::SystemFiles water = jastrow::read_system(examples + "/water", "system.toml");
  jastrow::Evaluator evaluator(water.system);
  evaluator.set_positions(water.positions);
  const jastrow::Result r = evaluator.evaluate();
  std::printf("J = %.15g  exp(J) = %.15g\n", r.total, r.factor);
  std::printf("electron 0: gradient (%.6g, %.6g, %.6g), Laplacian %.6g\n", r.gradient[0], r.gradient[1],
              r.gradient[2], r.laplacian[0]);
}
