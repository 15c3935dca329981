// jastrow.Walkers, jastrow.Evaluations and jastrow.EnsembleParameterDerivatives: an
// ensemble of walkers of one system, with NumPy arrays whose first axis is the walker.
//
// Each call checks its arguments' shapes and dtypes and copies what it reads from Python
// into the ensemble's own scratch (kept from call to call at a given size) with the GIL
// held, then releases the GIL once while the ensemble's pool runs the walkers. The ensemble's
// calls and those of its walkers (w[k]) are serialised by one mutex, which a thread never
// waits for while it holds the GIL: it tries the mutex, and only if another thread has it
// does it let the GIL go until the mutex is free.

#include <cstddef>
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
#include "jastrow/walkers.hpp"

namespace jastrow_python {
namespace {

/// What evaluate() answers, walker by walker.
struct Evaluations {
  // evaluate() fills these by position, so their order must match its initialiser list. Python
  // cannot rebind the attributes, but each read returns the same NumPy array, whose elements can
  // be changed.
  RealArray ee, en, een, total, factor, gradient, laplacian;
};

/// What parameter_derivatives() answers: arrays indexed by the walker, then the parameter.
struct EnsembleParameterDerivatives {
  // Also filled by position, in parameter_derivatives().
  RealArray value, gradient, laplacian, kinetic;
};

// A view without ownership, valid while the array lives; it relies on contiguous data. It reads
// the array's header and takes no reference, which lets the work lambdas call it while the GIL is
// released.
std::span<double> values_of(RealArray& array) {
  return {array.mutable_data(), static_cast<std::size_t>(array.size())};
}

// Wraps jastrow::Walkers for Python. The methods that compute follow one path: check the arguments
// and allocate the results with the GIL held, then hand calling() one lambda that copies the input
// into shared scratch and one that computes without touching Python objects. Results allocated
// inside the second lambda would break that rule, as NumPy needs the GIL.
class Walkers {
 public:
  // Members are initialised in the order of their declaration, so walkers_ exists when the mask is
  // sized from its count. A threads argument of None is passed on as 0.
  Walkers(const jastrow::System& system, py::handle count, py::handle threads)
      : walkers_(system, integer(count, "count"), threads.is_none() ? 0 : integer(threads, "threads")),
        mask_(std::make_unique<bool[]>(static_cast<std::size_t>(walkers_.count()))) {}

  // Returned by value, so each read of the property gives Python a System object of its own.
  jastrow::System system() const { return walkers_.system(); }
  // Used inside lambdas that run with mutex_ held, as in accept(). It must not lock: std::mutex is
  // not recursive, and the thread would wait for itself.
  py::ssize_t count() const { return walkers_.count(); }
  py::ssize_t electrons() const { return walkers_.electrons(); }
  py::ssize_t threads() const { return walkers_.threads(); }
  // The stored count lets set_parameters() and parameter_derivatives() work out shapes before they
  // take the mutex.
  py::ssize_t parameter_count() const { return static_cast<py::ssize_t>(parameters_); }

  /// Walker k (from 0, or from the end when negative) as a jastrow.Evaluator.
  static py::object walker(py::object self, py::handle index) {
    // The method is static to receive the Python object itself, which walker_evaluator needs as
    // owner; a C++ this pointer could not keep the ensemble alive.
    Walkers& w = self.cast<Walkers&>();
    std::int32_t k = integer(index, "walker");
    // With 64 walkers, -1 becomes 63 and -64 becomes 0, while -65 becomes -1 and is refused below.
    if (k < 0) k += w.walkers_.count();
    // IndexError, not jastrow.Error, is what Python's iteration over __getitem__ takes as the end,
    // so a for loop over the ensemble stops after the last walker. The message shows the index as
    // the caller gave it.
    if (k < 0 || k >= w.walkers_.count())
      throw py::index_error("walker: expected a walker " + std::to_string(-w.walkers_.count()) + ".." +
                            std::to_string(w.walkers_.count() - 1) + ", found walker " +
                            std::string(py::str(index)));
    // The evaluator refers to a walker inside walkers_ and to this object's mutex, so both must
    // outlive it; passing self as owner ensures that.
    return walker_evaluator(w.walkers_.walker(k), w.mutex_, std::move(self));
  }

