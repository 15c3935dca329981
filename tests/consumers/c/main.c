/* Evaluates the system of a directory through the installed package, as any C program
   built with pkg-config would:  c_consumer DIRECTORY [DESCRIPTION] */
#include <jastrow.h>
#include <stdio.h>
#include <stdlib.h>

/* Each library call runs only if the one before it returned JASTROW_OK, because || stops at the
   first failure, so jastrow_errmsg() is read right after the call that failed. The exit status is
   0 on success, 1 on failure and 2 without a directory argument. */
int main(int argc, char** argv) {
  jastrow_system* system = NULL;
  jastrow_evaluator* evaluator = NULL;
  jastrow_terms terms;
  int32_t nelec = 0;
  if (argc < 2) return 2;
  if (jastrow_system_read(argv[1], argc > 2 ? argv[2] : NULL, &system) != JASTROW_OK ||
      jastrow_system_electrons(system, &nelec) != JASTROW_OK) {
    fprintf(stderr, "c_consumer: %s\n", jastrow_errmsg());
    return 1;
  }
  /* The electron count must be known before this buffer of three coordinates per electron can be
     sized. */
  double* positions = malloc(3 * (size_t)nelec * sizeof(double));
  if (positions == NULL) return 1;
  if (jastrow_system_file_positions(system, positions, 3 * (size_t)nelec) != JASTROW_OK ||
      jastrow_evaluator_create(system, &evaluator) != JASTROW_OK ||
      jastrow_evaluator_set_positions(evaluator, positions, 3 * (size_t)nelec) != JASTROW_OK ||
      jastrow_evaluator_evaluate(evaluator, &terms, NULL, 0, NULL, 0) != JASTROW_OK) {
    fprintf(stderr, "c_consumer: %s\n", jastrow_errmsg());
    return 1;
  }
  printf("jastrow %s: J = %.17g, exp(J) = %.17g\n", jastrow_version(), terms.total, terms.factor);
  jastrow_evaluator_free(evaluator);
  jastrow_system_free(system);
  free(positions);
  return 0;
}
