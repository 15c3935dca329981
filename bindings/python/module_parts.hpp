#pragma once
// The parts of the module jastrow, each defined by its own file and added by module.cpp.

#include <pybind11/pybind11.h>

namespace jastrow_python {

void add_system(pybind11::module_& module);     // system_binding.cpp: System, read_system
void add_evaluator(pybind11::module_& module);  // evaluator_binding.cpp: Evaluator, Result, ParameterDerivatives

}  // namespace jastrow_python