  void set_positions(py::handle positions) {
    const RealArray array = real_array(positions, "positions", {count(), electrons(), 3});
    // The work reads input_, not the array: with the GIL released, another Python thread could be
    // writing to the caller's data.
    calling([&] { copy_in(array); }, [&] { walkers_.set_positions(input_); });
  }

  py::object positions() {
    RealArray out = new_array({count(), electrons(), 3});
    bool all_set = true;
    // The check and the copy happen under one hold of the mutex, so no other thread can change a
    // walker between them. The result travels out in all_set because the second lambda may not
    // create a Python None.
    calling([&] { all_set = every_walker_has_positions(); },
            [&] {
              if (all_set) walkers_.positions(values_of(out));
            });
    // The GIL is held again once calling() has returned, so Python objects can be made here. The
    // array allocated above is simply dropped when a walker has no positions.
    if (!all_set) return py::none();
    return out;
  }

  Evaluations evaluate() {
    // Listed in the order of the fields of Evaluations: five arrays of one value per walker, then
    // the gradient and the Laplacian.
    Evaluations e{new_array({count()}), new_array({count()}),           new_array({count()}),
                  new_array({count()}), new_array({count()}),           new_array({count(), electrons(), 3}),
                  new_array({count(), electrons()})};
    // terms_ is shared by all calls, so it is sized only once the mutex is held. The count is
    // fixed, so after the first call this allocates nothing.
    calling([&] { terms_.resize(static_cast<std::size_t>(count())); },
            [&] {
              // Gradient and Laplacian go straight into the result arrays. With 10 electrons a
              // walker takes 30 gradient values, so walker 2 starts at offset 60. The terms come
              // back as one struct per walker and are spread over the five arrays by the loop
              // below.
              walkers_.evaluate(terms_, values_of(e.gradient), values_of(e.laplacian));
              double* ee = e.ee.mutable_data();
              double* en = e.en.mutable_data();
              double* een = e.een.mutable_data();
              double* total = e.total.mutable_data();
              double* factor = e.factor.mutable_data();
              for (std::size_t k = 0; k < terms_.size(); ++k) {
                ee[k] = terms_[k].ee;
                en[k] = terms_[k].en;
                een[k] = terms_[k].een;
                total[k] = terms_[k].total;
                factor[k] = terms_[k].factor;
              }
            });
    return e;
  }

  RealArray ratio(py::handle i, py::handle r) {
    // Only the kind of the argument is settled here; the number goes to the library without a
    // range test.
    const std::int32_t electron = integer(i, "i");
    const RealArray points = real_array(r, "r", {count(), 3});
    RealArray out = new_array({count()});
    // If the library refuses, the exception passes through calling(), which restores the GIL and
    // frees the mutex, and the array is discarded.
    calling([&] { copy_in(points); }, [&] { walkers_.ratio(electron, input_, values_of(out)); });
    return out;
  }

  // Takes the same path as ratio() and shares its scratch, with three results filled by one
  // library call.
  py::tuple ratio_gradient(py::handle i, py::handle r) {
    const std::int32_t electron = integer(i, "i");
    const RealArray points = real_array(r, "r", {count(), 3});
    RealArray ratio = new_array({count()});
    RealArray gradient = new_array({count(), 3});
    RealArray laplacian = new_array({count()});
    calling([&] { copy_in(points); },
            [&] {
              walkers_.ratio_gradient(electron, input_, values_of(ratio), values_of(gradient), values_of(laplacian));
            });
    return py::make_tuple(std::move(ratio), std::move(gradient), std::move(laplacian));
  }

