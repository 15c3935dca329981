/* The plain C floor of a jastrow run: the three input files of the fixed system read with
 * C stdio (the same reads: each takes its values from a new line on, over as many lines as
 * it needs, and drops the rest of its last line), and as many values written in the same
 * records with printf. No C++ runtime, no entity code and no BLAS: what a statically
 * linked C program needs to do the input and output of a run, and nothing else. */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kElectrons = 10, kNuclei = 2, kEnCoefficients = 6, kEeCoefficients = 6, kEenCoefficients = 23 };

/* Reads `count` values into `values` from a new line of `file` on; 0 on success. */
static int read_values(FILE* file, double* values, int count) {
  char line[4096];
  int have = 0;
  while (have < count) {
    if (fgets(line, sizeof line, file) == NULL) return 1;
    for (char* c = line; *c != '\0'; ++c)
      if (*c == ',' || *c == '\t' || *c == '\n') *c = ' ';
      else if (*c == 'D' || *c == 'd') *c = 'E';
    char* position = line;
    while (have < count) {
      char* end = NULL;
      const double value = strtod(position, &end);
      if (end == position) break;
      values[have++] = value;
      position = end;
    }
  }
  return 0;
}

static int read_file(const char* name, double* values, const int* reads, int read_count) {
  FILE* file = fopen(name, "r");
  if (file == NULL) return 1;
  int failed = 0;
  for (int r = 0; r < read_count && !failed; ++r) {
    failed = read_values(file, values, reads[r]);
    values += reads[r];
  }
  fclose(file);
  return failed;
}

int main(void) {
  /* The positions, then the three-body coefficients (the values read_floor writes). */
  static double values[3 * kElectrons + 3 * kNuclei + kEenCoefficients];
  static double coefficient_values[kEnCoefficients + kEeCoefficients + kEenCoefficients];
  double* at = values;
  int positions[kElectrons];
  for (int i = 0; i < kElectrons; ++i) positions[i] = 3;
  int failed = read_file("elec_coord.txt", at, positions, kElectrons);
  at += 3 * kElectrons;
  failed = failed || read_file("geometry.txt", at, positions, kNuclei);
  at += 3 * kNuclei;
  const int coefficients[] = {kEnCoefficients, kEeCoefficients, kEenCoefficients};
  failed = failed || read_file("jast_coeffs.txt", coefficient_values, coefficients, 3);
  memcpy(at, coefficient_values + kEnCoefficients + kEeCoefficients, sizeof(double) * kEenCoefficients);
  if (failed) {
    fputs("c_floor: cannot read the input files\n", stderr);
    return 1;
  }
  const int value_count = (int)(sizeof values / sizeof values[0]);
  printf(" J_ee =  % .16E\n", values[0]);
  printf(" J_en =  % .16E\n", values[1]);
  printf(" J_een =  % .16E\n", values[2]);
  printf(" J = J_ee + J_en + J_een =  % .16E\n", values[3]);
  printf(" The total Jastrow factor\n % .16E\n", values[4]);
  const char* labels[] = {"REF", "X", "BLAS"};
  for (int l = 0; l < 3; ++l) {
    printf(" %s\n", labels[l]);
    for (int n = 0; n < 4 * kElectrons; ++n)
      printf(" % .16E%s", values[n % value_count], n % 4 == 3 ? "\n" : "");
  }
  return fflush(stdout) == 0 ? 0 : 1;
}
