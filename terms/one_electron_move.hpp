#pragma once
// One-electron moves: what moving one electron changes, in time linear in the number of
// electrons, beside the builds it must agree with.
//
// A proposal for electron i at r' computes the moved electron's rows at r' (its distances
// to every electron and nucleus, their derivatives, the rescaled values and the three-body
// powers with their derivatives) and its electron-pair rows at its current position, from
// the positions, the change of each of the three terms, and the gradient and Laplacian of
// each term with respect to electron i at R'. Nothing stored changes: the results are kept
// in the graph's move state (entities/state.hpp).
//
// An acceptance writes electron i's position and its rows of the electron-nucleus tables,
// adds the changes to the terms, sets electron i's derivative columns and updates every
// other electron's (they change through their pair with i), so that every entity the move
// maintains holds what a full evaluation of the new configuration would hold, to rounding.
//
// Maintained: every dependent of elec_coord that the evaluation reads, except the tables
// of electron pairs: the electron-nucleus tables with their derivatives (O(nelec nnuc
// ncord) storage), the three terms (factor_een and factor_een_blas both) and the
// derivatives factor_ee_deriv_e, factor_en_deriv_e and factor_een_deriv_e_blas. Their moved
// rows cost O(nnuc ncord) each, and the terms' derivatives O(nelec nnuc dim_cord_vect)
// together.
// Not maintained, and made invalid by an acceptance (rebuilt on request):
//   the electron-pair tables  elec_dist, elec_dist_deriv_e, rescale_ee, rescale_ee_deriv_e,
//                            rescale_een_e_ij, rescale_een_e, rescale_een_e_deriv_e and
//                            rescale_een_e_deriv_e_t: a move reads only the moved
//                            electron's row of them, which it computes from the positions
//                            at the cost of reading it, while keeping them current would
//                            write the moved electron's column of every one, about 16
//                            nelec entries at a stride of nelec or 4 nelec doubles, each
//                            its own cache line (most of an acceptance's time from 100
//                            electrons on). The terms built from them stay valid: they are
//                            kept by the move. An acceptance also releases their storage,
//                            so that a walker holds, between full evaluations, only storage
//                            linear in the electrons (at 1000 electrons the pair tables are
//                            about 330 MiB); a request of one creates it again;
//   factor_een_deriv_e       the copy of the maintained matrix-product result;
//   factor_een_deriv_e_ref   the reference loops: an independent check of the three-body
//                            derivatives is only one when it is computed afresh;
//   jastrow_full             exp(J), rebuilt at the cost of one exponential (and it is the
//                            build that reports the terms on the record stream).
// One exception: a pair whose current derivatives are not finite (two electrons at one
// place) cannot be taken away from its partner's column by a difference; an acceptance
// that meets one leaves that term's derivative entity invalid, to be built again on request.
// Both sets are derived from the registry: the maintained ones are the dependents of
// elec_coord among the terms and derivatives an evaluation answers from and their
// dependencies, direct or not, whose storage does not grow with the square of nelec; the
// others are the rest of elec_coord's dependents.
//
// Cost of a proposal or an acceptance: O(nelec nnuc ncord^2) for the three-body term,
// which is O(nelec nnuc dim_cord_vect), plus O(nelec (nbord + ncord) + nnuc naord); nothing
// quadratic in nelec, and no allocation after the first proposal at a given size (the first
// acceptance after the pair tables were built releases their storage).

#include <cstdint>
#include <span>

#include "entities/registry.hpp"
#include "entities/state.hpp"
#include "terms/three_body_scratch.hpp"

namespace tavo {

/// The dependents of elec_coord an acceptance keeps valid (see above), in registry order.
std::span<const Provider> move_maintained_entities();

/// The dependents of elec_coord an acceptance makes invalid: the others, in registry order.
std::span<const Provider> move_unmaintained_entities();

/// The scratch arrays of a move with their declared bounds (counted in a system's storage need).
std::span<const ScratchArray> move_scratch_arrays();

/// What a proposal computes: the change of the terms (the ratio) alone; or also the moved
/// electron's gradient at the proposed position, its three-body Laplacian left out (what a
/// drift move reads); or also that Laplacian. An acceptance computes what the proposal did
/// not: the same numbers, bit for bit, as a proposal of them all.
enum class MoveParts { ratio, ratio_and_gradient, ratio_and_derivatives };

/// Proposes moving electron i (1-based, 1..nelec) to `position`: requests the entities of
/// the evaluation (building what is not valid), then computes the proposal into g's move
/// state, replacing any pending one. The stored entities are not changed.
void propose_move(Graph& g, std::int32_t i, const double (&position)[3],
                  MoveParts parts = MoveParts::ratio_and_derivatives);

/// exp of the change of J of the pending proposal.
double move_ratio(const Graph& g);

/// Makes the pending proposal the current configuration (see above) and clears it.
/// Precondition: a proposal is pending and the entities it was computed from are still
/// valid (std::logic_error otherwise, with nothing changed).
void accept_move(Graph& g);

/// Drops the pending proposal, if any; nothing stored changes.
void drop_move(Graph& g);

}  // namespace tavo