  void accept(py::handle mask) {
    const py::array array = boolean_mask(mask);
    // The span is made before the mask is filled, which works because it only views a buffer whose
    // size never changes. The first lambda fills that buffer before the second reads it, both
    // under the mutex.
    const std::span<const bool> accepted(mask_.get(), static_cast<std::size_t>(count()));
    calling(
        [&] {
          const auto* bytes = static_cast<const char*>(array.data());
          // Strides count bytes and need not be 1, since the mask may be a view: for flags[::2]
          // the stride is 2 and entry 3 lies at byte 6, and a reversed view has a negative one.
          // Reading consecutive bytes would take the wrong entries.
          const py::ssize_t stride = array.strides(0);
          for (py::ssize_t k = 0; k < count(); ++k) mask_[static_cast<std::size_t>(k)] = bytes[k * stride] != 0;
        },
        [&] { walkers_.accept(accepted); });
  }

  void refresh() {
    // There is nothing to read, but the call still goes through calling() for the mutex and the
    // release of the GIL.
    calling([] {}, [&] { walkers_.refresh(); });
  }

  void set_parameters(py::handle parameters) {
    const RealArray array = real_array(parameters, "parameters", {parameter_count()});
    calling([&] { copy_in(array); }, [&] { walkers_.set_parameters(input_); });
  }

  EnsembleParameterDerivatives parameter_derivatives() {
    const py::ssize_t p = parameter_count();
    // The sizes multiply quickly: 64 walkers, 20 parameters and 10 electrons make a gradient of
    // 38400 doubles. The order is that of the struct's fields.
    EnsembleParameterDerivatives d{new_array({count(), p}), new_array({count(), p, electrons(), 3}),
                                   new_array({count(), p, electrons()}), new_array({count(), p})};
    calling([] {},
            [&] {
              walkers_.parameter_derivatives(values_of(d.value), values_of(d.gradient), values_of(d.laplacian),
                                             values_of(d.kinetic));
            });
    return d;
  }

 private:
  /// Runs `read` with the GIL and the mutex held, then `work` with the mutex held and the
  /// GIL released.
  template <class Read, class Work>
  void calling(Read&& read, Work&& work) {
    // Waiting here with the GIL held could deadlock: the thread that owns the mutex takes the GIL
    // back before it unlocks, so each would wait for the other.
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
      // This guard ends with the block, so the GIL is taken back while the mutex is already held.
      // That cannot deadlock, because a thread holding the GIL only tries the mutex.
      const py::gil_scoped_release release;
      lock.lock();
    }
    // The lambda must not run Python code that could call this ensemble again, since the thread
    // already owns the mutex. If it throws, the lock is released on the way out.
    read();
    // Declared after the lock and therefore destroyed before it: the GIL returns first, then the
    // mutex is freed, also when work() throws.
    const py::gil_scoped_release release;
    work();
  }

  /// Copies a checked array into the scratch the ensemble reads.
  void copy_in(const RealArray& array) {
    // assign() keeps the capacity: after positions of 64 walkers with 10 electrons, 1920 values,
    // the 192 values of a ratio() call need no new memory.
    input_.assign(array.data(), array.data() + array.size());
  }

  // Takes no lock itself, so it has to be called with the mutex held. Each walker is asked because
  // positions can be set on a single one through w[k].
  bool every_walker_has_positions() const {
    for (std::int32_t k = 0; k < walkers_.count(); ++k)
      if (!walkers_.walker(k).has_positions()) return false;
    return true;
  }

