#pragma once
// The copy of one graph's evaluation state into another graph of the same system: what a
// walk that branches wants (a walker's child starts where its parent stands), at the cost
// of copying the arrays the parent holds instead of building them again from the positions.
//
// The copy is the whole state the builds and the moves read and write: every array of the
// registry, of the three-body scratch and of the one-electron move's scratch (their
// storage given the source's bounds, kept where the target already has them, created or
// released where it has not), every scalar of the modules, the flags, the pending
// proposal and the coefficients given in memory. So the target then answers every request,
// proposal and acceptance with the bits the source would give. What is the graph's own and
// not the computation's (its record stream, its trace, its storage faults) stays the
// target's; the system description and the nuclear positions are the same in both.

#include <string>

#include "entities/state.hpp"

namespace jastrow::detail {

/// Whether the two graphs describe the same system (the sizes, nucleus types, orders,
/// kappa and element names, and the nuclear positions; the coefficients may differ).
bool same_system(const tavo::Graph& a, const tavo::Graph& b);

/// How the system `other` differs from `mine` (the first difference), for the messages that
/// refuse a state of another system; "other nuclear positions" when the descriptions agree.
std::string system_difference(const tavo::SystemDescription& other, const tavo::SystemDescription& mine);

/// Copies `from`'s evaluation state into `to`, a graph of the same system (same_system):
/// afterwards `to` holds the same values, flags and storage shapes as `from`. Allocates only
/// where `to` lacks storage of the source's bounds. Throws std::bad_alloc when storage
/// cannot be had, leaving `to` with nothing valid (every flag false, no proposal pending,
/// no positions): as a graph before its first positions.
void copy_graph(const tavo::Graph& from, tavo::Graph& to);

}  // namespace jastrow::detail
