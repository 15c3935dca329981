#ifndef JASTROW_H
#define JASTROW_H
/*
 * The C interface of the Jastrow factor library: the exponential of an
 * electron-electron, an electron-nucleus and a three-body term, with the gradient and
 * Laplacian of J with respect to every electron.
 *
 *   jastrow_system* system;
 *   jastrow_evaluator* evaluator;
 *   jastrow_terms terms;
 *   int32_t nelec;
 *   if (jastrow_system_read("examples/water", "system.toml", &system) != JASTROW_OK)
 *     fprintf(stderr, "%s\n", jastrow_errmsg());
 *   jastrow_system_electrons(system, &nelec);
 *   jastrow_system_file_positions(system, positions, 3 * nelec);    (3 * nelec doubles)
 *   jastrow_evaluator_create(system, &evaluator);
 *   jastrow_evaluator_set_positions(evaluator, positions, 3 * nelec);
 *   jastrow_evaluator_evaluate(evaluator, &terms, gradient, 3 * nelec, laplacian, nelec);
 *   jastrow_evaluator_free(evaluator);
 *   jastrow_system_free(system);
 *
 * examples/evaluate.c is the same with every status checked.
 *
 * Handles. A jastrow_system is immutable once made: any number of threads may use one
 * at the same time (to query it or to create evaluators from it). A jastrow_evaluator is
 * one complete evaluation state for one system; several may exist at once, each used by
 * one thread at a time. An evaluator keeps its own copy of what it needs from the system,
 * so the system may be freed while evaluators made from it live on.
 *
 * Status. Every function that can fail returns an int status: JASTROW_OK (0) or one of
 * the codes below. No C++ exception ever leaves a function of this interface.
 *
 * Messages. Every call that returns a status records a message in the calling thread,
 * read with jastrow_errmsg(): the empty string after JASTROW_OK, otherwise one line
 * "WHAT: expected ..., found ...", e.g.
 *   "positions: expected 30 values, found 29 values".
 * A call on an evaluator records the same message in that evaluator as well, read with
 * jastrow_evaluator_errmsg(). The text belongs to the library and stays valid until the
 * next status-returning call on the same thread (jastrow_errmsg) or on the same evaluator
 * (jastrow_evaluator_errmsg), or until the evaluator is freed.
 *
 * After an error. A call that fails writes no output argument (creation sets *system or
 * *evaluator to NULL). After JASTROW_INPUT_ERROR, JASTROW_USAGE_ERROR or
 * JASTROW_INVALID_ARGUMENT the handle is exactly as it was before the call: an evaluator
 * keeps its positions and parameters and gives the same results as before, bit for
 * bit. After JASTROW_STORAGE_ERROR an evaluator holds no results: setting positions
 * again and evaluating retries. After JASTROW_INTERNAL_ERROR only
 * jastrow_evaluator_errmsg and jastrow_evaluator_free are meaningful.
 *
 * Arrays. Every array is in the caller's storage and is passed as a pointer and its
 * length in elements; the length must be exactly the one stated at the declaration
 * (otherwise JASTROW_INPUT_ERROR, "WHAT: expected N values, found M values"). A null
 * pointer where an array is required is JASTROW_INVALID_ARGUMENT. Layouts:
 *   positions    3 * electrons doubles: x, y, z of electron 0, then of electron 1, ...
 *   derivatives  4 * electrons doubles: the x, y, z derivative and the Laplacian with
 *                respect to electron 0, then electron 1, ...
 *   parameters   nparam doubles (nparam from jastrow_system_parameter_count): the
 *                coefficients in the order of "jast_coeffs.txt"
 * which is a Fortran positions(3, nelec) or derivatives(4, nelec) array as it stands.
 * The position or gradient of one electron is 3 doubles, x, y, z, passed without a length.
 * Derivatives with respect to the parameters are parameter-major: everything of
 * parameter 0, then of parameter 1, ...; within a parameter, electron by electron.
 *
 * Floating point. Each call runs with subnormal numbers flushed to zero and leaves the
 * caller's floating-point mode as it was.
 */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The status codes. */
enum {
  JASTROW_OK = 0,
  /* Bad input: a data file or a description that cannot be read, a system, positions or
     parameters that break a constraint (a value out of range or not finite, a wrong
     length), a system the machine cannot hold. */
  JASTROW_INPUT_ERROR = 1,
  /* A call the evaluator's state does not allow: an evaluation, derivatives, positions or
     a move asked for before any positions were set, an acceptance without a pending
     proposal or of one whose ratio is not finite and positive, file positions of a
     system made in code. */
  JASTROW_USAGE_ERROR = 2,
  /* Storage for an array of the evaluation (or for a handle) could not be obtained. */
  JASTROW_STORAGE_ERROR = 3,
  /* A failure inside the library that no input explains. */
  JASTROW_INTERNAL_ERROR = 4,
  /* A null handle, a null pointer where an array, a string or an output is required, or
     a term or form that is not one of the values below. */
  JASTROW_INVALID_ARGUMENT = 5
};

