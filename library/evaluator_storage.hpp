#pragma once
// The storage of one evaluator, worked out from its system's sizes before the evaluator is
// made: the arrays of every entity it can be asked for, with their dependencies, and the
// scratch of the three-body products and of the one-electron moves. An evaluator that the
// memory available cannot hold is refused when it is made, in the terms of its system.

#include <optional>
#include <span>

#include "entities/registry.hpp"
#include "system/constants.hpp"

namespace jastrow::detail {

/// What an evaluator answers from: the evaluation (the terms, exp(J) and the three terms'
/// derivatives) and the reference three-body derivatives; the parameter derivatives read
/// these entities' dependencies. It never asks for the copy factor_een_deriv_e or the
/// transposed table that copy requests.
std::span<const tavo::Provider> evaluator_requests();

/// The bytes an evaluator of `system` can hold at once.
double evaluator_storage_bytes(const tavo::SystemDescription& system);

/// Throws InputError ("evaluator: expected an evaluator whose storage fits in the available
/// memory (...), found 1000 electrons, 2 nuclei of 1 type and orders 5, 5, 5 (...), whose
/// evaluator needs ...") when `available` is known and smaller than the storage of an
/// evaluator of `system`.
void check_evaluator_fits(const tavo::SystemDescription& system, std::optional<double> available);

}  // namespace jastrow::detail
