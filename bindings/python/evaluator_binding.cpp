// jastrow.Evaluator, jastrow.Result and jastrow.ParameterDerivatives: evaluations of a
// system, one evaluation state per evaluator, the derivatives of J with respect to the
// parameters, the system's coefficients, and proposals of one-electron moves.
//
// Each call that computes runs with the GIL released, so that Python threads with
// evaluators of their own compute in parallel. An evaluator may not be used by two threads
// at once, and a Python caller could do just that; each evaluator's calls are therefore
// serialised by a mutex of its own, waited for only while the GIL is released (a thread
// that holds the GIL only ever tries it). Whatever a call reads from Python (the positions,
// the parameters) is copied before the GIL is released, and whatever it answers is written
// into new arrays that only the caller holds.
//
// A walker of an ensemble (jastrow.Walkers) is reached as a jastrow.Evaluator too: one
// that refers to the ensemble's evaluator, is serialised by the ensemble's mutex and keeps
// the ensemble alive.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "bindings/python/arrays.hpp"
#include "bindings/python/module_parts.hpp"
#include "jastrow/error.hpp"
#include "jastrow/evaluator.hpp"

namespace jastrow_python {
namespace {

/// What evaluate() answers.
struct Result {
  double ee, en, een, total, factor;
  RealArray gradient, laplacian;
};

/// What parameter_derivatives() answers: arrays indexed by the parameter first.
struct ParameterDerivatives {
  RealArray value, gradient, laplacian, kinetic;
};

/// Runs `work` with the GIL released and `mutex` held.
template <class Work>
decltype(auto) computing(std::mutex& mutex, Work&& work) {
  const py::gil_scoped_release release;
  const std::lock_guard<std::mutex> lock(mutex);
  return work();
}

class Evaluator {
 public:
  explicit Evaluator(const jastrow::System& system)
      : own_(std::make_unique<Own>(system)), mutex_(own_->mutex), evaluator_(own_->evaluator) {}
  /// A walker of an ensemble: its evaluator and the ensemble's mutex, both kept by `owner`.
  Evaluator(jastrow::Evaluator& evaluator, std::mutex& mutex, py::object owner)
      : owner_(std::move(owner)), mutex_(mutex), evaluator_(evaluator) {}

  jastrow::System system() const { return evaluator_.system(); }
  py::ssize_t electrons() const { return evaluator_.electrons(); }

  void set_positions(py::handle positions) {
    const RealArray array = real_array(positions, "positions", {electrons(), 3});
    // Setting positions copies them and marks what depends on them invalid: too short a
    // call to hand the GIL over for (each handover costs a waiting thread its wake-up), so
    // it keeps the GIL, unless another thread is using this evaluator.
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (lock.owns_lock()) return evaluator_.set_positions({array.data(), static_cast<std::size_t>(array.size())});
    const std::vector<double> values(array.data(), array.data() + array.size());
    computing(mutex_, [&] { evaluator_.set_positions(values); });
  }

  py::object positions() {
    std::vector<double> values = computing(mutex_, [&] { return evaluator_.positions(); });
    if (values.empty()) return py::none();
    return new_array({electrons(), 3}, values);
  }

  Result evaluate() {
    RealArray gradient = new_array({electrons(), 3});
    RealArray laplacian = new_array({electrons()});
    const std::span<double> gradient_values(gradient.mutable_data(), static_cast<std::size_t>(gradient.size()));
    const std::span<double> laplacian_values(laplacian.mutable_data(), static_cast<std::size_t>(laplacian.size()));
    const jastrow::Terms terms = computing(mutex_, [&] { return evaluator_.evaluate(gradient_values, laplacian_values); });
    return Result{terms.ee, terms.en, terms.een, terms.total, terms.factor, std::move(gradient), std::move(laplacian)};
  }

  RealArray derivatives(const std::string& term_name) {
    const jastrow::Term term = term_named(term_name);
    return derivative_array([&](std::span<double> out) { evaluator_.derivatives(term, out); });
  }

  RealArray een_derivatives(const std::string& form_name) {
    const jastrow::Form form = form_named(form_name);
    return derivative_array([&](std::span<double> out) { evaluator_.een_derivatives(form, out); });
  }

  py::ssize_t parameter_count() const { return evaluator_.system().parameter_count(); }

  RealArray parameters() {
    return new_array({parameter_count()}, computing(mutex_, [&] { return evaluator_.parameters(); }));
  }

  void set_parameters(py::handle parameters) {
    const RealArray array = real_array(parameters, "parameters", {parameter_count()});
    const std::vector<double> values(array.data(), array.data() + array.size());
    computing(mutex_, [&] { evaluator_.set_parameters(values); });
  }

