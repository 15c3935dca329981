#pragma once
// This rank's part of a DMC's population: a contiguous range of the walkers in walker
// order, each with its local energy, and the children of the last branching not yet made.
// A child is made when it first moves, in the moves' loop, rather than at the branching:
// the threads meet once a generation, and the children's cost is spread with the moves of
// the others. A child is a copy of its parent (its determinants' inverses and its Jastrow
// factor's state copied, a fraction of computing them), made in the parent's turn before
// the parent moves. When the population is balanced over the ranks, the walkers that
// change rank travel with their whole state (Walker::append_state): a walker that went to
// another rank is the same bits as the one that would have stayed, so that the population
// may be balanced at any generation and the results are those of any layout.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <jastrow/jastrow.hpp>

#include "qmc/orbitals/molecule.hpp"
#include "qmc/parallel/ranks.hpp"
#include "qmc/sampler/random_stream.hpp"
#include "qmc/sampler/walker.hpp"

namespace qmc {

struct Member {
  std::unique_ptr<Walker> walker;            ///< null for a child not yet made that finds no spare walker
  double energy = 0;                         ///< the local energy where the walker stands
  std::optional<RandomStream> birth_stream;  ///< a child not yet made: its stream; none: the walker is made
  /// A child of the last branching: the member whose walker it copies (moved in that
  /// member's turn, made or not); -1: none.
  std::int32_t copy_of = -1;
};

/// Makes the member's walker when it is a child not yet made: a copy of the walker of
/// `members` it copies, into the storage of its spare walker if it has one. It stays a
/// child (copy_of) until the next branching.
void make_child(Member& member, const std::vector<Member>& members);

/// Whether the population, each rank r holding the walkers `ranges[r]`, is to be spread
/// evenly again: when a rank holds more walkers than the most an even spread gives one
/// (the generation waits for the rank with the most).
bool needs_balancing(const std::vector<WalkerRange>& ranges);

/// Moves the walkers between the ranks so that rank r, which holds the walkers
/// `from[r]` (this rank's in `members`, in order), holds `to[r]` (both tilings of the same
/// population in walker order): each walker that changes rank goes, with its whole state
/// and its local energy, only to the rank that is to hold it. A collective of the ranks
/// whose ranges change. Walkers that leave become `spares`; arriving ones take spare
/// walkers first.
void balance_population(std::vector<Member>& members, const std::vector<WalkerRange>& from,
                        const std::vector<WalkerRange>& to, const Ranks& ranks,
                        std::vector<std::unique_ptr<Walker>>& spares, const Molecule& molecule,
                        const jastrow::System* jastrow, std::uint64_t seed);

}  // namespace qmc
