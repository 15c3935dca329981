#pragma once
// A graph's evaluation state as bytes: what library/graph_copy.hpp copies from one graph
// into another, written into a caller's buffer by one process and read into a graph of
// the same system by another (a walker that moves between the ranks of a run takes its
// state with it).
//
// The bytes are native: written and read by the same build of the library, on machines of
// the same byte order. They are not a file format: a short header (a mark, a format
// number and the size of this build's graph) refuses the state of another build or
// version, and nothing is promised across machines of another byte order. After the
// header come the system the state is of (its description and nuclear positions, compared
// by content with the reader's), the scalars (library/graph_members.hpp's list), and every
// array with its rank, its storage, its bounds and its values.
//
// The reader takes nothing on trust that could make it or a later request read outside
// the bytes or an array: it parses the whole state before it changes the graph, and
// refuses a state whose lengths, bounds, sizes, flags or proposal do not fit the system.
// The values of the terms and tables are taken as the writer had them.

#include <cstddef>
#include <span>
#include <vector>

#include "entities/state.hpp"

namespace jastrow::detail {

/// Appends the evaluation state of `g`, a graph configured as an evaluator configures its
/// own (its system, its nuclear positions and its coefficients given in memory), to `out`.
void append_graph_state(const tavo::Graph& g, std::vector<std::byte>& out);

/// The number of bytes append_graph_state appends for `g`.
std::size_t graph_state_size(const tavo::Graph& g);

/// Makes `g` the state written by append_graph_state at the front of `bytes`; returns the
/// number of bytes the state took. Throws jastrow::UsageError, `g` unchanged, for the state
/// of another system; jastrow::InputError, `g` unchanged, for bytes that are not such a
/// state; std::bad_alloc when storage cannot be had, leaving `g` with nothing valid (as
/// copy_graph does). Allocates only where `g` lacks storage of the state's bounds.
std::size_t read_graph_state(std::span<const std::byte> bytes, tavo::Graph& g);

}  // namespace jastrow::detail
