#pragma once
// The parts of the module jastrow, each defined by its own file and added by module.cpp.

#include <pybind11/pybind11.h>

#include <mutex>

#include "jastrow/evaluator.hpp"

namespace jastrow_python {

void add_system(pybind11::module_& module);     // system_binding.cpp: System, read_system
void add_evaluator(pybind11::module_& module);  // evaluator_binding.cpp: Evaluator, Result, ParameterDerivatives
void add_walkers(pybind11::module_& module);    // walkers_binding.cpp: Walkers, Evaluations, EnsembleParameterDerivatives

/// A jastrow.Evaluator for a walker of an ensemble (evaluator_binding.cpp): its calls go
/// to `evaluator`, serialised by `mutex`; it keeps `owner`, the ensemble, alive.
pybind11::object walker_evaluator(jastrow::Evaluator& evaluator, std::mutex& mutex, pybind11::object owner);

}  // namespace jastrow_python