/* The terms of the Jastrow factor (the `term` of jastrow_evaluator_derivatives). */
enum { JASTROW_TERM_EE = 0, JASTROW_TERM_EN = 1, JASTROW_TERM_EEN = 2 };
/* The two forms of the three-body derivatives (the `form` of
   jastrow_evaluator_een_derivatives): the reference loops and the matrix products. */
enum { JASTROW_FORM_REFERENCE = 0, JASTROW_FORM_BLAS = 1 };

typedef struct jastrow_system jastrow_system;
typedef struct jastrow_evaluator jastrow_evaluator;
typedef struct jastrow_walkers jastrow_walkers;

/* The values of one evaluation. */
typedef struct jastrow_terms {
  double ee;     /* the electron-electron term */
  double en;     /* the electron-nucleus term */
  double een;    /* the three-body term */
  double total;  /* J = ee + en + een */
  double factor; /* exp(J) */
} jastrow_terms;

/* The library's version, e.g. "0.1.0" (static storage). */
const char* jastrow_version(void);

/* The message of the calling thread's most recent status-returning call ("" after
   JASTROW_OK). Never NULL. */
const char* jastrow_errmsg(void);

/* ---- Systems ---------------------------------------------------------------------- */

/* A system made in code; *system is the new handle, or NULL on failure.
   - electrons >= 1; spin_up in 0..electrons: electrons 0..spin_up-1 are spin-up;
   - nucleus_types: `nuclei` values (nuclei >= 1), the type (>= 1) of each nucleus; the
     largest is the number of types, `types`;
   - kappa: the rescaling exponent, finite and > 0;
   - electron_nucleus_order >= 1, electron_electron_order >= 1, three_body_order >= 0
     (below 2 the three-body term is 0);
   - nuclear_positions: 3 * nuclei values, x, y, z of each nucleus in turn;
   - coefficients: (electron_nucleus_order + 1) * types + electron_electron_order + 1
     + C * types values, in the order of "jast_coeffs.txt": the electron-nucleus ones
     (type 1's first), the electron-electron ones, the three-body ones (type 1's first),
     where C, the three-body coefficients per type, is 23 at order 5; 0, 0, 2, 6, 13, 37,
     55, 78 at orders 0, 1, 2, 3, 4, 6, 7, 8.
   JASTROW_INPUT_ERROR when a constraint is broken or a value is not finite. */
int jastrow_system_create(int32_t electrons, int32_t spin_up, const int32_t* nucleus_types, size_t nuclei,
                          double kappa, int32_t electron_nucleus_order, int32_t electron_electron_order,
                          int32_t three_body_order, const double* nuclear_positions,
                          size_t nuclear_positions_length, const double* coefficients,
                          size_t coefficients_length, jastrow_system** system);

/* A system read from the description file `description` (relative to `directory`; NULL
   or "" for the fixed system: ten electrons, two nuclei of type 1, orders 5, kappa 0.6)
   and the files "elec_coord.txt", "geometry.txt" and "jast_coeffs.txt" of the
   description's folder (of `directory` without one), as the programs read them with
   --system: the last two only when the description does not hold the nuclei and the
   coefficients, every file held to the system's counts. The electron positions of
   "elec_coord.txt" are kept with the system (jastrow_system_file_positions). *system is
   the new handle, or NULL on failure. JASTROW_INPUT_ERROR with the messages the programs
   print, e.g. for a missing directory or file. */
int jastrow_system_read(const char* directory, const char* description, jastrow_system** system);

/* The number of electrons of the system. */
int jastrow_system_electrons(const jastrow_system* system, int32_t* electrons);

/* The electron positions read with the system from "elec_coord.txt", into `positions`
   of length 3 * electrons. JASTROW_USAGE_ERROR for a system made in code. */
int jastrow_system_file_positions(const jastrow_system* system, double* positions, size_t length);

/* The number of parameters of the system: its coefficients, as many as
   jastrow_system_create takes. */
int jastrow_system_parameter_count(const jastrow_system* system, int32_t* parameters);

/* Frees a system; NULL is a no-op. Evaluators made from it are not affected. */
void jastrow_system_free(jastrow_system* system);

/* ---- Evaluators ------------------------------------------------------------------- */

