/*
 * Carries out the population's lazy births and its redistribution over the ranks. A new child
 * holds only a stream and the index of its parent until make_child copies the parent's walker, so
 * the parent must not move or leave before that. needs_balancing decides from the ranges alone,
 * and balance_population first makes the children that would be parted from their parents, then
 * exchanges walkers as bytes and rebuilds `members` for the new range. Walker objects no longer
 * needed go to `spares`, whose storage later arrivals reuse.
 */
#include "qmc/sampler/dmc_population.hpp"

#include <algorithm>
#include <cstddef>

#include "qmc/parallel/state_bytes.hpp"

namespace qmc {
namespace {

/// The walkers that two ranges share.
WalkerRange overlap(const WalkerRange& a, const WalkerRange& b) {
  const std::int32_t first = std::max(a.first, b.first), last = std::min(a.last, b.last);
  // Disjoint ranges give an empty range, not a negative one: [0, 3) and [5, 8) give first = 5,
  // last = 3, hence {5, 5}.
  return {first, std::max(first, last)};
}

}  // namespace

void make_child(Member& member, const std::vector<Member>& members) {
  if (!member.birth_stream) return;
  const Walker& parent = *members[static_cast<std::size_t>(member.copy_of)].walker;
  if (member.walker)
    member.walker->copy_from(parent, *member.birth_stream);
  else
    member.walker = std::make_unique<Walker>(parent, *member.birth_stream);
  // The empty stream marks the walker as made, so a second call does nothing.
  member.birth_stream.reset();
}

bool needs_balancing(const std::vector<WalkerRange>& ranges) {
  const auto size = static_cast<int>(ranges.size());
  const std::int32_t total = ranges.back().last;
  // Rounded up: 10 walkers on 4 ranks give (10 + 3) / 4 = 3, so counts 3, 3, 3, 1 stay as they are
  // and 4, 2, 2, 2 are balanced.
  const std::int32_t even = (total + size - 1) / size;  // the most an even spread gives a rank
  for (const WalkerRange& r : ranges)
    if (r.count() > even) return true;
  return false;
}

void balance_population(std::vector<Member>& members, const std::vector<WalkerRange>& from,
                        const std::vector<WalkerRange>& to, const Ranks& ranks,
                        std::vector<std::unique_ptr<Walker>>& spares, const Molecule& molecule,
                        const jastrow::System* jastrow, std::uint64_t seed) {
  const int rank = ranks.rank(), size = ranks.size();
  const WalkerRange mine = from[static_cast<std::size_t>(rank)], target = to[static_cast<std::size_t>(rank)];
  const auto leaves = [&](std::int32_t walker) { return walker < target.first || walker >= target.last; };
  // A child that leaves, or whose parent leaves, is made here first: it travels, or stays,
  // as a walker of its own.
  for (std::size_t k = 0; k < members.size(); ++k) {
    Member& m = members[k];
    // `copy_of` indexes `members`, so `mine.first` is added to get the parent's place in the whole
    // population.
    if (m.birth_stream && (leaves(mine.first + static_cast<std::int32_t>(k)) || leaves(mine.first + m.copy_of))) {
      make_child(m, members);
      m.copy_of = -1;
    }
  }
  // The walkers that go to each other rank, in walker order: each one's local energy, then its state.
  std::vector<std::vector<std::byte>> buffers;
  std::vector<Parcel> outgoing;
  std::vector<int> sources;
  // Room for every rank at once, so that no later emplace_back relocates a buffer already handed
  // to a parcel.
  buffers.reserve(static_cast<std::size_t>(size));
  for (int r = 0; r < size; ++r) {
    if (r == rank) continue;
    const WalkerRange out = overlap(mine, to[static_cast<std::size_t>(r)]);
    if (out.count() > 0) {
      std::vector<std::byte>& bytes = buffers.emplace_back();
      for (std::int32_t w = out.first; w < out.last; ++w) {
        const Member& m = members[static_cast<std::size_t>(w - mine.first)];
        put_value(bytes, m.energy);
        m.walker->append_state(bytes);
      }
      outgoing.push_back({r, bytes});
    }
    if (overlap(from[static_cast<std::size_t>(r)], target).count() > 0) sources.push_back(r);
  }
  const std::vector<std::vector<std::byte>> received = ranks.exchange(outgoing, sources);

  std::vector<Member> next(static_cast<std::size_t>(target.count()));
  const WalkerRange kept = overlap(mine, target);
  for (std::int32_t w = kept.first; w < kept.last; ++w) {
    Member& m = next[static_cast<std::size_t>(w - target.first)];
    m = std::move(members[static_cast<std::size_t>(w - mine.first)]);
    // Rebased to the new range: with mine.first = 10 and target.first = 8, index 3 becomes 5,
    // walker 13 both times.
    if (m.birth_stream) m.copy_of += mine.first - target.first;  // its parent stays too
    else m.copy_of = -1;
  }
  for (std::size_t s = 0; s < sources.size(); ++s) {
    // `received` is read in the order of `sources`, and each buffer in the walker order its sender
    // wrote.
    StateReader in(received[s]);
    const WalkerRange arriving = overlap(from[static_cast<std::size_t>(sources[s])], target);
    for (std::int32_t w = arriving.first; w < arriving.last; ++w) {
      Member& m = next[static_cast<std::size_t>(w - target.first)];
      m.energy = in.value<double>();
      if (!spares.empty()) {
        m.walker = std::move(spares.back());
        spares.pop_back();
        m.walker->read_state(in);
      } else {
        m.walker = std::make_unique<Walker>(molecule, jastrow, seed, in);
      }
    }
    if (!in.rest().empty())
      throw StateBytesError("walkers from rank " + std::to_string(sources[s]) + ": " +
                            std::to_string(in.rest().size()) + " bytes after the last walker's state");
  }
  // Kept walkers were moved out above, so those still here have left, their state already sent.
  for (Member& m : members)
    if (m.walker) spares.push_back(std::move(m.walker));
  members = std::move(next);
}

}  // namespace qmc
