// jastrow.System and jastrow.read_system: systems made from arrays or read from files.

#include <pybind11/stl.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bindings/python/arrays.hpp"
#include "bindings/python/module_parts.hpp"
#include "jastrow/error.hpp"
#include "jastrow/system.hpp"

namespace jastrow_python {
namespace {

// The keys of `orders`, as a system description's [orders] table names them.
constexpr const char* electron_nucleus_key = "electron_nucleus";
// take_orders reads these keys and orders_of writes them, so the dict from System.orders can be
// passed back as the orders argument. system_from_pickle spells the same names inside its
// messages, so a renamed key has to be changed there too.
constexpr const char* electron_electron_key = "electron_electron";
constexpr const char* three_body_key = "three_body";

/// Sets the orders of `description` from a mapping with any of the three keys.
void take_orders(py::handle orders, jastrow::Description& description) {
  // None leaves the three orders as the Description was constructed with them, just as a key left
  // out does.
  if (orders.is_none()) return;
  const std::string keys = std::string(electron_nucleus_key) + ", " + electron_electron_key + " or " + three_body_key;
  // PyDict_Check also accepts subclasses of dict, but no other mapping. The test has to come first
  // because reinterpret_borrow below checks nothing.
  if (!PyDict_Check(orders.ptr()))
    throw jastrow::InputError("orders: expected a dict with any of the keys " + keys + ", found " + std::string(py::repr(orders)));
  for (auto [key, value] : py::reinterpret_borrow<py::dict>(orders)) {
    // A key that is not a str is replaced by its repr, so that there is a text to compare and to
    // report: the key 5 becomes "5", matches no name and is refused.
    const std::string name = py::isinstance<py::str>(key) ? key.cast<std::string>() : std::string(py::repr(key));
    // Picks the field that the key sets, or null for an unknown key. With {"three_body": 0} only
    // three_body_order changes. An error at a later key can leave earlier ones already stored,
    // which does no harm in make_system because its description is a local that is dropped.
    std::int32_t* order = name == electron_nucleus_key    ? &description.electron_nucleus_order
                          : name == electron_electron_key ? &description.electron_electron_order
                          : name == three_body_key        ? &description.three_body_order
                                                          : nullptr;
    // The second test is needed because name may be a repr: an object that is not a str but whose
    // repr reads three_body would otherwise select a field.
    if (order == nullptr || !py::isinstance<py::str>(key))
      throw jastrow::InputError("orders: expected the key " + keys + ", found the key " + std::string(py::repr(key)));
    *order = integer(value, "orders[" + name + "]");
  }
}

// The constructor behind System(...). The parameters are plain handles, which pybind11 binds to
// any object, so a wrong kind gets as far as integer(), real() and real_array() and is refused
// there under the argument's name, not by pybind11's overload matching.
jastrow::System make_system(py::handle electrons, py::handle nucleus_types, py::handle nuclear_positions,
                            py::handle coefficients, py::handle spin_up, py::handle kappa, py::handle orders) {
  jastrow::Description description;
  description.electrons = integer(electrons, "electrons");
  // Electrons 0..spin_up-1 are spin-up; None leaves the library's default, (electrons + 1) // 2.
  if (!spin_up.is_none()) description.spin_up = integer(spin_up, "spin_up");
  // Has to be read before the nuclear positions, whose expected shape is derived from its length:
  // three types ask for an array of shape (3, 3). With no types the row count is left open here.
  description.nucleus_types = integer_list(nucleus_types, "nucleus_types");
  description.kappa = real(kappa, "kappa");
  take_orders(orders, description);
  // The rows of the nuclear positions follow the types' length; everything else about the
  // sizes, and the number of coefficients, is the library's to check.
  const py::ssize_t nuclei = description.nucleus_types.empty() ? any_extent
                                                               : static_cast<py::ssize_t>(description.nucleus_types.size());
  const RealArray nuclear = real_array(nuclear_positions, "nuclear_positions", {nuclei, 3});
  const RealArray coefficient_array = real_array(coefficients, "coefficients", {any_extent});
  // Each pointer pair reads size() consecutive doubles, so real_array must return contiguous rows:
  // two nuclei give six values, x, y, z of the first and then of the second. The description can
  // be moved in the same call because neither range reads from it.
  return jastrow::System(std::move(description), {nuclear.data(), nuclear.data() + nuclear.size()},
                         {coefficient_array.data(), coefficient_array.data() + coefficient_array.size()});
}

/// What pickling a System keeps: everything it holds, as Python values from which
/// system_from_pickle makes the same System (floats are pickled to the bit).
py::tuple system_pickle(const jastrow::System& s) {
  const jastrow::Description& d = s.description();
  // The order of the items is a contract with system_from_pickle, which reads them by index.
  // spin_up is asked of the system, not of the description's field, so the tuple holds the actual
  // count even where the argument was None: 3 for 5 electrons.
  return py::make_tuple(d.electrons, s.spin_up(), py::cast(d.nucleus_types), d.kappa, d.electron_nucleus_order,
                        d.electron_electron_order, d.three_body_order, py::cast(d.elements),
                        py::cast(s.nuclear_positions()), py::cast(s.coefficients()));
}

// Rebuilds through the same System constructor as make_system, so an unpickled system meets the
// same checks by the library as a new one.
jastrow::System system_from_pickle(const py::tuple& saved) {
  // Must equal the number of items system_pickle writes. The length is compared before any item is
  // read, so a tuple of another layout gets a message that shows it instead of a failed index.
  constexpr std::size_t items = 10;
  if (saved.size() != items)
    throw jastrow::InputError("System pickle: expected a tuple of " + std::to_string(items) + " items, found " +
                              std::string(py::repr(saved)));
  jastrow::Description d;
  d.electrons = integer(saved[0], "electrons");
  d.spin_up = integer(saved[1], "spin_up");
  d.nucleus_types = integer_list(saved[2], "nucleus_types");
  d.kappa = real(saved[3], "kappa");
  d.electron_nucleus_order = integer(saved[4], "orders[electron_nucleus]");
  d.electron_electron_order = integer(saved[5], "orders[electron_electron]");
  d.three_body_order = integer(saved[6], "orders[three_body]");
  // The element names have no argument in System(...), so rebuilding from constructor arguments
  // would lose them; the pickle carries them separately.
  d.elements = saved[7].cast<std::vector<std::string>>();
  // Positions and coefficients travel as flat lists of floats, the positions with three per
  // nucleus, so no array has to be reshaped here.
  return jastrow::System(std::move(d), saved[8].cast<std::vector<double>>(), saved[9].cast<std::vector<double>>());
}

// Builds a new dict for each call, so a caller who changes it does not change the system. All
// three keys are present, in this order, which is also the order __repr__ prints.
py::dict orders_of(const jastrow::Description& d) {
  py::dict orders;
  orders[electron_nucleus_key] = d.electron_nucleus_order;
  orders[electron_electron_key] = d.electron_electron_order;
  orders[three_body_key] = d.three_body_order;
  return orders;
}

/// A path argument: a str or an os.PathLike.
std::string path_text(py::handle path, const std::string& name) {
  // os.fspath returns a str unchanged and calls __fspath__ on other path objects. It may also
  // return bytes, which is why the result is tested below.
  const py::object text = py::module_::import("os").attr("fspath")(path);
  if (!py::isinstance<py::str>(text))
    throw jastrow::InputError(name + ": expected a path as a str or os.PathLike, found " + std::string(py::repr(path)));
  return text.cast<std::string>();
}

// The defaults shown in this text are written a second time in add_system, where spin_up, kappa
// and orders are bound; a change to one needs the other.
constexpr const char* system_doc = R"(A system: the molecule's sizes, the type of each nucleus, kappa, the nuclear
positions and the Jastrow coefficients; immutable.

System(*, electrons, nucleus_types, nuclear_positions, coefficients,
       spin_up=None, kappa=0.6, orders=None)

All arguments are keyword-only:
  electrons          the number of electrons, >= 1.
  nucleus_types      the type (>= 1) of each nucleus, a sequence of integers; its length
                     is the number of nuclei, its largest entry the number of types.
  nuclear_positions  the nuclei's positions, an array of shape (nuclei, 3): x, y, z.
  coefficients       the parameter_count coefficients, an array of shape (n,), in the
                     order of jast_coeffs.txt: the electron-nucleus ones
                     (electron_nucleus + 1 per type, type 1's first), the
                     electron_electron + 1 electron-electron ones, the three-body ones
                     (one packed set per type, type 1's first).
  spin_up            electrons 0 .. spin_up-1 are spin-up; None: (electrons + 1) // 2.
  kappa              the rescaling exponent, finite and > 0.
  orders             a dict with any of the keys electron_nucleus (>= 1),
                     electron_electron (>= 1) and three_body (>= 0; below 2 the
                     three-body term is 0); each order left out is 5.

Arrays may be of any float or integer dtype and are copied. jastrow.Error (a
ValueError) says what is wrong when an argument is of the wrong kind or shape, a
value is out of range or not finite, the number of coefficients differs from
parameter_count, or the system's arrays would not fit the machine.

A system pickles with everything it holds (the names of its nucleus types too): the
unpickled one is the same system, in this process or another.)";

constexpr const char* read_system_doc = R"(read_system(directory=".", system=None) -> (System, positions)

Reads the system of the description file `system` (a TOML file, relative to
`directory`; None: the fixed system of ten electrons around two nuclei) and
elec_coord.txt, geometry.txt and jast_coeffs.txt from the description's folder (from
`directory` without one), as the programs read them with --system: geometry.txt and
jast_coeffs.txt only when the description does not hold the nuclei and the
coefficients, and every file held to the system's counts (a value more on a read's last
line, or after the file's last read, is refused).
positions is a new float64 array of shape (electrons, 3). A file that is missing or
cannot be read, and anything in it the programs refuse, raises jastrow.Error (a
ValueError) with the programs' message, e.g.
"examples/elec_coord.txt:4: expected coordinate z of electron 4, found end of file".)";

}  // namespace