/* A new evaluator for `system`, without positions; *evaluator is the new handle, or
   NULL on failure. */
int jastrow_evaluator_create(const jastrow_system* system, jastrow_evaluator** evaluator);

/* Frees an evaluator; NULL is a no-op. */
void jastrow_evaluator_free(jastrow_evaluator* evaluator);

/* The message of the most recent status-returning call on `evaluator` ("" after
   JASTROW_OK or before any call). Never NULL; a fixed text for a null handle. */
const char* jastrow_evaluator_errmsg(const jastrow_evaluator* evaluator);

/* Sets all electron positions: `positions` of length 3 * electrons, finite values. */
int jastrow_evaluator_set_positions(jastrow_evaluator* evaluator, const double* positions, size_t length);

/* The current positions into `positions` of length 3 * electrons. JASTROW_USAGE_ERROR
   before the first positions were set. */
int jastrow_evaluator_positions(jastrow_evaluator* evaluator, double* positions, size_t length);

/* Evaluates at the current positions: the terms, J and exp(J) into *terms; the gradient
   of J (3 * electrons values, x, y, z per electron) into `gradient` and its Laplacian
   (electrons values) into `laplacian`. Either array is optional: NULL (whatever its
   length) or a length of 0 leaves it unwritten. JASTROW_USAGE_ERROR before any
   positions. */
int jastrow_evaluator_evaluate(jastrow_evaluator* evaluator, jastrow_terms* terms, double* gradient,
                               size_t gradient_length, double* laplacian, size_t laplacian_length);

/* The derivatives of one term (JASTROW_TERM_*) into `derivatives` of length
   4 * electrons (the derivative layout). JASTROW_USAGE_ERROR before any positions. */
int jastrow_evaluator_derivatives(jastrow_evaluator* evaluator, int term, double* derivatives, size_t length);

/* The three-body derivatives by one form (JASTROW_FORM_*) into `derivatives` of length
   4 * electrons. JASTROW_USAGE_ERROR before any positions. */
int jastrow_evaluator_een_derivatives(jastrow_evaluator* evaluator, int form, double* derivatives,
                                      size_t length);

/* The current parameters into `parameters` of length nparam (the parameter layout):
   the system's coefficients until jastrow_evaluator_set_parameters changes them. */
int jastrow_evaluator_parameters(jastrow_evaluator* evaluator, double* parameters, size_t length);

/* Sets all parameters: `parameters` of length nparam, finite values. The positions
   are kept; the next evaluation uses the new coefficients. */
int jastrow_evaluator_set_parameters(jastrow_evaluator* evaluator, const double* parameters, size_t length);

/* The derivatives with respect to every parameter p at the current positions, with nparam
   the number of parameters and nelec the number of electrons:
   - value      nparam values: dJ/dp;
   - gradient   nparam * nelec * 3 values, for each parameter, for each electron, x, y, z:
                [(p * nelec + i) * 3 + x] = d(grad_i J)_x/dp (a Fortran gradient(3, nelec,
                nparam));
   - laplacian  nparam * nelec values, for each parameter, for each electron:
                [p * nelec + i] = d(lapl_i J)/dp (a Fortran laplacian(nelec, nparam));
   - kinetic    nparam values: dT/dp of the local kinetic energy
                T = -1/2 sum_i (lapl_i J + |grad_i J|^2).
   Every array is required, none may be NULL: the kinetic derivatives are made from the
   gradient and Laplacian ones, so leaving one out would save no work.
   JASTROW_USAGE_ERROR before any positions. */
int jastrow_evaluator_parameter_derivatives(jastrow_evaluator* evaluator, double* value, size_t value_length,
                                            double* gradient, size_t gradient_length, double* laplacian,
                                            size_t laplacian_length, double* kinetic, size_t kinetic_length);

/* ---- One-electron moves ------------------------------------------------------------

   For a walk that moves one electron at a time. A proposal of `electron` (0-based:
   0..electrons-1) at `position` (3 finite doubles) gives what the configuration R' (the
   current R with that electron at `position`) would give, at a cost linear in the number
   of electrons, and changes nothing else; jastrow_evaluator_accept makes R' the current
   configuration, after which every evaluation, derivative and position call answers for
   it without a full evaluation. A new proposal replaces one that was neither accepted
   nor rejected; jastrow_evaluator_set_positions, jastrow_evaluator_set_parameters and
   jastrow_evaluator_refresh drop it. A proposal that fails (JASTROW_INPUT_ERROR for an
   electron out of range or a coordinate that is not finite, "proposal: expected ...")
   leaves a pending one pending. A proposal onto another electron or a nucleus answers
   what the formulas give: the ratio stays finite, a derivative may not.
   JASTROW_USAGE_ERROR before any positions (but for jastrow_evaluator_reject). */

