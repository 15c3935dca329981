#pragma once
// The face's checks of what a caller gives, and their refusals: one text for each, shared
// by a lone evaluator and an ensemble of walkers. Where an ensemble refuses one walker's
// value, the refusal names the walker after the value's own place, e.g.
//   "positions: expected finite coordinates, found coordinate y of electron 3 of walker 17 = nan";
// a lone evaluator's refusals name none (kNoWalker).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace jastrow::detail {

/// The walker of a lone evaluator: none to name.
inline constexpr std::int32_t kNoWalker = -1;

/// InputError "WHAT: expected N values, found M values" unless `found` is `wanted`.
void check_count(const char* what, std::size_t found, std::size_t wanted);
/// The same for the length of `values`.
inline void check_length(const char* what, std::span<const double> values, std::size_t wanted) {
  check_count(what, values.size(), wanted);
}
/// InputError unless every coordinate (x, y, z of each electron in turn) is finite.
void check_finite_positions(std::span<const double> positions, std::int32_t walker = kNoWalker);
/// Both checks of a whole set of positions of `electrons` electrons.
void check_positions(std::span<const double> positions, std::int32_t electrons);
/// InputError unless there are `count` parameters, all finite.
void check_parameters(std::span<const double> parameters, std::size_t count);
/// InputError unless electron i (0-based) is one of `electrons`.
void check_electron(std::int32_t i, std::int32_t electrons);
/// InputError unless a proposed position is 3 values (x, y, z).
void check_point_length(std::span<const double> r);
/// InputError unless the proposed position's coordinates are finite.
void check_proposed_position(std::span<const double> r, std::int32_t walker = kNoWalker);
/// UsageError unless the evaluator has positions.
void require_positions(bool has_positions, std::int32_t walker = kNoWalker);
/// UsageError unless a proposal is pending (its ratio given) and its ratio is finite and
/// positive: what accept() takes.
void check_acceptable(std::optional<double> pending_ratio, std::int32_t walker = kNoWalker);

}  // namespace jastrow::detail