void add_system(py::module_& module) {
  // The py::arg names are matched to make_system's parameters by position. Both lists must keep
  // the same order: since all seven parameters are handles, the compiler would accept two swapped
  // names. The properties have getters only, and those for arrays, orders and types build new
  // objects, which keeps the system immutable from Python.
  py::class_<jastrow::System>(module, "System", system_doc)
      .def(py::init(&make_system), py::kw_only(), py::arg("electrons"), py::arg("nucleus_types"),
           py::arg("nuclear_positions"), py::arg("coefficients"), py::arg("spin_up") = py::none(),
           py::arg("kappa") = 0.6, py::arg("orders") = py::none())
      .def_property_readonly("electrons", &jastrow::System::electrons, "The number of electrons.")
      .def_property_readonly(
          "spin_up", [](const jastrow::System& s) { return s.spin_up(); },
          "The number of spin-up electrons: electrons 0 .. spin_up-1.")
      .def_property_readonly("nuclei", &jastrow::System::nuclei, "The number of nuclei.")
      .def_property_readonly(
          "nucleus_types", [](const jastrow::System& s) { return py::tuple(py::cast(s.description().nucleus_types)); },
          "The type of each nucleus, a tuple.")
      .def_property_readonly(
          "kappa", [](const jastrow::System& s) { return s.description().kappa; }, "The rescaling exponent.")
      .def_property_readonly(
          "orders", [](const jastrow::System& s) { return orders_of(s.description()); },
          "The expansion orders, a new dict with the keys electron_nucleus, electron_electron, three_body.")
      .def_property_readonly(
          "nuclear_positions",
          [](const jastrow::System& s) { return new_array({s.nuclei(), 3}, s.nuclear_positions()); },
          "The nuclei's positions, a new array of shape (nuclei, 3).")
      .def_property_readonly(
          "coefficients",
          [](const jastrow::System& s) { return new_array({s.parameter_count()}, s.coefficients()); },
          "The coefficients, a new array of shape (parameter_count,).")
      .def_property_readonly("parameter_count", &jastrow::System::parameter_count, "The number of coefficients.")
      .def("to_toml", &jastrow::to_toml,
           "The whole system as a description file holds it (a str of TOML): sizes, kappa,\n"
           "orders, every nucleus with its type and position, and the coefficients by term and\n"
           "nucleus type, each real in the shortest form that reads back as the same double.")
      .def(py::pickle(&system_pickle, &system_from_pickle))
      .def("__repr__", [](const jastrow::System& s) {
        // Python's own repr is used for the tuple and for kappa: it gives "0.6" where
        // std::to_string gives "0.600000", and "(1,)" for a single nucleus. The dots stand for the
        // positions and coefficients, so the text cannot be evaluated back into a system.
        return "jastrow.System(electrons=" + std::to_string(s.electrons()) +
               ", spin_up=" + std::to_string(s.spin_up()) +
               ", nucleus_types=" + std::string(py::repr(py::tuple(py::cast(s.description().nucleus_types)))) +
               ", kappa=" + std::string(py::repr(py::float_(s.description().kappa))) +
               ", orders=" + std::string(py::repr(orders_of(s.description()))) + ", ...)";
      });

  module.def(
      "read_system",
      [](py::handle directory, py::handle system) {
        // Both paths become C++ strings while the GIL is held, because no Python object may be
        // touched once it is released for the reading.
        const std::string directory_path = path_text(directory, "directory");
        const std::string description_path = system.is_none() ? std::string() : path_text(system, "system");
        // The lambda limits how long the GIL is released to the reading itself. It is held again
        // before the tuple and the array are made, and also when read_system throws, since the
        // guard's destructor runs before pybind11 translates the exception.
        jastrow::SystemFiles files = [&] {
          py::gil_scoped_release release;
          return jastrow::read_system(directory_path, description_path);
        }();
        // Read before the system is moved from: the order in which make_py_tuple's arguments are
        // evaluated is unspecified, so asking files.system for the count inside the call could
        // meet an emptied object.
        const py::ssize_t electrons = files.system.electrons();
        return py::make_tuple(std::move(files.system), new_array({electrons, 3}, files.positions));
      },
      py::arg("directory") = ".", py::arg("system") = py::none(), read_system_doc);
}

}  // namespace jastrow_python