/* Proposes `electron` at `position`: *ratio = exp(J(R') - J(R)). */
int jastrow_evaluator_ratio(jastrow_evaluator* evaluator, int32_t electron, const double position[3],
                            double* ratio);

/* The same, with the gradient of J with respect to the moved electron at R' into
   `gradient` (3 doubles, x, y, z) and its Laplacian there into *laplacian. Every output
   is required. */
int jastrow_evaluator_ratio_gradient(jastrow_evaluator* evaluator, int32_t electron, const double position[3],
                                     double* ratio, double gradient[3], double* laplacian);

/* Makes the pending proposal the current configuration. JASTROW_USAGE_ERROR when no
   proposal is pending ("accept: expected a pending proposal, found none") and for one
   whose ratio is not finite and positive: that refusal changes nothing, the evaluator
   answers as before and the proposal stays pending, for jastrow_evaluator_reject or a
   new proposal to drop. */
int jastrow_evaluator_accept(jastrow_evaluator* evaluator);

/* Drops the pending proposal, if any: the evaluator is as it was before it. */
int jastrow_evaluator_reject(jastrow_evaluator* evaluator);

/* Evaluates everything again from the current positions, dropping a pending proposal,
   as after jastrow_evaluator_set_positions. */
int jastrow_evaluator_refresh(jastrow_evaluator* evaluator);

/* Makes `evaluator` the same state as `source`, an evaluator of the same system: its
   positions, parameters, everything built so far and a pending proposal, so that every
   later call answers as `source` would, to the last bit; in `evaluator`'s storage (a
   walker of an ensemble may be either). JASTROW_USAGE_ERROR, nothing changed, when
   `source` is of another system ("evaluator copy: expected an evaluator of this
   evaluator's system, found one of ..."). */
int jastrow_evaluator_copy_from(jastrow_evaluator* evaluator, const jastrow_evaluator* source);

/* An evaluator's whole state as bytes (what jastrow_evaluator_copy_from copies), so that
   an evaluator of the same system in another process of the same build, made that state
   by jastrow_evaluator_read_state, answers every later call with the bits this one would
   give (a walker that moves to another rank takes its state with it). The bytes are this
   build's own, in the machine's byte order: not a file format, nor readable by another
   version or build, nor by a machine of another byte order.

   The number of bytes of the state now into *size: the capacity that
   jastrow_evaluator_write_state needs. */
int jastrow_evaluator_state_size(jastrow_evaluator* evaluator, size_t* size);

/* Writes the state into `bytes` of `capacity` bytes, from its start, and the number of
   bytes written into *length. JASTROW_INPUT_ERROR, nothing written, when `capacity` is
   less than the state's size ("jastrow_evaluator_write_state: expected a buffer of at
   least N bytes (the state's size), found one of M bytes"). */
int jastrow_evaluator_write_state(jastrow_evaluator* evaluator, unsigned char* bytes, size_t capacity,
                                  size_t* length);

/* Makes `evaluator` the state written at the front of `bytes` (`length` bytes: states
   may follow one another), and the number of bytes that state took into *used (NULL:
   not written). Nothing changes when it is refused: JASTROW_USAGE_ERROR for the state of
   another system (its description and nuclear positions compared by content: "evaluator
   state: expected a state of this evaluator's system, found one of ..."),
   JASTROW_INPUT_ERROR for bytes that are not such a state (cut short, of another build,
   sizes that do not fit the system: "evaluator state: expected ..., found ..."). */
int jastrow_evaluator_read_state(jastrow_evaluator* evaluator, const unsigned char* bytes, size_t length,
                                 size_t* used);

/* ---- Walker ensembles --------------------------------------------------------------

   An ensemble of `count` walkers of one system, each an evaluator, moved and evaluated
   together, each call's work split over a pool of threads the ensemble owns. Every walker
   answers what an evaluator of its own answers for the same calls, bit for bit. The
   handle is used by one thread at a time; separate ensembles by separate threads at once.

   Arrays have the walker axis first: walker 0's values, then walker 1's, ...; within a
   walker, the layout of the evaluator's call. With n the electrons and nparam the
   parameters:
     positions   count * n * 3 doubles, [(k * n + i) * 3 + x] (a Fortran (3, n, count))
     points      count * 3 doubles, [k * 3 + x]: one position per walker
     terms       count jastrow_terms
     gradient    count * n * 3;   laplacian   count * n
     parameter derivatives: count times each length of
                 jastrow_evaluator_parameter_derivatives, walker after walker
     mask        count bools: true to accept walker k's proposal, false to reject it

   A refused call changes no walker: everything is checked first, and the message is the
   evaluator's own naming the walker at fault, e.g. "positions: expected finite
   coordinates, found coordinate y of electron 3 of walker 17 = nan". Messages are
   recorded in the thread (jastrow_errmsg) and in the ensemble (jastrow_walkers_errmsg). */