  // One-electron moves. A walk calls these a few microseconds apart, so each takes its
  // arguments as directly as the checks allow; the electron's range and the coordinates'
  // finiteness are the library's to check.

  double ratio(py::handle i, py::handle r) {
    const std::int32_t electron = integer(i, "i");
    const std::array<double, 3> position = real_triple(r, "r");
    return computing(mutex_, [&] { return evaluator_.ratio(electron, position); });
  }

  py::tuple ratio_gradient(py::handle i, py::handle r) {
    const std::int32_t electron = integer(i, "i");
    const std::array<double, 3> position = real_triple(r, "r");
    const jastrow::Proposal p = computing(mutex_, [&] { return evaluator_.ratio_gradient(electron, position); });
    RealArray gradient(3);
    std::copy(p.gradient.begin(), p.gradient.end(), gradient.mutable_data());
    return py::make_tuple(p.ratio, std::move(gradient), p.laplacian);
  }

  void accept() { computing(mutex_, [&] { evaluator_.accept(); }); }

  void reject() {
    // Dropping a proposal computes nothing: it keeps the GIL unless another thread is
    // using this evaluator, as set_positions does.
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (lock.owns_lock()) return evaluator_.reject();
    computing(mutex_, [&] { evaluator_.reject(); });
  }

  void refresh() { computing(mutex_, [&] { evaluator_.refresh(); }); }

  /// Both evaluators' mutexes held (one, when both are walkers of one ensemble), taken
  /// together so that two threads copying in opposite directions cannot hold one each.
  void copy_from(Evaluator& other) {
    const py::gil_scoped_release release;
    if (&mutex_ == &other.mutex_) {
      const std::lock_guard<std::mutex> lock(mutex_);
      evaluator_.copy_from(other.evaluator_);
    } else {
      const std::scoped_lock lock(mutex_, other.mutex_);
      evaluator_.copy_from(other.evaluator_);
    }
  }

  /// A new evaluator of its own in this one's state.
  Evaluator copy() {
    Evaluator made(system());
    made.copy_from(*this);
    return made;
  }

  /// The whole state as bytes, written with the GIL released.
  py::bytes state() {
    const std::vector<std::byte> bytes = computing(mutex_, [&] {
      std::vector<std::byte> written;
      evaluator_.append_state(written);
      return written;
    });
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }

  /// Reads the state at the front of `data`, a bytes-like object held while the GIL is
  /// released.
  std::size_t read_state(py::handle data) {
    const ByteView view(data, "data");
    return computing(mutex_, [&] { return evaluator_.read_state(view.bytes()); });
  }

  ParameterDerivatives parameter_derivatives() {
    ParameterDerivatives d{new_array({parameter_count()}), new_array({parameter_count(), electrons(), 3}),
                           new_array({parameter_count(), electrons()}), new_array({parameter_count()})};
    const auto span_of = [](RealArray& array) {
      return std::span<double>(array.mutable_data(), static_cast<std::size_t>(array.size()));
    };
    computing(mutex_, [&, value = span_of(d.value), gradient = span_of(d.gradient),
                       laplacian = span_of(d.laplacian), kinetic = span_of(d.kinetic)] {
      evaluator_.parameter_derivatives(value, gradient, laplacian, kinetic);
    });
    return d;
  }

 private:
  /// A new (electrons, 4) array written by `write`.
  template <class Write>
  RealArray derivative_array(Write&& write) {
    RealArray out = new_array({electrons(), 4});
    const std::span<double> values(out.mutable_data(), static_cast<std::size_t>(out.size()));
    computing(mutex_, [&] { write(values); });
    return out;
  }

  static jastrow::Term term_named(const std::string& name) {
    if (name == "ee") return jastrow::Term::ee;
    if (name == "en") return jastrow::Term::en;
    if (name == "een") return jastrow::Term::een;
    throw jastrow::InputError("term: expected 'ee', 'en' or 'een', found '" + name + "'");
  }

  static jastrow::Form form_named(const std::string& name) {
    if (name == "reference") return jastrow::Form::reference;
    if (name == "blas") return jastrow::Form::blas;
    throw jastrow::InputError("form: expected 'reference' or 'blas', found '" + name + "'");
  }

