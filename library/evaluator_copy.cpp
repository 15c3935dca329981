// The copy of an evaluator's state into another evaluator of the same system, in the same
// process (library/graph_copy.hpp does the copying) or through bytes that another process
// of the same build reads (library/graph_bytes.hpp).

#include "jastrow/evaluator.hpp"
#include "library/errors.hpp"
#include "library/evaluator_state.hpp"
#include "library/graph_bytes.hpp"
#include "library/graph_copy.hpp"

namespace jastrow {

Evaluator::Evaluator(const Evaluator& other) : Evaluator(other.system()) { copy_from(other); }

void Evaluator::copy_from(const Evaluator& other) {
  if (&other == this) return;
  if (!detail::same_system(other.state_->graph, state_->graph))
    throw UsageError("evaluator copy: expected an evaluator of this evaluator's system, found one of " +
                     detail::system_difference(other.state_->graph.system, state_->graph.system));
  detail::translating_errors([&] { detail::copy_graph(other.state_->graph, state_->graph); });
}

void Evaluator::append_state(std::vector<std::byte>& out) const {
  detail::translating_errors([&] { detail::append_graph_state(state_->graph, out); });
}

std::size_t Evaluator::state_size() const { return detail::graph_state_size(state_->graph); }

std::size_t Evaluator::read_state(std::span<const std::byte> bytes) {
  return detail::translating_errors([&] { return detail::read_graph_state(bytes, state_->graph); });
}

}  // namespace jastrow