/* A new ensemble of `count` (>= 1) walkers of `system`, without positions, on
   min(threads, count) threads, the caller's included; threads = 0 takes the cores this
   process may run on. *walkers is the new handle, or NULL on failure. */
int jastrow_walkers_create(const jastrow_system* system, int32_t count, int32_t threads, jastrow_walkers** walkers);

/* Frees an ensemble and its walkers; NULL is a no-op. */
void jastrow_walkers_free(jastrow_walkers* walkers);

/* The message of the most recent status-returning call on `walkers` ("" after JASTROW_OK
   or before any call). Never NULL; a fixed text for a null handle. */
const char* jastrow_walkers_errmsg(const jastrow_walkers* walkers);

/* The number of walkers and the threads a call runs on. */
int jastrow_walkers_count(const jastrow_walkers* walkers, int32_t* count);
int jastrow_walkers_threads(const jastrow_walkers* walkers, int32_t* threads);

/* Walker k (0..count-1) as an evaluator handle that belongs to the ensemble: any
   evaluator call may be made on it, the ensemble's next call sees what it changed, and
   it is valid until the ensemble is freed (jastrow_evaluator_free on it does nothing). */
int jastrow_walkers_walker(jastrow_walkers* walkers, int32_t k, jastrow_evaluator** walker);

/* Sets every walker's positions: `positions` of length count * n * 3, finite values. */
int jastrow_walkers_set_positions(jastrow_walkers* walkers, const double* positions, size_t length);

/* Every walker's positions into `positions` of length count * n * 3. JASTROW_USAGE_ERROR
   while a walker has none. */
int jastrow_walkers_positions(jastrow_walkers* walkers, double* positions, size_t length);

/* Evaluates every walker: `terms` (count of them), the gradient (count * n * 3) and the
   Laplacian (count * n) of J. `gradient` and `laplacian` are optional as in
   jastrow_evaluator_evaluate. JASTROW_USAGE_ERROR while a walker has no positions. */
int jastrow_walkers_evaluate(jastrow_walkers* walkers, jastrow_terms* terms, size_t terms_length, double* gradient,
                             size_t gradient_length, double* laplacian, size_t laplacian_length);

/* Proposes `electron` of every walker k at its point of `points` (count * 3 values):
   ratio[k] = exp(J(R') - J(R)) (count values). The proposals stay pending, as
   jastrow_evaluator_ratio leaves them, until jastrow_walkers_accept. */
int jastrow_walkers_ratio(jastrow_walkers* walkers, int32_t electron, const double* points, size_t points_length,
                          double* ratio, size_t ratio_length);

/* The same, with the gradient (count * 3) and the Laplacian (count) of J with respect to
   the moved electron at R' of every walker. */
int jastrow_walkers_ratio_gradient(jastrow_walkers* walkers, int32_t electron, const double* points,
                                   size_t points_length, double* ratio, size_t ratio_length, double* gradient,
                                   size_t gradient_length, double* laplacian, size_t laplacian_length);

/* Accepts the pending proposal of every walker k with mask[k] true and rejects it
   elsewhere (`mask` of length count). JASTROW_USAGE_ERROR, nothing changed, when a walker
   to accept has no pending proposal or one whose ratio is not finite and positive. */
int jastrow_walkers_accept(jastrow_walkers* walkers, const bool* mask, size_t length);

/* Evaluates every walker again from its positions, as jastrow_evaluator_refresh. */
int jastrow_walkers_refresh(jastrow_walkers* walkers);

/* Sets the parameters of every walker: `parameters` of length nparam, finite values. */
int jastrow_walkers_set_parameters(jastrow_walkers* walkers, const double* parameters, size_t length);

/* Every walker's derivatives with respect to the parameters, as
   jastrow_evaluator_parameter_derivatives gives one walker's: value (count * nparam),
   gradient (count * nparam * n * 3), laplacian (count * nparam * n), kinetic
   (count * nparam), every array required. */
int jastrow_walkers_parameter_derivatives(jastrow_walkers* walkers, double* value, size_t value_length,
                                          double* gradient, size_t gradient_length, double* laplacian,
                                          size_t laplacian_length, double* kinetic, size_t kinetic_length);

#ifdef __cplusplus
}
#endif

#endif /* JASTROW_H */