  /// `mask` as a NumPy boolean array of shape (count,), or a refusal that says what it is.
  py::array boolean_mask(py::handle mask) const {
    const std::vector<py::ssize_t> shape{count()};
    // Builds the exception without throwing it, so that each refusal below is a visible throw that
    // ends the function.
    const auto refused = [&](const std::string& found) {
      return jastrow::InputError("mask: expected a boolean array of shape " + shape_text(shape) + ", found " + found);
    };
    // Tested first because NumPy would turn None into an array of dtype object, and the refusal
    // would then name that dtype instead of None.
    if (mask.is_none()) throw refused("None");
    // Accepts anything NumPy can convert, such as a list of bools. On failure ensure() clears the
    // Python error and returns an empty handle, which the next test turns into a refusal.
    const py::array array = py::array::ensure(mask);
    if (!array) throw refused("a " + std::string(py::str(py::type::handle_of(mask).attr("__name__"))) +
                              " that NumPy makes no array of");
    // No conversion to bool is attempted, so an integer array of zeros and ones, or one of walker
    // indices, is refused instead of being read as a mask.
    if (array.dtype().kind() != 'b') throw refused("an array of dtype " + std::string(py::str(array.dtype())));
    // The number of dimensions is compared first, because a scalar array has no extent 0 to ask
    // for. For 64 walkers a shape of (64, 1) is refused as well.
    if (array.ndim() != 1 || array.shape(0) != count()) {
      const std::vector<py::ssize_t> found(array.shape(), array.shape() + array.ndim());
      throw refused("one of shape " + shape_text(found));
    }
    return array;
  }

  // Guards walkers_ and the scratch members input_, mask_ and terms_. The evaluators returned by
  // walker() lock this same mutex.
  std::mutex mutex_;
  // Has to stay declared before parameters_ and mask_, whose initialisers read from it.
  jastrow::Walkers walkers_;
  std::size_t parameters_ = static_cast<std::size_t>(walkers_.system().parameter_count());
  /// What a call reads: positions, points or parameters, copied from the caller's array.
  std::vector<double> input_;
  /// The mask of accept(), read from the caller's array.
  std::unique_ptr<bool[]> mask_;
  /// Each walker's terms of evaluate(), before they are spread into five arrays.
  std::vector<jastrow::Terms> terms_;
};

constexpr const char* walkers_doc = R"(Walkers(system, count, threads=None): an ensemble of walkers of one system.

count walkers, each an evaluator of its own (w[k], a jastrow.Evaluator), moved and
evaluated together: every array has the walker axis first, and every call's work is split
over a pool of threads that the ensemble owns (threads of them, the calling thread
included; None: the cores this process may run on; never more than count). Every walker
answers what an evaluator of its own answers for the same calls, to the last bit.

    w = jastrow.Walkers(system, 64)
    w.set_positions(R)                  # R of shape (64, electrons, 3)
    ratio = w.ratio(i, r)               # electron i of every walker at r (64, 3): (64,)
    w.accept(uniforms < ratio**2)       # a boolean mask (64,): accepted where true
    e = w.evaluate()                    # e.total (64,), e.gradient (64, electrons, 3), ...

Each call releases the GIL once while the pool computes. A refused call changes no walker
and raises jastrow.Error with the evaluator's message, naming the walker at fault, e.g.
"positions: expected finite coordinates, found coordinate y of electron 3 of walker 17 =
nan". Calls on one ensemble (and on its walkers) from several threads are taken one at a
time; separate ensembles run side by side.)";

}  // namespace

