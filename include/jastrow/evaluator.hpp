#pragma once
// An evaluator: one complete, independent evaluation state for one system. It owns an
// entity graph (every size, input, table, flag and array of the computation); nothing it
// computes is shared with another evaluator, so several may exist at once and several
// threads may each use their own at the same time. One evaluator must not be used by two
// threads at once.
//
// Every quantity is built on first request and kept until the positions or the parameters
// change: setting positions invalidates exactly what depends on them (never the coefficient
// tables), setting parameters exactly what depends on the coefficients (never the
// positions, distances or rescaled tables), and the next request rebuilds that, once. Each call runs with subnormal numbers flushed to
// zero, as the programs do, and leaves the caller's floating-point mode as it was.
//
// Layouts: positions are 3 * electrons values, x, y, z of electron 0, then of electron 1,
// and so on; a derivative array holds 4 values per electron, the x, y, z derivative and
// the Laplacian with respect to that electron, electron by electron.
//
// Parameters: the system's coefficients in the order of "jast_coeffs.txt"
// (System::parameter_count() of them). Their derivatives are parameter-major: all values of
// parameter 0, then of parameter 1, and so on; within a parameter, electron by electron.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "jastrow/system.hpp"

namespace jastrow {

/// The terms of the Jastrow factor.
enum class Term { ee, en, een };
/// The two forms of the three-body derivatives.
enum class Form { reference, blas };

/// The values of one evaluation.
struct Terms {
  double ee = 0;      ///< the electron-electron term
  double en = 0;      ///< the electron-nucleus term
  double een = 0;     ///< the three-body term
  double total = 0;   ///< J = ee + en + een
  double factor = 0;  ///< exp(J)
};

/// What one evaluation gives.
struct Result : Terms {
  std::vector<double> gradient;   ///< 3 * electrons: the gradient of J with respect to each electron
  std::vector<double> laplacian;  ///< electrons: the Laplacian of J with respect to each electron
};

/// What a proposed move of one electron gives.
struct Proposal {
  double ratio = 0;                  ///< exp(J(R') - J(R)): the factor at R' over the factor at R
  std::array<double, 3> gradient{};  ///< the gradient of J with respect to the moved electron at R'
  double laplacian = 0;              ///< the Laplacian of J with respect to the moved electron at R'
};

/// What a proposed move of one electron gives to a drift move: the ratio and the gradient,
/// without the Laplacian.
struct GradientProposal {
  double ratio = 0;                  ///< exp(J(R') - J(R))
  std::array<double, 3> gradient{};  ///< the gradient of J with respect to the moved electron at R'
};

/// The derivatives of J, of its gradient and Laplacian, and of the local kinetic energy
/// T = -1/2 sum_i (lapl_i J + |grad_i J|^2) with respect to every parameter.
struct ParameterDerivatives {
  std::vector<double> value;      ///< parameters: dJ/dp
  std::vector<double> gradient;   ///< parameters * 3 * electrons: [(p * electrons + i) * 3 + x] = d(grad_i J)_x/dp
  std::vector<double> laplacian;  ///< parameters * electrons: [p * electrons + i] = d(lapl_i J)/dp
  std::vector<double> kinetic;    ///< parameters: dT/dp
};

class Evaluator {
 public:
  /// Throws InputError when the memory available cannot hold the storage the evaluator
  /// needs for the system's electrons (worked out from the sizes before anything is made).
  explicit Evaluator(const System& system);
  ~Evaluator();
  Evaluator(Evaluator&&) noexcept;
  Evaluator& operator=(Evaluator&&) noexcept;
  /// A copy of `other`: an evaluator of the same system in the same state (see copy_from).
  Evaluator(const Evaluator& other);
  /// Assignment would have to choose between replacing the system and refusing another
  /// one: copy_from() is the copy into an existing evaluator.
  Evaluator& operator=(const Evaluator&) = delete;

  /// Makes this evaluator the same state as `other`, an evaluator of the same system (the
  /// same description and nuclear positions; the parameters are copied with the state):
  /// its positions, parameters, every quantity built so far and a pending proposal, so
  /// that every later call answers with the bits `other` would give, at the cost of
  /// copying what `other` holds rather than building it from the positions (a walk that
  /// branches starts a child where its parent stands). It reuses this evaluator's storage
  /// and allocates nothing once the two have held quantities of the same shapes. Throws
  /// UsageError, nothing changed, when `other` is of another system; StorageError when
  /// storage cannot be had, leaving this evaluator without positions.
  void copy_from(const Evaluator& other);

  /// Appends this evaluator's whole state to `out` (what copy_from copies: the positions,
  /// the parameters, every quantity built so far and a pending proposal), so that an
  /// evaluator of the same system elsewhere, in another process of the same build, made
  /// that state by read_state answers every later call with the bits this one would give
  /// (a walker that moves to another rank of a run takes its state with it). The bytes are
  /// this build's own, in the machine's byte order: not a file format, nor readable by
  /// another version or build (whose state read_state refuses), nor by a machine of
  /// another byte order. Allocates only where `out` lacks the capacity.
  void append_state(std::vector<std::byte>& out) const;
  /// The number of bytes append_state would append now, counted without writing them (a
  /// caller that writes the state into storage of its own sizes it first).
  std::size_t state_size() const;
  /// Makes this evaluator the state that append_state wrote at the front of `bytes`, and
  /// returns the number of bytes that state took (a caller may pack several things one
  /// after the other). Throws UsageError, nothing changed, for the state of another system
  /// (its description, nuclear positions included, compared by content: the writer had
  /// its own System); InputError, nothing changed, for bytes that are not such a state (cut
  /// short, of another format or build, bounds or sizes that do not fit the system or the
  /// data that follows); StorageError as copy_from. The whole state is checked before
  /// anything changes; like copy_from, it allocates nothing once this evaluator has held
  /// quantities of the state's shapes.
  std::size_t read_state(std::span<const std::byte> bytes);

