// The copy of an evaluator's state into another evaluator of the same system
// (library/graph_copy.hpp does the copying).

#include <string>

#include "jastrow/evaluator.hpp"
#include "library/errors.hpp"
#include "library/evaluator_state.hpp"
#include "library/graph_copy.hpp"
#include "system/description_checks.hpp"
#include "system/storage_need.hpp"

namespace jastrow {
namespace {

/// How the system of `other` differs from `mine`'s: the first difference.
std::string difference(const tavo::Graph& other, const tavo::Graph& mine) {
  const tavo::SystemDescription &a = other.system, &b = mine.system;
  if (tavo::sizes_text(a) != tavo::sizes_text(b))
    return tavo::sizes_text(a) + ", against this one's " + tavo::sizes_text(b);
  if (a.nelec_up != b.nelec_up)
    return std::to_string(a.nelec_up) + " spin-up electrons, against this one's " + std::to_string(b.nelec_up);
  if (a.kappa != b.kappa) return "kappa " + tavo::real_in_message(a.kappa) + ", against this one's " + tavo::real_in_message(b.kappa);
  if (a.nucleus_types != b.nucleus_types) return "other types of its nuclei";
  if (a.elements != b.elements) return "other names of its nucleus types";
  return "other nuclear positions";
}

}  // namespace

Evaluator::Evaluator(const Evaluator& other) : Evaluator(other.system()) { copy_from(other); }

void Evaluator::copy_from(const Evaluator& other) {
  if (&other == this) return;
  if (!detail::same_system(other.state_->graph, state_->graph))
    throw UsageError("evaluator copy: expected an evaluator of this evaluator's system, found one of " +
                     difference(other.state_->graph, state_->graph));
  detail::translating_errors([&] { detail::copy_graph(other.state_->graph, state_->graph); });
}

}  // namespace jastrow
