// The evaluator: one entity graph, configured with a system's description, its nuclear
// positions and its coefficients given in memory. Every number it answers is read from an
// entity of its graph after a request; the gradient and Laplacian of J are the sums of the
// three terms' derivative entities.

#include "jastrow/evaluator.hpp"

#include <cmath>
#include <string>

#include "entities/floating_point_mode.hpp"
#include "entities/protocol.hpp"
#include "entities/state.hpp"
#include "entities/touches.hpp"
#include "library/checks.hpp"
#include "library/errors.hpp"
#include "library/evaluator_state.hpp"
#include "system/jastrow_coefficients.hpp"
#include "system/positions.hpp"
#include "terms/one_electron_move.hpp"
#include "terms/parameter_derivatives.hpp"

namespace jastrow {

namespace {

using tavo::Provider;

/// Copies a (4,nelec) derivative entity into the caller's storage.
void copy_derivatives(const tavo::Array<double, 2>& entity, std::span<double> out) {
  // The entity has four values per electron, so ten electrons need a span of 40. The values are
  // copied in the entity's own storage order.
  detail::check_length("derivatives", out, entity.size());
  for (std::size_t n = 0; n < entity.size(); ++n) out[n] = entity.data()[n];
}

}  // namespace

// The special members are defined here, where evaluator_state.hpp has made State a complete type;
// creating and destroying it through the pointer needs that.
Evaluator::Evaluator(const System& system) : state_(std::make_unique<State>(system)) {}
Evaluator::~Evaluator() = default;
Evaluator::Evaluator(Evaluator&&) noexcept = default;
Evaluator& Evaluator::operator=(Evaluator&&) noexcept = default;

const System& Evaluator::system() const { return state_->system; }
std::int32_t Evaluator::electrons() const { return state_->system.electrons(); }

void Evaluator::set_positions(std::span<const double> positions) {
  // Checked before the graph is touched, so refused positions leave the current ones and a pending
  // proposal as they were.
  detail::check_positions(positions, electrons());
  tavo::Graph& g = state_->graph;
  // Whether elec_coord is built is this class's only record of having positions; has_positions(),
  // positions() and on_positions() ask the same question.
  if (!tavo::is_built(g, Provider::elec_coord)) {
    // The first positions: elec_coord is built from them on its first request.
    g.supplied.electron_positions.emplace(positions.begin(), positions.end());
    // on_positions() cannot be used for this request: it refuses a graph without positions, which
    // is the state here. Its two other parts, the error translation and the flush-to-zero mode,
    // are set up by hand.
    detail::translating_errors([&] {
      const tavo::FlushToZeroScope mode;
      tavo::request(g, Provider::elec_coord);
    });
    return;
  }
  // Later positions are written in place and touched, which invalidates exactly their
  // dependents; nothing is allocated.
  tavo::drop_move(g);
  // The write alone tells the graph nothing. Without the touch after it, later requests would
  // still answer for the old positions.
  tavo::write_positions(g.elec_coord, positions);
  tavo::touch_elec_coord(g);
}

std::vector<double> Evaluator::positions() const {
  const tavo::Graph& g = state_->graph;
  // No positions is an ordinary answer here, an empty vector, while the overload that fills a span
  // throws UsageError.
  if (!tavo::is_built(g, Provider::elec_coord)) return {};
  return tavo::positions_of(g.elec_coord);
}

void Evaluator::positions(std::span<double> out) const {
  const tavo::Graph& g = state_->graph;
  detail::require_positions(tavo::is_built(g, Provider::elec_coord));
  detail::check_length("positions", out, 3 * static_cast<std::size_t>(electrons()));
  // The graph counts electrons and axes from 1 and the caller's array from 0: electron 2, axis 3
  // goes to out[3 * 1 + 2] = out[5].
  for (std::int32_t i = 1; i <= g.nelec; ++i)
    for (std::int32_t x = 1; x <= 3; ++x) out[3 * static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(x - 1)] = g.elec_coord(i, x);
}

bool Evaluator::has_positions() const { return tavo::is_built(state_->graph, Provider::elec_coord); }

namespace {

/// Runs `work` on the graph after checking that it has positions, in the flush-to-zero
/// mode, with the core's errors translated.
template <class Work>
decltype(auto) on_positions(tavo::Graph& g, Work&& work) {
  // This check stands outside the translation, so its UsageError reaches the caller unchanged.
  detail::require_positions(tavo::is_built(g, Provider::elec_coord));
  // decltype(auto) hands on the exact return type of the work, so the same helper serves work that
  // returns a value and work that returns nothing.
  return detail::translating_errors([&]() -> decltype(auto) {
    const tavo::FlushToZeroScope mode;
    return work();
  });
}

/// The requests of an evaluation: the terms, exp(J) and the three terms' derivatives.
void request_evaluation(tavo::Graph& g) {
  // evaluate() reads factor_ee, factor_en and factor_een after this request without asking for
  // them by name; they are brought up to date as the inputs of exp(J).
  tavo::request(g, Provider::jastrow_full);
  tavo::request(g, Provider::factor_ee_deriv_e);
  tavo::request(g, Provider::factor_en_deriv_e);
  tavo::request(g, Provider::factor_een_blas);
}

}  // namespace

Terms Evaluator::evaluate(std::span<double> gradient, std::span<double> laplacian) {
  tavo::Graph& g = state_->graph;
  const auto nelec = static_cast<std::size_t>(electrons());
  // An empty span means the caller does not want that part. The lengths are checked before any
  // request, so a wrong one costs no computation.
  if (!gradient.empty()) detail::check_length("gradient", gradient, 3 * nelec);
  if (!laplacian.empty()) detail::check_length("laplacian", laplacian, nelec);
  return on_positions(g, [&] {
    request_evaluation(g);
    for (std::int32_t i = 1; i <= g.nelec; ++i) {
      const auto row = static_cast<std::size_t>(i - 1);
      if (!gradient.empty())
        for (std::int32_t x = 1; x <= 3; ++x)
          gradient[3 * row + (x - 1)] =
              (g.factor_ee_deriv_e(x, i) + g.factor_en_deriv_e(x, i)) + g.factor_een_deriv_e_blas(x, i);
      // Rows 1 to 3 of a derivative entity are the gradient and row 4 is the Laplacian. The terms
      // are added as (ee + en) + een throughout this class; floating-point addition depends on the
      // order, so a different grouping in one place could change the last bits there.
      if (!laplacian.empty())
        laplacian[row] = (g.factor_ee_deriv_e(4, i) + g.factor_en_deriv_e(4, i)) + g.factor_een_deriv_e_blas(4, i);
    }
    // The fourth value is J, summed in the same order as the derivatives, and the fifth is exp(J)
    // as the graph holds it.
    return Terms{g.factor_ee, g.factor_en, g.factor_een, (g.factor_ee + g.factor_en) + g.factor_een, g.jastrow_full};
  });
}

std::array<double, 4> Evaluator::electron_derivatives(std::int32_t i) {
  tavo::Graph& g = state_->graph;
  // Tested before the positions, so an electron out of range is refused with InputError even when
  // no positions are set.
  detail::check_electron(i, electrons());
  return on_positions(g, [&] {
    // The derivative entities alone: exp(J), which an acceptance leaves to be rebuilt, is
    // not needed here.
    tavo::request(g, Provider::factor_ee_deriv_e);
    tavo::request(g, Provider::factor_en_deriv_e);
    tavo::request(g, Provider::factor_een_blas);
    std::array<double, 4> d{};
    // Gives x, y, z of the gradient in d[0] to d[2] and the Laplacian in d[3]. The caller's
    // electron i is column i + 1 of the entities.
    for (std::int32_t x = 1; x <= 4; ++x)
      d[static_cast<std::size_t>(x - 1)] =
          (g.factor_ee_deriv_e(x, i + 1) + g.factor_en_deriv_e(x, i + 1)) + g.factor_een_deriv_e_blas(x, i + 1);
    return d;
  });
}

Result Evaluator::evaluate() {
  const auto nelec = static_cast<std::size_t>(electrons());
  Result result;
  result.gradient.resize(3 * nelec);
  result.laplacian.resize(nelec);
  // The cast assigns only the Terms part of the result. The two vectors were filled through spans
  // over their storage, so they must have their final size before this call and are not
  // overwritten by it.
  static_cast<Terms&>(result) = evaluate(result.gradient, result.laplacian);
  return result;
}

void Evaluator::derivatives(Term term, std::span<double> out) {
  tavo::Graph& g = state_->graph;
  on_positions(g, [&] {
    // Only the chosen term's entity is requested, not exp(J) or the other terms' derivatives. The
    // length of the output is checked in copy_derivatives, after the request.
    switch (term) {
      case Term::ee:
        tavo::request(g, Provider::factor_ee_deriv_e);
        return copy_derivatives(g.factor_ee_deriv_e, out);
      case Term::en:
        tavo::request(g, Provider::factor_en_deriv_e);
        return copy_derivatives(g.factor_en_deriv_e, out);
      case Term::een:
        tavo::request(g, Provider::factor_een_blas);
        return copy_derivatives(g.factor_een_deriv_e_blas, out);
    }
  });
}

std::vector<double> Evaluator::derivatives(Term term) {
  std::vector<double> out(4 * static_cast<std::size_t>(electrons()));
  derivatives(term, out);
  return out;
}

void Evaluator::een_derivatives(Form form, std::span<double> out) {
  tavo::Graph& g = state_->graph;
  on_positions(g, [&] {
    // Each form has an entity of its own, so asking for one does not request the other. The second
    // is the one evaluate() sums.
    if (form == Form::reference) {
      tavo::request(g, Provider::factor_een_deriv_e_ref);
      return copy_derivatives(g.factor_een_deriv_e_ref, out);
    }
    tavo::request(g, Provider::factor_een_blas);
    return copy_derivatives(g.factor_een_deriv_e_blas, out);
  });
}

std::vector<double> Evaluator::een_derivatives(Form form) {
  std::vector<double> out(4 * static_cast<std::size_t>(electrons()));
  een_derivatives(form, out);
  return out;
}

// Returns a copy: changing it has no effect on the evaluator until it is given to
// set_parameters().
std::vector<double> Evaluator::parameters() const { return *state_->graph.supplied.coefficients; }

void Evaluator::set_parameters(std::span<const double> parameters) {
  // The count is fixed by the system's description. A refusal comes before the proposal is
  // dropped, so it changes nothing.
  detail::check_parameters(parameters, static_cast<std::size_t>(state_->system.parameter_count()));
  // A pending proposal was made with the coefficients it replaces.
  tavo::drop_move(state_->graph);
  // This does not go through on_positions(), so parameters may be set before the first positions.
  detail::translating_errors([&] { tavo::set_coefficients(state_->graph, parameters); });
}

void Evaluator::parameter_derivatives(std::span<double> value, std::span<double> gradient,
                                      std::span<double> laplacian, std::span<double> kinetic) {
  tavo::Graph& g = state_->graph;
  // For the fixed system there are 6 + 6 + 23 = 35 parameters, so with ten electrons the gradient
  // needs 35 * 3 * 10 = 1050 values and the Laplacian 350.
  const auto nparam = static_cast<std::size_t>(state_->system.parameter_count());
  const auto nelec = static_cast<std::size_t>(electrons());
  detail::check_length("parameter value derivatives", value, nparam);
  detail::check_length("parameter gradient derivatives", gradient, nparam * 3 * nelec);
  detail::check_length("parameter laplacian derivatives", laplacian, nparam * nelec);
  detail::check_length("parameter kinetic derivatives", kinetic, nparam);
  on_positions(g, [&] { tavo::compute_parameter_derivatives(g, {value, gradient, laplacian, kinetic}); });
}

ParameterDerivatives Evaluator::parameter_derivatives() {
  const auto nparam = static_cast<std::size_t>(state_->system.parameter_count());
  const auto nelec = static_cast<std::size_t>(electrons());
  ParameterDerivatives d;
  // These sizes must agree with the lengths the span overload checks, or it would refuse its own
  // caller.
  d.value.resize(nparam);
  d.gradient.resize(nparam * 3 * nelec);
  d.laplacian.resize(nparam * nelec);
  d.kinetic.resize(nparam);
  parameter_derivatives(d.value, d.gradient, d.laplacian, d.kinetic);
  return d;
}

namespace {

/// Proposes electron i (0-based) at r on the evaluator's graph.
void propose(tavo::Graph& g, std::int32_t i, std::span<const double> r, std::int32_t electrons,
             tavo::MoveParts parts) {
  // The length must be checked first, since r[0] to r[2] are read below. All three checks come
  // before the move, so a refused point leaves an earlier proposal pending.
  detail::check_point_length(r);
  detail::check_electron(i, electrons);
  detail::check_proposed_position(r);
  on_positions(g, [&] {
    const double position[3] = {r[0], r[1], r[2]};
    tavo::propose_move(g, i + 1, position, parts);
  });
}

/// The ratio of the pending proposal and the gradient of J with respect to the moved
/// electron at R'.
GradientProposal gradient_proposal(const tavo::Graph& g) {
  // Reads what the last proposal left in the graph, so it must follow a propose() that asked for
  // at least the gradient.
  GradientProposal proposal;
  proposal.ratio = tavo::move_ratio(g);
  for (int x = 0; x < 3; ++x)
    proposal.gradient[static_cast<std::size_t>(x)] = (g.move_deriv_ee[x] + g.move_deriv_en[x]) + g.move_deriv_een[x];
  return proposal;
}

/// The three doubles at `r` as a position; a null pointer is refused.
std::span<const double> position_at(const double* r) {
  // Null is all that can be detected in a bare pointer; that three doubles can be read from it is
  // the caller's duty.
  if (r == nullptr) throw detail::input_error("proposal", "a position of 3 values (x, y, z)", "a null pointer");
  return {r, 3};
}

}  // namespace

Proposal Evaluator::ratio_gradient(std::int32_t i, const double* r) { return ratio_gradient(i, position_at(r)); }
double Evaluator::ratio(std::int32_t i, const double* r) { return ratio(i, position_at(r)); }
GradientProposal Evaluator::ratio_and_gradient(std::int32_t i, const double* r) {
  return ratio_and_gradient(i, position_at(r));
}

Proposal Evaluator::ratio_gradient(std::int32_t i, std::span<const double> r) {
  tavo::Graph& g = state_->graph;
  propose(g, i, r, electrons(), tavo::MoveParts::ratio_and_derivatives);
  const GradientProposal p = gradient_proposal(g);
  // Index 3 of the move derivatives is the Laplacian, which is why this call asks for the
  // derivatives in full and ratio_and_gradient() does not.
  return {p.ratio, p.gradient, (g.move_deriv_ee[3] + g.move_deriv_en[3]) + g.move_deriv_een[3]};
}

GradientProposal Evaluator::ratio_and_gradient(std::int32_t i, std::span<const double> r) {
  tavo::Graph& g = state_->graph;
  propose(g, i, r, electrons(), tavo::MoveParts::ratio_and_gradient);
  return gradient_proposal(g);
}

double Evaluator::ratio(std::int32_t i, std::span<const double> r) {
  tavo::Graph& g = state_->graph;
  propose(g, i, r, electrons(), tavo::MoveParts::ratio);
  return tavo::move_ratio(g);
}

void Evaluator::accept() {
  tavo::Graph& g = state_->graph;
  // A refused acceptance leaves the proposal pending and the positions unchanged; the caller can
  // still reject it or propose another.
  detail::check_acceptable(pending_ratio());
  on_positions(g, [&] { tavo::accept_move(g); });
}

// May be called with nothing pending, just as set_positions() and refresh() drop a move without
// asking whether there is one.
void Evaluator::reject() { tavo::drop_move(state_->graph); }

void Evaluator::refresh() {
  tavo::Graph& g = state_->graph;
  on_positions(g, [&] {
    // The touch without a write marks unchanged positions as new, so the requests compute their
    // dependents afresh instead of keeping what earlier acceptances left.
    tavo::drop_move(g);
    tavo::touch_elec_coord(g);
    request_evaluation(g);
  });
}

std::optional<double> Evaluator::pending_ratio() const {
  const tavo::Graph& g = state_->graph;
  // The graph numbers electrons from 1, which leaves 0 free to mean that no move is pending.
  if (g.move_electron == 0) return std::nullopt;
  return tavo::move_ratio(g);
}

}  // namespace jastrow