void add_walkers(py::module_& module) {
  // No constructor is bound for this class or the next, so Python obtains their instances only as
  // results of Walkers calls.
  py::class_<Evaluations>(module, "Evaluations", "What Walkers.evaluate gives, walker by walker.")
      .def_readonly("ee", &Evaluations::ee, "The electron-electron term, an array of shape (count,).")
      .def_readonly("en", &Evaluations::en, "The electron-nucleus term, an array of shape (count,).")
      .def_readonly("een", &Evaluations::een, "The three-body term, an array of shape (count,).")
      .def_readonly("total", &Evaluations::total, "J = ee + en + een, an array of shape (count,).")
      .def_readonly("factor", &Evaluations::factor, "The Jastrow factor exp(J), an array of shape (count,).")
      .def_readonly("gradient", &Evaluations::gradient, "The gradient of J, an array of shape (count, electrons, 3).")
      .def_readonly("laplacian", &Evaluations::laplacian,
                    "The Laplacian of J for each electron, an array of shape (count, electrons).");

  py::class_<EnsembleParameterDerivatives>(module, "EnsembleParameterDerivatives",
                                           "What Walkers.parameter_derivatives gives: for each walker, what\n"
                                           "Evaluator.parameter_derivatives gives one.")
      .def_readonly("value", &EnsembleParameterDerivatives::value, "dJ/dp, an array of shape (count, parameters).")
      .def_readonly("gradient", &EnsembleParameterDerivatives::gradient,
                    "d(gradient_i J)/dp, an array of shape (count, parameters, electrons, 3).")
      .def_readonly("laplacian", &EnsembleParameterDerivatives::laplacian,
                    "d(laplacian_i J)/dp, an array of shape (count, parameters, electrons).")
      .def_readonly("kinetic", &EnsembleParameterDerivatives::kinetic, "dT/dp, an array of shape (count, parameters).");

  // count and threads are bound as handles so that integer() refuses a wrong kind under its name.
  // No __iter__ is defined: __len__ and __getitem__ together are enough for Python's for loops and
  // reversed().
  py::class_<Walkers>(module, "Walkers", walkers_doc)
      .def(py::init<const jastrow::System&, py::handle, py::handle>(), py::arg("system"), py::arg("count"),
           py::arg("threads") = py::none())
      .def_property_readonly("system", &Walkers::system, "The system of every walker.")
      .def_property_readonly("count", &Walkers::count, "The number of walkers.")
      .def_property_readonly("electrons", &Walkers::electrons, "The number of electrons of each walker.")
      .def_property_readonly("threads", &Walkers::threads, "The threads a call runs on, the caller's included.")
      .def("__len__", &Walkers::count)
      .def("__getitem__", &Walkers::walker, py::arg("k"),
           "Walker k as a jastrow.Evaluator: any evaluator call may be made on it, and the\n"
           "ensemble's next call sees what it changed. It keeps the ensemble alive.")
      .def("set_positions", &Walkers::set_positions, py::arg("positions"),
           "Sets every walker's positions from an array of shape (count, electrons, 3) of finite\n"
           "real numbers (copied).")
      .def_property_readonly("positions", &Walkers::positions,
                             "The current positions, a new array of shape (count, electrons, 3); None while\n"
                             "a walker has none.")
      .def("evaluate", &Walkers::evaluate,
           "Every walker's terms, J, exp(J), and the gradient and Laplacian of J, as an Evaluations.")
      .def("ratio", &Walkers::ratio, py::arg("i"), py::arg("r"),
           "Proposes electron i (from 0) of every walker k at r[k], r of shape (count, 3): a new\n"
           "array of shape (count,) of exp(J(R') - J(R)). The proposals stay pending until accept().")
      .def("ratio_gradient", &Walkers::ratio_gradient, py::arg("i"), py::arg("r"),
           "The proposals of ratio(i, r), giving (ratio, gradient, laplacian) of shapes (count,),\n"
           "(count, 3) and (count,): the gradient and Laplacian of J with respect to electron i at R'.")
      .def("accept", &Walkers::accept, py::arg("mask"),
           "Accepts the pending proposal of every walker k where mask[k] is true and rejects it\n"
           "elsewhere; mask a boolean array of shape (count,). jastrow.Error, nothing changed,\n"
           "when a walker to accept has no pending proposal or one whose ratio is not finite and\n"
           "positive.")
      .def("refresh", &Walkers::refresh, "Evaluates every walker again from its positions.")
      .def("set_parameters", &Walkers::set_parameters, py::arg("values"),
           "Sets the parameters of every walker from an array of shape (parameter_count,).")
      .def("parameter_derivatives", &Walkers::parameter_derivatives,
           "Every walker's derivatives with respect to the parameters, as an\n"
           "EnsembleParameterDerivatives.");
}

}  // namespace jastrow_python