  /// What an evaluator of its own holds.
  struct Own {
    explicit Own(const jastrow::System& system) : evaluator(system) {}
    std::mutex mutex;
    jastrow::Evaluator evaluator;
  };
  std::unique_ptr<Own> own_;  ///< none for a walker of an ensemble
  py::object owner_;          ///< the ensemble of a walker; None otherwise
  std::mutex& mutex_;
  jastrow::Evaluator& evaluator_;
};

constexpr const char* evaluator_doc = R"(Evaluator(system): one evaluation state for a system.

Every quantity is computed on first request and kept until the positions or the
parameters change. The parameters are the system's coefficients in the order of
jast_coeffs.txt (system.parameter_count of them); set_parameters changes them for this
evaluator only.
Electrons are indexed from 0; positions are an array of shape (electrons, 3) (x, y, z of
each electron), derivative arrays have shape (electrons, 4) (the x, y, z derivative and
the Laplacian with respect to each electron). Every array returned is new.

For a walk that moves one electron at a time, ratio(i, r) and ratio_gradient(i, r)
propose electron i at r in time linear in the number of electrons; accept() makes the
proposal the current configuration (everything is then kept current without a full
evaluation), reject() drops it, refresh() evaluates everything again from the positions.
A new proposal replaces a pending one; set_positions(), set_parameters() and refresh()
drop it.

state() is the evaluator's whole state as bytes and read_state(data) makes an evaluator
of the same system that state; pickling an evaluator (a walker of an ensemble too) keeps
its system and its state, so that one sent to another process (by multiprocessing)
arrives as it was, to the bit, as an evaluator of its own.

The computations run with the GIL released: Python threads that each use an evaluator
of their own run in parallel. Calls on one evaluator from several threads are taken one
at a time.)";

}  // namespace

py::object walker_evaluator(jastrow::Evaluator& evaluator, std::mutex& mutex, py::object owner) {
  return py::cast(new Evaluator(evaluator, mutex, std::move(owner)), py::return_value_policy::take_ownership);
}