  const System& system() const;
  std::int32_t electrons() const;

  /// Sets all electron positions (3 * electrons finite values), dropping a pending
  /// proposal. Throws InputError on a wrong length or a value that is not finite, leaving
  /// the evaluator as it was.
  void set_positions(std::span<const double> positions);
  /// The current positions; empty before the first set_positions.
  std::vector<double> positions() const;
  /// The same into the caller's storage of 3 * electrons values. Throws UsageError before
  /// the first set_positions, InputError when the span has another length.
  void positions(std::span<double> out) const;
  /// Whether positions have been set.
  bool has_positions() const;

  /// The terms, J, exp(J), and the gradient and Laplacian of J for every electron.
  Result evaluate();
  /// The same with the gradient (3 * electrons values) and the Laplacian (electrons
  /// values) written into the caller's storage; an empty span is not written. Throws
  /// InputError when a span has another length.
  Terms evaluate(std::span<double> gradient, std::span<double> laplacian);

  /// The gradient (x, y, z) and the Laplacian of J with respect to electron i (0-based) at
  /// the current configuration: what evaluate() gives for that electron, read from the
  /// derivatives that accepted moves keep current, so that after an acceptance it costs a
  /// read (after set_positions or set_parameters the first call builds them, as evaluate()
  /// does). Throws UsageError before the first set_positions, InputError for an electron
  /// out of range.
  std::array<double, 4> electron_derivatives(std::int32_t i);

  /// The derivatives of one term, 4 * electrons values (see the layouts above).
  std::vector<double> derivatives(Term term);
  /// The same into the caller's storage of 4 * electrons values.
  void derivatives(Term term, std::span<double> out);
  /// The current parameters: the system's coefficients until set_parameters changes them.
  std::vector<double> parameters() const;
  /// Sets all parameters (System::parameter_count() finite values), dropping a pending
  /// proposal. Throws InputError on a wrong count or a value that is not finite, leaving
  /// the evaluator as it was.
  void set_parameters(std::span<const double> parameters);
  /// The derivatives with respect to every parameter at the current positions.
  ParameterDerivatives parameter_derivatives();
  /// The same into the caller's storage, each span of the length of its member above.
  /// Throws InputError when a span has another length.
  void parameter_derivatives(std::span<double> value, std::span<double> gradient, std::span<double> laplacian,
                             std::span<double> kinetic);

  /// The three-body derivatives by the reference loops or by the matrix products.
  std::vector<double> een_derivatives(Form form);
  /// The same into the caller's storage of 4 * electrons values.
  void een_derivatives(Form form, std::span<double> out);

  // One-electron moves, for a walk that moves one electron at a time. A proposal of
  // electron i (0-based) at r gives what the configuration R' (R with electron i at r)
  // would give, at a cost linear in the number of electrons, and changes nothing;
  // accept() makes R' the current configuration, after which evaluate(), derivatives() and
  // positions() answer for it without a full evaluation. A new proposal replaces one that
  // was neither accepted nor rejected; set_positions(), set_parameters() and refresh()
  // drop it. Each throws UsageError before the first set_positions, and InputError for an
  // electron out of range, a position of another length than 3 or a coordinate that is
  // not finite. A proposal onto another electron or a nucleus answers what the formulas
  // give: the ratio stays finite, a derivative may not.
  //
  // A position r is x, y, z: three contiguous doubles, given as anything that makes a span
  // (a std::array<double, 3>, a std::vector<double> of 3, a span, a C array double[3]),
  // whose length is checked, or as a pointer to the first of three doubles.

  /// exp(J(R') - J(R)) for electron i moved to r.
  double ratio(std::int32_t i, std::span<const double> r);
  double ratio(std::int32_t i, const double* r);
  /// The ratio, and the gradient and Laplacian of J with respect to electron i at R'.
  Proposal ratio_gradient(std::int32_t i, std::span<const double> r);
  Proposal ratio_gradient(std::int32_t i, const double* r);
  /// The ratio and the gradient alone, the same numbers as ratio_gradient's: the moved
  /// electron's Laplacian, which a drift move does not read, is left to accept() (where
  /// the derivatives it keeps need it), so that a rejected proposal does not pay for it.
  GradientProposal ratio_and_gradient(std::int32_t i, std::span<const double> r);
  GradientProposal ratio_and_gradient(std::int32_t i, const double* r);
  /// Makes the pending proposal the current configuration. Throws UsageError when no
  /// proposal is pending, and refuses (UsageError, nothing changed, the proposal still
  /// pending) one whose ratio is not finite and positive.
  void accept();
  /// Drops the pending proposal, if any; the state is as it was before it.
  void reject();
  /// Evaluates everything again from the current positions (dropping a pending proposal),
  /// as after set_positions().
  void refresh();
  /// The ratio of the pending proposal; none when no proposal is pending.
  std::optional<double> pending_ratio() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace jastrow
