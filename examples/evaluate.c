/* Evaluates the Jastrow factor of the water example through the C interface and prints J,
   exp(J), and the gradient and Laplacian of J with respect to the first electron.
     evaluate_c [DIRECTORY]      (default examples/water; the description is system.toml) */
#include <stdio.h>
#include <stdlib.h>

#include "jastrow.h"

static void check(int status) {
  if (status != JASTROW_OK) {
    fprintf(stderr, "evaluate_c: %s\n", jastrow_errmsg());
    exit(1);
  }
}

int main(int argc, char** argv) {
  jastrow_system* system;
  jastrow_evaluator* evaluator;
  jastrow_terms terms;
  int32_t nelec;
  check(jastrow_system_read(argc > 1 ? argv[1] : "examples/water", "system.toml", &system));
  check(jastrow_system_electrons(system, &nelec));
  double* positions = malloc(3 * (size_t)nelec * sizeof(double));
  double* gradient = malloc(3 * (size_t)nelec * sizeof(double));
  double* laplacian = malloc((size_t)nelec * sizeof(double));
  if (positions == NULL || gradient == NULL || laplacian == NULL) return 1;
  check(jastrow_system_file_positions(system, positions, 3 * (size_t)nelec));
  check(jastrow_evaluator_create(system, &evaluator));
  check(jastrow_evaluator_set_positions(evaluator, positions, 3 * (size_t)nelec));
  check(jastrow_evaluator_evaluate(evaluator, &terms, gradient, 3 * (size_t)nelec, laplacian, (size_t)nelec));
  printf("J = %.16E\nexp(J) = %.16E\n", terms.total, terms.factor);
  printf("gradient of electron 1 = %.16E %.16E %.16E\n", gradient[0], gradient[1], gradient[2]);
  printf("Laplacian of electron 1 = %.16E\n", laplacian[0]);
  jastrow_evaluator_free(evaluator);
  jastrow_system_free(system);
  free(positions);
  free(gradient);
  free(laplacian);
  return 0;
}
