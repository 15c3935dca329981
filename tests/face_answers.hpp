#pragma once
// Every answer of a sequence of calls of the face, as bits: what tests that hold two ways of
// reaching one state against each other compare (an ensemble against lone evaluators, a
// copy against its original).

#include <bit>
#include <cstdint>
#include <vector>

#include "jastrow/jastrow.hpp"

namespace testing_support {

struct Answers {
  std::vector<std::uint64_t> bits;
  void keep(double v) { bits.push_back(std::bit_cast<std::uint64_t>(v)); }
  void keep(const std::vector<double>& values) {
    for (double v : values) keep(v);
  }
  void keep(const jastrow::Terms& t) {
    for (double v : {t.ee, t.en, t.een, t.total, t.factor}) keep(v);
  }
  friend bool operator==(const Answers&, const Answers&) = default;
};

}  // namespace testing_support
