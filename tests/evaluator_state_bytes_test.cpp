// An evaluator's state as bytes (Evaluator::append_state and read_state), as a walker that
// moves to another rank carries it: the state read into an evaluator of a separately made
// System of the same description answers every later call with the bits of the original,
// from every state a walk leaves an evaluator in (whose size state_size counts); the state of another system, every cut of
// a state, and states whose header, bounds or scalars were damaged are refused with the
// error that says so, the target unchanged; states packed one after the other are read
// back in turn; a read into an evaluator that has held the same shapes allocates nothing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "jastrow/jastrow.hpp"
#include "tests/counted_allocations.hpp"
#include "tests/evaluator_states.hpp"

namespace {

using ::testing::HasSubstr;

using evaluator_states::Fixture;
using evaluator_states::near;
using evaluator_states::stand_elsewhere;
using evaluator_states::State;
using evaluator_states::states;
using evaluator_states::walk;
using generated_testing::described;
using generated_testing::GeneratedSystem;
using generated_testing::Layout;

/// The systems the states are made of: the copies' system, one without the three-body
/// term, and one of spin-up electrons alone with another kappa.
const std::vector<GeneratedSystem>& systems() {
  static const std::vector<GeneratedSystem> all = {
      evaluator_states::copied_system(),
      {"no three-body term", described(6, 3, {1, 1}, 5, 5, 0), Layout::cloud, 31},
      {"all spin up, kappa 1.3", described(6, 6, {2, 1}, 5, 5, 5, 1.3), Layout::chain, 32},
  };
  return all;
}

std::vector<std::byte> state_of(const jastrow::Evaluator& e) {
  std::vector<std::byte> bytes;
  e.append_state(bytes);
  return bytes;
}

/// An evaluator after accepted moves, with a proposal of every derivative pending: the
/// state with the most in it.
void walked_with_a_proposal(jastrow::Evaluator& e, const Fixture& x) {
  states()[3].make(e, x);
  e.ratio_gradient(2, near(x.f.positions, 2, 17));
}

// The header is a mark of 8 bytes, the format (4), the size of the build's graph (4) and
// the state's length (8).
constexpr std::size_t kFormatAt = 8, kGraphSizeAt = 12, kLengthAt = 16, kHeaderSize = 24;

std::uint64_t length_in(const std::vector<std::byte>& bytes) {
  std::uint64_t length;
  std::memcpy(&length, bytes.data() + kLengthAt, sizeof length);
  return length;
}
void set_length(std::vector<std::byte>& bytes, std::uint64_t length) {
  std::memcpy(bytes.data() + kLengthAt, &length, sizeof length);
}
void add_to_word(std::vector<std::byte>& bytes, std::size_t at, std::uint32_t add) {
  std::uint32_t word;
  std::memcpy(&word, bytes.data() + at, sizeof word);
  word += add;
  std::memcpy(bytes.data() + at, &word, sizeof word);
}

/// Where the record of elec_coord's array starts: its rank (2) and storage (1) bytes, then
/// its bounds (1:nelec, 1:3).
std::size_t positions_record_at(const std::vector<std::byte>& bytes, std::int32_t nelec) {
  std::vector<std::byte> record(2 + 4 * sizeof(std::int32_t));
  record[0] = std::byte{2};
  record[1] = std::byte{1};
  const std::int32_t bounds[4] = {1, nelec, 1, 3};
  std::memcpy(record.data() + 2, bounds, sizeof bounds);
  const auto found = std::search(bytes.begin() + kHeaderSize, bytes.end(), record.begin(), record.end());
  EXPECT_NE(found, bytes.end()) << "no record of elec_coord";
  return static_cast<std::size_t>(found - bytes.begin());
}

TEST(EvaluatorStateBytes, AStateReadElsewhereAnswersWithTheOriginalsBits) {
  for (const GeneratedSystem& system : systems()) {
    // Two fixtures: the writer's System and the reader's, made apart.
    const Fixture here(system), there(system);
    for (const State& state : states()) {
      for (const bool fresh : {true, false}) {
        const std::string name = system.name + ", " + state.name + (fresh ? ", into a fresh evaluator" : "");
        jastrow::Evaluator original(here.f.system);
        state.make(original, here);
        jastrow::Evaluator target(there.f.system);
        if (!fresh) stand_elsewhere(target, there);
        const std::vector<std::byte> bytes = state_of(original);
        EXPECT_EQ(original.state_size(), bytes.size()) << name;
        EXPECT_EQ(target.read_state(bytes), bytes.size()) << name;
        EXPECT_EQ(state_of(target), bytes) << name;
        EXPECT_EQ(target.has_positions(), original.has_positions()) << name;
        EXPECT_EQ(target.parameters(), original.parameters()) << name;
        EXPECT_EQ(target.pending_ratio(), original.pending_ratio()) << name;
        if (!original.has_positions()) {
          target.set_positions(here.f.positions);
          original.set_positions(here.f.positions);
        }
        // The read evaluator first, so that the original's later calls cannot be what it reads.
        const evaluator_states::Answers read = walk(target, here.f.positions);
        EXPECT_EQ(read, walk(original, here.f.positions)) << name;
      }
    }
  }
}

TEST(EvaluatorStateBytes, StatesPackedOneAfterTheOtherAreReadInTurn) {
  const Fixture x;
  jastrow::Evaluator first(x.f.system), second(x.f.system);
  walked_with_a_proposal(first, x);
  stand_elsewhere(second, x);
  std::vector<std::byte> packed = {std::byte{7}};  // whatever the caller put before
  first.append_state(packed);
  const std::size_t first_size = packed.size() - 1;
  second.append_state(packed);
  EXPECT_EQ(packed[0], std::byte{7});

  jastrow::Evaluator a(x.f.system), b(x.f.system);
  const std::span<const std::byte> all(packed);
  const std::size_t took = a.read_state(all.subspan(1));
  EXPECT_EQ(took, first_size);
  EXPECT_EQ(b.read_state(all.subspan(1 + took)), packed.size() - 1 - took);
  EXPECT_EQ(walk(a, x.f.positions), walk(first, x.f.positions));
  EXPECT_EQ(walk(b, x.elsewhere()), walk(second, x.elsewhere()));
}

/// Reads `bytes` into an evaluator that stood elsewhere; expects the error `E` with each of
/// `messages` in its text, and the evaluator's state as it was.
template <class E>
void expect_refused(const Fixture& x, std::span<const std::byte> bytes, const std::vector<std::string>& messages,
                    const std::string& name) {
  jastrow::Evaluator target(x.f.system);
  stand_elsewhere(target, x);
  const std::vector<std::byte> before = state_of(target);
  try {
    target.read_state(bytes);
    ADD_FAILURE() << name << ": not refused";
  } catch (const E& error) {
    for (const std::string& message : messages) EXPECT_THAT(error.what(), HasSubstr(message)) << name;
  }
  EXPECT_EQ(state_of(target), before) << name;
}

TEST(EvaluatorStateBytes, AStateOfAnotherSystemIsRefusedAndChangesNothing) {
  const Fixture x;
  const std::vector<evaluator_states::OtherSystem> others = evaluator_states::other_systems(x);
  for (const evaluator_states::OtherSystem& c : others) {
    jastrow::Evaluator other(c.system);
    other.set_positions(std::vector<double>(3 * static_cast<std::size_t>(c.system.electrons()), 0.5));
    other.evaluate();
    expect_refused<jastrow::UsageError>(
        x, state_of(other), {"evaluator state: expected a state of this evaluator's system", c.found}, c.name);
  }
  // Named nucleus types are part of the system: the state of one is read by another System
  // of the same names.
  const auto name_them = [](jastrow::Description& o, std::vector<double>&) { o.elements = {"H", "Li"}; };
  jastrow::Evaluator writer(x.changed(name_them)), reader(x.changed(name_them));
  writer.set_positions(x.f.positions);
  writer.evaluate();
  EXPECT_EQ(reader.read_state(state_of(writer)), state_of(writer).size());
  EXPECT_EQ(walk(reader, x.f.positions), walk(writer, x.f.positions));
  // The refused target answers as one that read nothing.
  jastrow::Evaluator other(others[0].system), target(x.f.system), untouched(x.f.system);
  stand_elsewhere(target, x);
  stand_elsewhere(untouched, x);
  EXPECT_THROW(target.read_state(state_of(other)), jastrow::UsageError);
  EXPECT_EQ(walk(target, x.elsewhere()), walk(untouched, x.elsewhere()));
}

TEST(EvaluatorStateBytes, EveryCutOfAStateIsRefusedAndChangesNothing) {
  const Fixture x;
  jastrow::Evaluator original(x.f.system), target(x.f.system);
  walked_with_a_proposal(original, x);
  stand_elsewhere(target, x);
  const std::vector<std::byte> bytes = state_of(original), before = state_of(target);
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    // Cut where the bytes end, and cut with a header that says the shorter length (so that
    // each part of the state is read up to its cut).
    std::vector<std::byte> claimed(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    if (length >= kHeaderSize) set_length(claimed, length);
    for (const std::span<const std::byte> cut : {std::span(bytes).first(length), std::span<const std::byte>(claimed)}) {
      try {
        target.read_state(cut);
        ADD_FAILURE() << "a cut at " << length << " of " << bytes.size() << " bytes was read";
      } catch (const jastrow::InputError& error) {
        EXPECT_THAT(error.what(), HasSubstr("evaluator state: expected")) << length;
      }
    }
  }
  EXPECT_EQ(state_of(target), before);
  EXPECT_EQ(walk(target, x.elsewhere()), [&] {
    jastrow::Evaluator untouched(x.f.system);
    stand_elsewhere(untouched, x);
    return walk(untouched, x.elsewhere());
  }());
}

TEST(EvaluatorStateBytes, ADamagedStateIsRefusedAndChangesNothing) {
  const Fixture x;
  jastrow::Evaluator original(x.f.system);
  walked_with_a_proposal(original, x);
  const std::vector<std::byte> bytes = state_of(original);
  const std::size_t positions = positions_record_at(bytes, original.electrons());
  const std::size_t bounds = positions + 2;  // lower, upper of each dimension, 4 bytes each
  const struct {
    const char* name;
    std::function<void(std::vector<std::byte>&)> damage;
    std::vector<std::string> messages;
  } cases[] = {
      {"another mark", [](std::vector<std::byte>& b) { b[1] ^= std::byte{0x20}; },
       {"expected the mark of an evaluator's state, found other bytes"}},
      {"another format", [](std::vector<std::byte>& b) { add_to_word(b, kFormatAt, 1); },
       {"expected a state of format 1 of this build", "found format 2"}},
      {"another build's graph", [](std::vector<std::byte>& b) { add_to_word(b, kGraphSizeAt, 8); },
       {"of this build (a graph of", "found format 1 of a graph of"}},
      {"a length past the bytes", [](std::vector<std::byte>& b) { set_length(b, length_in(b) + 1); },
       {"bytes, as its header says"}},
      {"a length short of the header", [](std::vector<std::byte>& b) { set_length(b, 3); },
       {"as its header says"}},
      {"a length of the whole address space", [](std::vector<std::byte>& b) { set_length(b, ~std::uint64_t{0}); },
       {"as its header says"}},
      {"bytes after the state's end, within its length",
       [](std::vector<std::byte>& b) {
         b.resize(b.size() + 8);
         set_length(b, b.size());
       },
       {"expected the state to end at byte"}},
      {"another rank", [&](std::vector<std::byte>& b) { b[positions] = std::byte{3}; },
       {"expected array elec_coord of rank 2", "found rank 3"}},
      {"storage neither present nor absent", [&](std::vector<std::byte>& b) { b[positions + 1] = std::byte{2}; },
       {"expected 0 or 1 for an array's storage", "found 2"}},
      {"no storage for an array its flag says is built",
       [&](std::vector<std::byte>& b) {
         b[positions + 1] = std::byte{0};
         b.erase(b.begin() + static_cast<std::ptrdiff_t>(bounds), b.begin() + static_cast<std::ptrdiff_t>(bounds + 16));
         set_length(b, b.size());
       },
       {"expected array elec_coord", "with storage, as its flag or the move says, found none"}},
      {"an upper bound one more", [&](std::vector<std::byte>& b) { add_to_word(b, bounds + 4, 1); },
       {"expected array elec_coord", "of bounds (1:7,1:3), found (1:8,1:3)"}},
      {"bounds shifted, the extents kept",
       [&](std::vector<std::byte>& b) {
         add_to_word(b, bounds, ~std::uint32_t{0});
         add_to_word(b, bounds + 4, ~std::uint32_t{0});
       },
       {"of bounds (1:7,1:3), found (0:6,1:3)"}},
      {"an upper bound far past the data", [&](std::vector<std::byte>& b) { add_to_word(b, bounds + 12, 1u << 30); },
       {"of bounds (1:7,1:3), found (1:7,1:1073741827)"}},
  };
  for (const auto& c : cases) {
    std::vector<std::byte> damaged = bytes;
    c.damage(damaged);
    expect_refused<jastrow::InputError>(x, damaged, c.messages, c.name);
  }
}

TEST(EvaluatorStateBytes, ReadingAnyDamagedByteIsSafe) {
  // A small system, each byte of its state replaced in turn: the read refuses the state
  // (the target unchanged) or takes it, and the evaluator that took it answers every
  // call without reading outside its arrays (the tests' builds check every index).
  const Fixture x({"small", described(6, 2, {1, 2}, 2, 2, 2), Layout::cloud, 33});
  jastrow::Evaluator original(x.f.system), elsewhere(x.f.system), target(x.f.system);
  walked_with_a_proposal(original, x);
  stand_elsewhere(elsewhere, x);
  const std::vector<std::byte> bytes = state_of(original), before = state_of(elsewhere);
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    for (const std::byte value : {bytes[at] ^ std::byte{1}, std::byte{0xff}}) {
      std::vector<std::byte> damaged = bytes;
      damaged[at] = value;
      target.copy_from(elsewhere);
      try {
        target.read_state(damaged);
      } catch (const jastrow::InputError&) {
        EXPECT_EQ(state_of(target), before) << "byte " << at;
        continue;
      } catch (const jastrow::UsageError&) {
        EXPECT_EQ(state_of(target), before) << "byte " << at;
        continue;
      }
      // Taken: damaged values may make an answer refused or not finite, never a read
      // outside the storage.
      try {
        if (target.pending_ratio()) target.accept();
        if (!target.has_positions()) target.set_positions(x.f.positions);
        target.evaluate();
        target.electron_derivatives(1);
        target.ratio_gradient(3, near(x.f.positions, 3, 2));
        target.accept();
        target.parameter_derivatives();
        target.een_derivatives(jastrow::Form::reference);
      } catch (const jastrow::Error&) {
      }
    }
  }
}

TEST(EvaluatorStateBytes, AReadIntoAnEvaluatorOfTheSameShapesAllocatesNothing) {
  const Fixture x;
  for (const State& state : states()) {
    jastrow::Evaluator original(x.f.system);
    state.make(original, x);
    const std::vector<std::byte> bytes = state_of(original);
    jastrow::Evaluator target(x.f.system);
    target.read_state(bytes);
    stand_elsewhere(target, x);  // its own state again, in the storage it has
    target.read_state(bytes);    // shapes it as the original, once more
    std::size_t before = counted_allocations::count;
    target.read_state(bytes);
    EXPECT_EQ(counted_allocations::count - before, 0u) << state.name;
    // The writer's side: into a buffer of the capacity.
    std::vector<std::byte> out;
    out.reserve(bytes.size());
    before = counted_allocations::count;
    original.append_state(out);
    EXPECT_EQ(counted_allocations::count - before, 0u) << state.name;
  }
}

}  // namespace
