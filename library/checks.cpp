// The checks of the face and the texts of their refusals.

#include "library/checks.hpp"

#include <cmath>
#include <string>

#include "jastrow/error.hpp"
#include "library/errors.hpp"

namespace jastrow::detail {
namespace {

/// " of walker K" (after a value's place) or "" for a lone evaluator.
std::string of_walker(std::int32_t walker) {
  // The sentinel is -1, so walker 0 is named in a refusal like any other walker.
  return walker == kNoWalker ? std::string() : " of walker " + std::to_string(walker);
}

/// " for walker K" (after a missing thing) or "" for a lone evaluator.
std::string for_walker(std::int32_t walker) {
  return walker == kNoWalker ? std::string() : " for walker " + std::to_string(walker);
}

// Coordinates run x, y, z for each electron in turn, so the remainder by 3 picks the letter: value
// 10 gives 10 % 3 = 1, which is y.
std::string axis(std::size_t n) { return std::string(1, "xyz"[n % 3]); }

}  // namespace

void check_count(const char* what, std::size_t found, std::size_t wanted) {
  // The texts are built only on a mismatch, so a passing check makes no strings.
  if (found != wanted) throw input_error(what, std::to_string(wanted) + " values", std::to_string(found) + " values");
}

void check_finite_positions(std::span<const double> positions, std::int32_t walker) {
  // The index counts from the start of this span, and n / 3 is the 0-based electron: value 10 is
  // coordinate y of electron 3. An ensemble therefore has to pass one walker's positions, not the
  // whole array.
  if (const auto n = first_non_finite(positions))
    throw input_error("positions", "finite coordinates",
                      "coordinate " + axis(*n) + " of electron " + std::to_string(*n / 3) + of_walker(walker) + " = " +
                          std::to_string(positions[*n]));
}

void check_positions(std::span<const double> positions, std::int32_t electrons) {
  // The length goes first, so a span of the wrong size is refused for its size even when it also
  // holds a nan. The cast comes before the multiplication, which is then done in std::size_t.
  check_length("positions", positions, 3 * static_cast<std::size_t>(electrons));
  check_finite_positions(positions);
}

void check_parameters(std::span<const double> parameters, std::size_t count) {
  check_length("parameters", parameters, count);
  if (const auto n = first_non_finite(parameters))
    throw input_error("parameters", "finite values",
                      "parameters[" + std::to_string(*n) + "] = " + std::to_string(parameters[*n]));
}

void check_electron(std::int32_t i, std::int32_t electrons) {
  // Electrons count from 0: of ten, 0 to 9 pass and 10 is refused.
  if (i < 0 || i >= electrons)
    throw input_error("proposal", "an electron 0.." + std::to_string(electrons - 1), "electron " + std::to_string(i));
}

void check_point_length(std::span<const double> r) {
  if (r.size() != 3)
    throw input_error("proposal", "a position of 3 values (x, y, z)", std::to_string(r.size()) + " values");
}

void check_proposed_position(std::span<const double> r, std::int32_t walker) {
  // With a single point the index is the axis itself. The length is not looked at here;
  // check_point_length does that.
  if (const auto x = first_non_finite(r))
    throw input_error("proposal", "finite coordinates",
                      "coordinate " + axis(*x) + of_walker(walker) + " = " + std::to_string(r[*x]));
}

void require_positions(bool has_positions, std::int32_t walker) {
  if (!has_positions)
    throw UsageError("evaluator: expected positions set by set_positions, found none" + for_walker(walker));
}

void check_acceptable(std::optional<double> pending_ratio, std::int32_t walker) {
  if (!pending_ratio) throw UsageError("accept: expected a pending proposal, found none" + for_walker(walker));
  const double ratio = *pending_ratio;
  // The ratio is an exponential, so a large rise of J overflows to infinity and a large fall
  // underflows to 0. Both are refused here, and so is nan, which isfinite rejects.
  if (!(std::isfinite(ratio) && ratio > 0))
    throw UsageError("accept: expected a proposal whose ratio is finite and positive, found " + std::to_string(ratio) +
                     for_walker(walker));
}

}  // namespace jastrow::detail