void add_evaluator(py::module_& module) {
  py::class_<Result>(module, "Result", "What Evaluator.evaluate gives.")
      .def_readonly("ee", &Result::ee, "The electron-electron term.")
      .def_readonly("en", &Result::en, "The electron-nucleus term.")
      .def_readonly("een", &Result::een, "The three-body term.")
      .def_readonly("total", &Result::total, "J = ee + en + een.")
      .def_readonly("factor", &Result::factor, "The Jastrow factor exp(J).")
      .def_readonly("gradient", &Result::gradient, "The gradient of J, an array of shape (electrons, 3).")
      .def_readonly("laplacian", &Result::laplacian, "The Laplacian of J for each electron, an array of shape (electrons,).")
      .def("__repr__", [](const Result& r) {
        return "jastrow.Result(ee=" + std::string(py::repr(py::float_(r.ee))) +
               ", en=" + std::string(py::repr(py::float_(r.en))) + ", een=" + std::string(py::repr(py::float_(r.een))) +
               ", total=" + std::string(py::repr(py::float_(r.total))) +
               ", factor=" + std::string(py::repr(py::float_(r.factor))) + ", ...)";
      });

  py::class_<ParameterDerivatives>(module, "ParameterDerivatives",
                                   "What Evaluator.parameter_derivatives gives; p indexes the parameters, i the\n"
                                   "electrons. With T = -1/2 sum_i (laplacian_i J + |gradient_i J|^2), the local\n"
                                   "kinetic energy.")
      .def_readonly("value", &ParameterDerivatives::value, "dJ/dp, an array of shape (parameters,).")
      .def_readonly("gradient", &ParameterDerivatives::gradient,
                    "d(gradient_i J)/dp, an array of shape (parameters, electrons, 3).")
      .def_readonly("laplacian", &ParameterDerivatives::laplacian,
                    "d(laplacian_i J)/dp, an array of shape (parameters, electrons).")
      .def_readonly("kinetic", &ParameterDerivatives::kinetic, "dT/dp, an array of shape (parameters,).");

  py::class_<Evaluator>(module, "Evaluator", evaluator_doc)
      .def(py::init<const jastrow::System&>(), py::arg("system"))
      .def_property_readonly("system", &Evaluator::system, "The system evaluated.")
      .def_property_readonly("electrons", &Evaluator::electrons, "The number of electrons.")
      .def("set_positions", &Evaluator::set_positions, py::arg("positions"),
           "Sets every electron's position from an array of shape (electrons, 3) of finite real\n"
           "numbers (copied). jastrow.Error on a wrong shape, dtype or a value that is not finite,\n"
           "leaving the evaluator as it was.")
      .def_property_readonly("positions", &Evaluator::positions,
                             "The current positions, a new array of shape (electrons, 3); None before the first\n"
                             "set_positions.")
      .def("evaluate", &Evaluator::evaluate,
           "The terms, J, exp(J), and the gradient and Laplacian of J for every electron, as a\n"
           "Result. jastrow.Error before the first set_positions.")
      .def("derivatives", &Evaluator::derivatives, py::arg("term"),
           "The derivatives of one term, 'ee', 'en' or 'een': a new array of shape (electrons, 4).")
      .def("een_derivatives", &Evaluator::een_derivatives, py::arg("form"),
           "The three-body derivatives by the 'reference' loops or by the 'blas' matrix products:\n"
           "a new array of shape (electrons, 4).")
      .def_property_readonly("parameters", &Evaluator::parameters,
                             "The current parameters, a new array of shape (parameter_count,): the system's\n"
                             "coefficients until set_parameters changes them.")
      .def("set_parameters", &Evaluator::set_parameters, py::arg("values"),
           "Sets every parameter from an array of shape (parameter_count,) of finite real numbers\n"
           "(copied), in the order of jast_coeffs.txt. jastrow.Error on a wrong shape, dtype or a\n"
           "value that is not finite, leaving the evaluator as it was.")
      .def("parameter_derivatives", &Evaluator::parameter_derivatives,
           "The derivatives with respect to every parameter at the current positions, as a\n"
           "ParameterDerivatives. jastrow.Error before the first set_positions.")
      .def("ratio", &Evaluator::ratio, py::arg("i"), py::arg("r"),
           "Proposes electron i (from 0) at r, a 3-vector of finite real numbers, and returns\n"
           "exp(J(R') - J(R)) for the configuration R' with that one electron moved; the current\n"
           "configuration R is unchanged until accept(). A new proposal replaces one neither\n"
           "accepted nor rejected. jastrow.Error for i out of range, r of another shape or dtype\n"
           "or not finite, and before the first set_positions.")
      .def("ratio_gradient", &Evaluator::ratio_gradient, py::arg("i"), py::arg("r"),
           "The proposal of ratio(i, r), giving (ratio, gradient, laplacian): the ratio, and the\n"
           "gradient (a new array of shape (3,)) and the Laplacian of J with respect to electron\n"
           "i at R'.")
      .def("accept", &Evaluator::accept,
           "Makes the pending proposal's R' the current configuration: evaluate(), derivatives()\n"
           "and positions then answer for it without a full evaluation. jastrow.Error, with\n"
           "nothing changed, when no proposal is pending or its ratio is not finite and positive.")
      .def("reject", &Evaluator::reject, "Drops the pending proposal, if any; everything is as it was before it.")
      .def("refresh", &Evaluator::refresh,
           "Evaluates everything again from the current positions, dropping a pending proposal.\n"
           "jastrow.Error before the first set_positions.")
      .def("copy_from", &Evaluator::copy_from, py::arg("other"),
           "Makes this evaluator the same state as `other`, an evaluator of the same system: its\n"
           "positions, parameters, everything built so far and a pending proposal, so that every\n"
           "later call answers as `other` would, to the last bit; in this evaluator's storage.\n"
           "jastrow.Error, nothing changed, when `other` is of another system.")
      .def("__copy__", &Evaluator::copy, "A new evaluator of its own in this one's state (copy_from).")
      .def("__deepcopy__", [](Evaluator& e, py::dict) { return e.copy(); }, py::arg("memo"),
           "The same as __copy__: an evaluator holds no Python objects.")
      .def("state", &Evaluator::state,
           "The evaluator's whole state as bytes (what copy_from copies), so that an evaluator of\n"
           "the same system in another process of the same build, made that state by read_state,\n"
           "answers every later call with the bits this one would give. The bytes are this\n"
           "build's own, in the machine's byte order: not a file format, nor readable by another\n"
           "version or build, nor by a machine of another byte order.")
      .def("read_state", &Evaluator::read_state, py::arg("data"),
           "Makes this evaluator the state that state() wrote at the front of `data` (bytes,\n"
           "bytearray, a contiguous memoryview: states may follow one another) and returns the\n"
           "number of bytes it took. jastrow.Error, nothing changed, for the state of another\n"
           "system (its description and nuclear positions compared by content) and for bytes\n"
           "that are not such a state (cut short, of another build, sizes that do not fit).")
      .def(py::pickle([](Evaluator& e) { return py::make_tuple(e.system(), e.state()); },
                      [](const py::tuple& saved) {
                        if (saved.size() != 2)
                          throw jastrow::InputError("Evaluator pickle: expected (system, state), found " +
                                                    std::string(py::repr(saved)));
                        Evaluator made(saved[0].cast<jastrow::System>());
                        made.read_state(saved[1]);
                        return made;
                      }));
}

}  // namespace jastrow_python
