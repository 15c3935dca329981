#pragma once
// What an evaluator holds: its system and the one entity graph it evaluates in, configured
// with the system's description, its nuclear positions and its coefficients given in memory.

#include "entities/state.hpp"
#include "jastrow/evaluator.hpp"
#include "library/evaluator_storage.hpp"
#include "library/system_data.hpp"
#include "system/storage_need.hpp"

namespace jastrow {

struct Evaluator::State {
  explicit State(const System& s) : system(s) {
    graph.system = detail::core_description(s.description());
    detail::check_evaluator_fits(graph.system, tavo::memory_available());
    graph.supplied.nuclear_positions = s.nuclear_positions();
    graph.supplied.coefficients = s.coefficients();
  }
  System system;
  tavo::Graph graph;
};

}  // namespace jastrow
