// The module jastrow: the Jastrow factor library for Python.

#include <pybind11/pybind11.h>

#include "bindings/python/module_parts.hpp"
#include "jastrow/error.hpp"
#include "jastrow/version.hpp"

namespace py = pybind11;

namespace {

// A raw string, so line breaks and quotes reach Python's help as written. It ends at the first
// closing parenthesis directly followed by a double quote, so the text must not contain that pair.
constexpr const char* module_doc = R"(The Jastrow factor: the exponential of an electron-electron, an electron-nucleus
and a three-body term, with the gradient and Laplacian of J for every electron.

    import jastrow
    system, positions = jastrow.read_system("examples/water", system="system.toml")
    evaluator = jastrow.Evaluator(system)
    evaluator.set_positions(positions)
    r = evaluator.evaluate()    # r.total, r.factor, r.gradient[0], r.laplacian[0]
    d = evaluator.parameter_derivatives()    # d.value[p], d.gradient[p], with respect to
                                             # the coefficients, evaluator.parameters
    ratio = evaluator.ratio(0, r0)    # exp(J(R') - J(R)), R' with electron 0 at r0
    evaluator.accept()                # R' is the configuration (or evaluator.reject())
    walkers = jastrow.Walkers(system, 64)     # 64 walkers on a pool of threads:
    walkers.set_positions(R)                  # arrays with the walker axis first,
    walkers.accept(walkers.ratio(0, r) > u)   # R (64, electrons, 3), r (64, 3), u (64,)

Electrons are indexed from 0. Positions are arrays of shape (electrons, 3), derivative
arrays of shape (electrons, 4); every array this module returns is new.

Errors: every refusal raises jastrow.Error, a subclass of ValueError, with one message
"WHAT: expected ..., found ...": an argument of the wrong kind, dtype or shape, a value
out of range or not finite, parameters of the wrong count, an unknown term or form, a
system that does not fit the machine, a call before positions were set, an electron out
of range, an accept() without a pending proposal, and the library's errors about input
files (a missing or unreadable file included) with the messages the programs print.)";

}  // namespace

// Runs when Python first imports the extension. The name given here must match the extension's
// file name, because Python looks for an init function built from it.
PYBIND11_MODULE(_jastrow, module) {
  module.doc() = module_doc;
  // The translator catches by reference, so C++ types derived from jastrow::Error arrive in Python
  // as Error too. Other exceptions keep pybind11's own mapping: py::index_error becomes
  // IndexError.
  py::register_exception<jastrow::Error>(module, "Error", PyExc_ValueError);
  module.def("version", &jastrow::version, "The library's version, e.g. \"0.1.0\".");
  module.attr("__version__") = jastrow::version();
  // System comes first because pybind11 writes a signature when a function is defined and shows
  // the C++ name of a type not yet registered; the constructor of Walkers takes a System.
  jastrow_python::add_system(module);
  jastrow_python::add_evaluator(module);
  jastrow_python::add_walkers(module);
}
