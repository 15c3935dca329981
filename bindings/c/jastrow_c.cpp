// The C interface over the C++ face: a handle holds a jastrow::System, a
// jastrow::Evaluator (its own, or a walker of an ensemble) or a jastrow::Walkers, a pointer
// and a length become a span, and every exception becomes a
// status code and a message. Nothing here computes.

#include "jastrow.h"

#include <cstddef>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jastrow/jastrow.hpp"

namespace {

/// A message that can always be recorded: when its text cannot be stored, it reads as a
/// fixed text that says so.
class Message {
 public:
  /// Records `prefix` followed by `text`.
  void set(std::string_view prefix, std::string_view text) noexcept {
    // This function is noexcept, and it runs inside the catch handlers of guarded, so an
    // allocation failure in assign or append must be caught here; letting it out would end the
    // program.
    try {
      text_.assign(prefix);
      text_.append(text);
      // The pointer is taken only after both parts are stored, because append may move the text to
      // new storage. It stays good until the next set. It also points into this object's own
      // text_, so a Message that has been set must not be copied or moved; the handles below are
      // moved only while their messages are still new.
      view_ = text_.c_str();
    } catch (...) {
      // A literal needs no storage of its own, so this assignment cannot fail. Whatever part of
      // the text reached text_ is ignored, since readers see only view_.
      view_ = "storage for the message could not be obtained";
    }
  }
  const char* c_str() const noexcept { return view_; }

 private:
  std::string text_;
  // Starts at a literal rather than null, so c_str() gives a readable string even before the first
  // set.
  const char* view_ = "";
};

/// The message of the thread's most recent status-returning call.
thread_local Message thread_message;

/// An argument the C++ face cannot be given: a null handle or pointer, an unknown term or
/// form.
class InvalidArgument : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Throws InvalidArgument "FUNCTION: expected WHAT, found a null pointer" for a null `pointer`.
void require(const void* pointer, const char* function, const char* what) {
  // Only null is detected. For example, a null positions pointer in jastrow_evaluator_positions
  // gives "jastrow_evaluator_positions: expected the positions array, found a null pointer", which
  // guarded reports as JASTROW_INVALID_ARGUMENT.
  if (pointer == nullptr)
    throw InvalidArgument(std::string(function) + ": expected " + what + ", found a null pointer");
}

/// Records a call's message, `prefix` followed by `text`, in the thread and, when there is
/// one, in the handle's `message`; returns `status`.
int recorded(int status, Message* message, std::string_view prefix, std::string_view text) noexcept {
  // The thread's message is replaced on every recorded outcome, success included, so a caller must
  // read it before making another status-returning call on the same thread.
  thread_message.set(prefix, text);
  // The handle keeps its own copy of the text, which later calls on other handles do not
  // overwrite. Creation calls and calls on a system pass null here, so their messages are found
  // only through jastrow_errmsg.
  if (message != nullptr) message->set(prefix, text);
  return status;
}

/// Runs `work` and turns its outcome into a status and a message (recorded while the
/// exception that carries it is still alive).
template <class Work>
int guarded(Message* message, const char* function, Work&& work) noexcept {
  // The handlers are tried from top to bottom, so the order matters: InvalidArgument is itself a
  // std::exception and has to be named before that handler, and the specific jastrow errors come
  // before jastrow::Error, which takes what remains of that family. The final catch-all keeps
  // foreign exceptions from crossing into C, where the noexcept would end the program.
  try {
    work();
    // Success records an empty text, so an old error message does not outlive the next successful
    // call.
    return recorded(JASTROW_OK, message, "", "");
  } catch (const InvalidArgument& error) {
    // The text of what() belongs to the exception, which is destroyed when the handler ends;
    // recorded copies it before that.
    return recorded(JASTROW_INVALID_ARGUMENT, message, "", error.what());
  } catch (const jastrow::InputError& error) {
    return recorded(JASTROW_INPUT_ERROR, message, "", error.what());
  } catch (const jastrow::UsageError& error) {
    return recorded(JASTROW_USAGE_ERROR, message, "", error.what());
  } catch (const jastrow::StorageError& error) {
    return recorded(JASTROW_STORAGE_ERROR, message, "", error.what());
  } catch (const jastrow::Error& error) {
    return recorded(JASTROW_INTERNAL_ERROR, message, "", error.what());
  } catch (const std::bad_alloc&) {
    // The text is passed as two pieces instead of a joined string, so no temporary has to be
    // allocated just after an allocation failed. If even the copy in Message fails, its fixed text
    // takes over.
    return recorded(JASTROW_STORAGE_ERROR, message, function, ": storage could not be obtained");
  } catch (const std::exception& error) {
    return recorded(JASTROW_INTERNAL_ERROR, message, "internal error: ", error.what());
  } catch (...) {
    // An exception of unknown type has no what() to quote, so the function's name is the only
    // detail the message can give.
    return recorded(JASTROW_INTERNAL_ERROR, message, function, ": internal error: an unknown exception");
  }
}

/// Copies `values` into the caller's `out` of `length` values.
void copy_out(const std::vector<double>& values, const char* what, double* out, std::size_t length) {
  // The length must match exactly; a larger buffer is refused as well as a smaller one. With 12
  // values and a length of 9 the text is "positions: expected 12 values, found 9 values". The
  // check comes before the loop, so on a mismatch the caller's array is left untouched.
  if (length != values.size())
    throw jastrow::InputError(std::string(what) + ": expected " + std::to_string(values.size()) +
                              " values, found " + std::to_string(length) + " values");
  for (std::size_t n = 0; n < length; ++n) out[n] = values[n];
}

}  // namespace

// What the caller holds as an opaque pointer. It is made by jastrow_system_create or
// jastrow_system_read and destroyed by jastrow_system_free. The optional positions tell the two
// origins apart: they are absent for a system built from arrays.
struct jastrow_system {
  jastrow::System system;
  /// The electron positions of "elec_coord.txt" for a system read from files.
  std::optional<std::vector<double>> file_positions;
};

// `evaluator` is the pointer to use for work and `owned` the one that decides lifetime. When
// `owned` is set, both refer to the same object; when it is empty, the handle is an element of
// walker_handles and jastrow_evaluator_free leaves it alone.
struct jastrow_evaluator {
  /// The evaluator the handle's calls go to: its own, or a walker of an ensemble.
  jastrow::Evaluator* evaluator;
  /// The handle's own evaluator; none for a walker of an ensemble, which the ensemble owns.
  std::unique_ptr<jastrow::Evaluator> owned;
  // Written by each call that goes through on_evaluator and read by jastrow_evaluator_errmsg. A
  // walker's handle has its own, separate from the message of the ensemble.
  Message message;
  /// The state as jastrow_evaluator_write_state last wrote it, before it is copied into the
  /// caller's buffer (kept from call to call, so that a walk that writes its walkers'
  /// states again and again allocates nothing).
  std::vector<std::byte> state;
};

// The walker handles hold pointers to evaluators that `walkers` hands out, so they are filled in
// only once this object is at its final place on the heap, and it must not be moved afterwards.
struct jastrow_walkers {
  jastrow::Walkers walkers;
  /// The handle of each walker, made with the ensemble.
  std::vector<jastrow_evaluator> walker_handles;
  // Holds the outcome of calls made on the ensemble as a whole through on_walkers; calls on a
  // single walker's handle record in that handle instead.
  Message message;
  /// Each walker's terms of an evaluation, before they are copied into the caller's
  /// jastrow_terms (kept from call to call).
  std::vector<jastrow::Terms> terms;
};

namespace {

/// Runs `work` on the evaluator of a handle that must not be null, with the message
/// recorded in the handle too.
template <class Work>
int on_evaluator(jastrow_evaluator* handle, const char* function, Work&& work) noexcept {
  // The message pointer is chosen before the null check inside the work. With a null handle it is
  // null too, so the error raised by require goes to the thread's message alone and nothing is
  // read through the handle.
  return guarded(handle != nullptr ? &handle->message : nullptr, function, [&] {
    require(handle, function, "an evaluator");
    work(*handle->evaluator);
  });
}

/// Runs `work` on the ensemble of a handle that must not be null, with the message
/// recorded in the handle too.
template <class Work>
int on_walkers(jastrow_walkers* handle, const char* function, Work&& work) noexcept {
  // The same scheme as on_evaluator: a null handle is tolerated here and turned into an error by
  // require inside the guarded work.
  return guarded(handle != nullptr ? &handle->message : nullptr, function, [&] {
    require(handle, function, "walkers");
    work(handle->walkers);
  });
}

/// A span of the caller's `length` values at `values`, which must not be null.
template <class T>
std::span<T> array_of(T* values, std::size_t length, const char* function, const char* what) {
  // Null is refused even when `length` is 0, so an empty array still needs a real pointer. The
  // length itself is not judged here; it travels in the span to the C++ call.
  require(values, function, what);
  return {values, length};
}

/// Runs `work` on the system of a handle that must not be null.
template <class Work>
int on_system(const jastrow_system* handle, const char* function, Work&& work) noexcept {
  // A system handle is const and carries no message, so its errors can be read only through
  // jastrow_errmsg on the calling thread.
  return guarded(nullptr, function, [&] {
    require(handle, function, "a system");
    work(*handle);
  });
}

// C can pass any int here, so the default branch is reachable and throws instead of casting. The
// values are matched by name, which means that the numbers of the C constants need not agree with
// those of jastrow::Term. A new term needs a case here and a place in the message.
jastrow::Term term_of(int term, const char* function) {
  switch (term) {
    case JASTROW_TERM_EE: return jastrow::Term::ee;
    case JASTROW_TERM_EN: return jastrow::Term::en;
    case JASTROW_TERM_EEN: return jastrow::Term::een;
    default:
      throw InvalidArgument(std::string(function) +
                            ": expected a term (JASTROW_TERM_EE, JASTROW_TERM_EN or JASTROW_TERM_EEN), found " +
                            std::to_string(term));
  }
}

// Works as term_of does for terms: an unlisted number becomes JASTROW_INVALID_ARGUMENT and never
// reaches the evaluator.
jastrow::Form form_of(int form, const char* function) {
  switch (form) {
    case JASTROW_FORM_REFERENCE: return jastrow::Form::reference;
    case JASTROW_FORM_BLAS: return jastrow::Form::blas;
    default:
      throw InvalidArgument(std::string(function) +
                            ": expected a form (JASTROW_FORM_REFERENCE or JASTROW_FORM_BLAS), found " +
                            std::to_string(form));
  }
}

}  // namespace

extern "C" {

const char* jastrow_version(void) {
  try {
    // Made once, on the first call, and kept until the program ends, so the returned pointer stays
    // valid. If making it throws, the static remains uninitialized, the caller gets an empty
    // string and the next call tries again.
    static const std::string version = jastrow::version();
    return version.c_str();
  } catch (...) {
    return "";
  }
}

// Returns no status and records nothing, so it can be called repeatedly without losing the
// message. The pointer refers to the thread's own storage and is good until that thread's next
// status-returning call.
const char* jastrow_errmsg(void) { return thread_message.c_str(); }

// The arrays are copied into vectors before the system is built, so the caller may release them
// once the call returns. Apart from null pointers nothing is checked here; the numbers go to
// jastrow::System as given.
int jastrow_system_create(int32_t electrons, int32_t spin_up, const int32_t* nucleus_types, size_t nuclei,
                          double kappa, int32_t electron_nucleus_order, int32_t electron_electron_order,
                          int32_t three_body_order, const double* nuclear_positions,
                          size_t nuclear_positions_length, const double* coefficients,
                          size_t coefficients_length, jastrow_system** system) {
  // Taken outside the lambda because inside it __func__ would name the lambda's call operator, and
  // the messages would no longer carry the name of the C function. The other functions with a
  // capturing lambda do the same.
  const char* const function = __func__;
  return guarded(nullptr, function, [&] {
    // The output pointer is checked first, since the next step writes through it. Setting it to
    // null before the other checks means that any later failure leaves the caller with a null
    // handle and not with an old or undefined one.
    require(system, function, "the system output");
    *system = nullptr;
    // All three arrays must be non-null, even for a count of 0.
    require(nucleus_types, function, "the nucleus types array");
    require(nuclear_positions, function, "the nuclear positions array");
    require(coefficients, function, "the coefficients array");
    jastrow::Description description;
    description.electrons = electrons;
    description.spin_up = spin_up;
    description.nucleus_types.assign(nucleus_types, nucleus_types + nuclei);
    description.kappa = kappa;
    description.electron_nucleus_order = electron_nucleus_order;
    description.electron_electron_order = electron_electron_order;
    description.three_body_order = three_body_order;
    *system = new jastrow_system{
        jastrow::System(std::move(description),
                        std::vector<double>(nuclear_positions, nuclear_positions + nuclear_positions_length),
                        std::vector<double>(coefficients, coefficients + coefficients_length)),
        std::nullopt};
  });
}

int jastrow_system_read(const char* directory, const char* description, jastrow_system** system) {
  const char* const function = __func__;
  return guarded(nullptr, function, [&] {
    require(system, function, "the system output");
    *system = nullptr;
    require(directory, function, "a directory");
    // A null description is allowed, unlike a null directory, and is handed on as an empty one.
    // The positions that come with the files are kept in the handle for
    // jastrow_system_file_positions.
    jastrow::SystemFiles files = jastrow::read_system(directory, description != nullptr ? description : "");
    *system = new jastrow_system{std::move(files.system), std::move(files.positions)};
  });
}

int jastrow_system_electrons(const jastrow_system* system, int32_t* electrons) {
  const char* const function = __func__;
  return on_system(system, function, [&](const jastrow_system& handle) {
    require(electrons, function, "the electrons output");
    *electrons = handle.system.electrons();
  });
}

int jastrow_system_file_positions(const jastrow_system* system, double* positions, size_t length) {
  const char* const function = __func__;
  return on_system(system, function, [&](const jastrow_system& handle) {
    require(positions, function, "the positions array");
    // Checked before the length, so a system made by jastrow_system_create gives a usage error
    // whatever length was passed.
    if (!handle.file_positions)
      throw jastrow::UsageError(std::string(function) + ": expected a system read from files, found one made in code");
    copy_out(*handle.file_positions, "positions", positions, length);
  });
}

int jastrow_system_parameter_count(const jastrow_system* system, int32_t* parameters) {
  const char* const function = __func__;
  return on_system(system, function, [&](const jastrow_system& handle) {
    require(parameters, function, "the parameters output");
    *parameters = handle.system.parameter_count();
  });
}

// Deleting null does nothing, so a handle left null by a failed creation can be passed here. No
// status is returned and no message changes.
void jastrow_system_free(jastrow_system* system) { delete system; }

int jastrow_evaluator_create(const jastrow_system* system, jastrow_evaluator** evaluator) {
  const char* const function = __func__;
  return guarded(nullptr, function, [&] {
    require(evaluator, function, "the evaluator output");
    *evaluator = nullptr;
    require(system, function, "a system");
    // The unique_ptr holds the evaluator until the handle takes it over, so if allocating the
    // handle throws, the evaluator is destroyed and not leaked.
    auto owned = std::make_unique<jastrow::Evaluator>(system->system);
    // The address is saved before the move empties the local pointer. Moving a unique_ptr hands
    // over ownership without moving the object, so the saved address still refers to the evaluator
    // the handle owns.
    jastrow::Evaluator* const own = owned.get();
    *evaluator = new jastrow_evaluator{own, std::move(owned), Message{}, {}};
  });
}

// A walker's handle is an element of a vector and was not allocated by itself, so deleting it
// would corrupt the heap. The empty `owned` marks such handles, and they are skipped silently, as
// null is.
void jastrow_evaluator_free(jastrow_evaluator* evaluator) {
  // A walker's handle belongs to its ensemble.
  if (evaluator != nullptr && evaluator->owned) delete evaluator;
}

const char* jastrow_evaluator_errmsg(const jastrow_evaluator* evaluator) {
  // There is no handle to hold a message, so a fixed text is returned; the thread's message is
  // left as it was.
  if (evaluator == nullptr) return "jastrow_evaluator_errmsg: expected an evaluator, found a null pointer";
  return evaluator->message.c_str();
}

int jastrow_evaluator_set_positions(jastrow_evaluator* evaluator, const double* positions, size_t length) {
  const char* const function = __func__;
  return on_evaluator(evaluator, function, [&](jastrow::Evaluator& e) {
    require(positions, function, "the positions array");
    e.set_positions(std::span<const double>(positions, length));
  });
}

int jastrow_evaluator_positions(jastrow_evaluator* evaluator, double* positions, size_t length) {
  const char* const function = __func__;
  return on_evaluator(evaluator, function, [&](jastrow::Evaluator& e) {
    require(positions, function, "the positions array");
    const std::vector<double> current = e.positions();
    // An empty vector means that no positions were set. Without this check copy_out would complain
    // about the length, "expected 0 values", and hide the real cause.
    if (current.empty())
      throw jastrow::UsageError(std::string(function) +
                                ": expected positions set by jastrow_evaluator_set_positions, found none");
    copy_out(current, "positions", positions, length);
  });
}

int jastrow_evaluator_evaluate(jastrow_evaluator* evaluator, jastrow_terms* terms, double* gradient,
                               size_t gradient_length, double* laplacian, size_t laplacian_length) {
  const char* const function = __func__;
  return on_evaluator(evaluator, function, [&](jastrow::Evaluator& e) {
    require(terms, function, "the terms output");
    // A null gradient means it is not wanted, and its length is then ignored: null with a length
    // of 30 still gives an empty span. The laplacian below follows the same rule, independently of
    // the gradient.
    const std::span<double> gradient_span = gradient != nullptr ? std::span<double>(gradient, gradient_length)
                                                                : std::span<double>();
    const std::span<double> laplacian_span = laplacian != nullptr ? std::span<double>(laplacian, laplacian_length)
                                                                  : std::span<double>();
    // The terms are received in a local and copied out afterwards, so a throwing evaluation leaves
    // `*terms` unchanged. The gradient and laplacian have no such intermediate: evaluate gets the
    // caller's arrays directly.
    const jastrow::Terms t = e.evaluate(gradient_span, laplacian_span);
    *terms = jastrow_terms{t.ee, t.en, t.een, t.total, t.factor};
  });
}

int jastrow_evaluator_derivatives(jastrow_evaluator* evaluator, int term, double* derivatives, size_t length) {
  const char* const function = __func__;
  return on_evaluator(evaluator, function, [&](jastrow::Evaluator& e) {
    // The term is checked before the array, so a call wrong in both respects reports the term.
    const jastrow::Term which = term_of(term, function);
    require(derivatives, function, "the derivatives array");
    e.derivatives(which, std::span<double>(derivatives, length));
  });
}

int jastrow_evaluator_een_derivatives(jastrow_evaluator* evaluator, int form, double* derivatives,
                                      size_t length) {
  const char* const function = __func__;
  return on_evaluator(evaluator, function, [&](jastrow::Evaluator& e) {
    const jastrow::Form which = form_of(form, function);
    require(derivatives, function, "the derivatives array");
    e.een_derivatives(which, std::span<double>(derivatives, length));
  });
}

int jastrow_evaluator_parameters(jastrow_evaluator* evaluator, double* parameters, size_t length) {
  const char* const function = __func__;
  return on_evaluator(evaluator, function, [&](jastrow::Evaluator& e) {
    require(parameters, function, "the parameters array");
    // The caller's length must equal the number of parameters exactly;
    // jastrow_system_parameter_count gives the number for a system.
    copy_out(e.parameters(), "parameters", parameters, length);
  });
}

int jastrow_evaluator_set_parameters(jastrow_evaluator* evaluator, const double* parameters, size_t length) {
  const char* const function = __func__;
  return on_evaluator(evaluator, function, [&](jastrow::Evaluator& e) {
    require(parameters, function, "the parameters array");
    e.set_parameters(std::span<const double>(parameters, length));
  });
}

int jastrow_evaluator_parameter_derivatives(jastrow_evaluator* evaluator, double* value, size_t value_length,
                                            double* gradient, size_t gradient_length, double* laplacian,
                                            size_t laplacian_length, double* kinetic, size_t kinetic_length) {
  const char* const function = __func__;
  return on_evaluator(evaluator, function, [&](jastrow::Evaluator& e) {
    // Here all four arrays are required. The convention of jastrow_evaluator_evaluate, where null
    // means not wanted, does not apply.
    require(value, function, "the value array");
    require(gradient, function, "the gradient array");
    require(laplacian, function, "the laplacian array");
    require(kinetic, function, "the kinetic array");
    e.parameter_derivatives(std::span<double>(value, value_length), std::span<double>(gradient, gradient_length),
                            std::span<double>(laplacian, laplacian_length),
                            std::span<double>(kinetic, kinetic_length));
  });
}

// The [3] in the signature is only documentation, as C passes a plain pointer. The caller must
// supply three readable values, because the span of fixed size 3 takes that on trust and no length
// is there to check.
int jastrow_evaluator_ratio(jastrow_evaluator* evaluator, int32_t electron, const double position[3],
                            double* ratio) {
  const char* const function = __func__;
  return on_evaluator(evaluator, function, [&](jastrow::Evaluator& e) {
    require(position, function, "the position array");
    require(ratio, function, "the ratio output");
    *ratio = e.ratio(electron, std::span<const double, 3>(position, 3));
  });
}

int jastrow_evaluator_ratio_gradient(jastrow_evaluator* evaluator, int32_t electron, const double position[3],
                                     double* ratio, double gradient[3], double* laplacian) {
  const char* const function = __func__;
  return on_evaluator(evaluator, function, [&](jastrow::Evaluator& e) {
    // Every argument is checked before the proposal, which would replace a pending one.
    require(position, function, "the position array");
    require(ratio, function, "the ratio output");
    require(gradient, function, "the gradient array");
    require(laplacian, function, "the laplacian output");
    // The result comes back by value and is copied out afterwards, so if the proposal throws, none
    // of the caller's outputs has changed.
    const jastrow::Proposal proposal = e.ratio_gradient(electron, std::span<const double, 3>(position, 3));
    *ratio = proposal.ratio;
    for (std::size_t x = 0; x < 3; ++x) gradient[x] = proposal.gradient[x];
    *laplacian = proposal.laplacian;
  });
}

int jastrow_evaluator_accept(jastrow_evaluator* evaluator) {
  // __func__ can be passed directly here because it is evaluated in the C function, outside the
  // lambda, which needs no captures.
  return on_evaluator(evaluator, __func__, [](jastrow::Evaluator& e) { e.accept(); });
}

int jastrow_evaluator_reject(jastrow_evaluator* evaluator) {
  return on_evaluator(evaluator, __func__, [](jastrow::Evaluator& e) { e.reject(); });
}

int jastrow_evaluator_refresh(jastrow_evaluator* evaluator) {
  return on_evaluator(evaluator, __func__, [](jastrow::Evaluator& e) { e.refresh(); });
}

int jastrow_evaluator_copy_from(jastrow_evaluator* evaluator, const jastrow_evaluator* source) {
  const char* const function = __func__;
  return on_evaluator(evaluator, function, [&](jastrow::Evaluator& e) {
    require(source, function, "the source evaluator");
    // Only the evaluators take part: the source handle's message and its state buffer are not
    // copied. Either handle may be a walker of an ensemble or own its evaluator.
    e.copy_from(*source->evaluator);
  });
}

int jastrow_evaluator_state_size(jastrow_evaluator* evaluator, size_t* size) {
  const char* const function = __func__;
  return on_evaluator(evaluator, function, [&](jastrow::Evaluator& e) {
    require(size, function, "the size output");
    *size = e.state_size();
  });
}

int jastrow_evaluator_write_state(jastrow_evaluator* evaluator, unsigned char* bytes, size_t capacity,
                                  size_t* length) {
  const char* const function = __func__;
  return on_evaluator(evaluator, function, [&](jastrow::Evaluator& e) {
    require(bytes, function, "the state buffer");
    require(length, function, "the length output");
    const std::size_t size = e.state_size();
    // A larger buffer is accepted, in contrast to copy_out, and `*length` tells how much of it was
    // filled. The size can be asked for beforehand with jastrow_evaluator_state_size, which
    // returns the same number this test uses.
    if (capacity < size)
      throw jastrow::InputError(std::string(function) + ": expected a buffer of at least " + std::to_string(size) +
                                " bytes (the state's size), found one of " + std::to_string(capacity) + " bytes");
    std::vector<std::byte>& state = evaluator->state;
    // append_state adds to the end, so the previous state must be removed first. clear keeps the
    // vector's storage, which is what spares later calls the allocation.
    state.clear();
    e.append_state(state);
    // The capacity was tested against state_size(), while this copies what append_state produced,
    // so the two must agree. Writing to the vector first also means that a failure in append_state
    // leaves the caller's buffer untouched.
    std::memcpy(bytes, state.data(), state.size());
    *length = state.size();
  });
}

int jastrow_evaluator_read_state(jastrow_evaluator* evaluator, const unsigned char* bytes, size_t length,
                                 size_t* used) {
  const char* const function = __func__;
  return on_evaluator(evaluator, function, [&](jastrow::Evaluator& e) {
    require(bytes, function, "the state's bytes");
    const std::size_t took = e.read_state(std::as_bytes(std::span<const unsigned char>(bytes, length)));
    // `used` is optional. It is written only after read_state has returned, so a failed read
    // leaves it unchanged.
    if (used != nullptr) *used = took;
  });
}

int jastrow_walkers_create(const jastrow_system* system, int32_t count, int32_t threads, jastrow_walkers** walkers) {
  const char* const function = __func__;
  return guarded(nullptr, function, [&] {
    require(walkers, function, "the walkers output");
    *walkers = nullptr;
    require(system, function, "a system");
    // The ensemble is built as a temporary and moved into its heap object before any walker handle
    // exists; pointers to its walkers are taken only after that. Until release at the end the
    // unique_ptr owns everything, so a failure halfway frees it all and `*walkers` stays null.
    auto handle = std::make_unique<jastrow_walkers>(
        jastrow_walkers{jastrow::Walkers(system->system, count, threads), {}, Message{}, {}});
    // The cast needs a count that is not negative, since -1 would become the largest size_t. With
    // the space reserved, the loop below never reallocates while it adds handles.
    handle->walker_handles.reserve(static_cast<std::size_t>(count));
    // Handle k refers to walker k; a count of 3 gives the handles 0, 1 and 2. No evaluator is
    // owned, hence the nullptr.
    for (int32_t k = 0; k < count; ++k)
      handle->walker_handles.push_back(jastrow_evaluator{&handle->walkers.walker(k), nullptr, Message{}, {}});
    *walkers = handle.release();
  });
}

// This also destroys the walker handles, so every pointer obtained from jastrow_walkers_walker
// becomes invalid with it.
void jastrow_walkers_free(jastrow_walkers* walkers) { delete walkers; }

const char* jastrow_walkers_errmsg(const jastrow_walkers* walkers) {
  if (walkers == nullptr) return "jastrow_walkers_errmsg: expected walkers, found a null pointer";
  return walkers->message.c_str();
}

int jastrow_walkers_count(const jastrow_walkers* walkers, int32_t* count) {
  const char* const function = __func__;
  // The handle is const here, so on_walkers cannot be used: the outcome is recorded for the thread
  // only, and the ensemble's own message keeps the text of an earlier call.
  return guarded(nullptr, function, [&] {
    require(walkers, function, "walkers");
    require(count, function, "the count output");
    *count = walkers->walkers.count();
  });
}

int jastrow_walkers_threads(const jastrow_walkers* walkers, int32_t* threads) {
  const char* const function = __func__;
  return guarded(nullptr, function, [&] {
    require(walkers, function, "walkers");
    require(threads, function, "the threads output");
    *threads = walkers->walkers.threads();
  });
}

int jastrow_walkers_walker(jastrow_walkers* walkers, int32_t k, jastrow_evaluator** walker) {
  const char* const function = __func__;
  return on_walkers(walkers, function, [&](jastrow::Walkers& w) {
    require(walker, function, "the walker output");
    // Called for its exception alone. It must come before the indexing below, because operator[]
    // on the vector checks nothing and a negative k would turn into a huge index. The handle
    // returned is the stored one, so asking twice for the same k gives the same pointer.
    w.walker(k);  // the range check
    *walker = &walkers->walker_handles[static_cast<std::size_t>(k)];
  });
}

int jastrow_walkers_set_positions(jastrow_walkers* walkers, const double* positions, size_t length) {
  const char* const function = __func__;
  return on_walkers(walkers, function, [&](jastrow::Walkers& w) {
    w.set_positions(array_of(positions, length, function, "the positions array"));
  });
}

int jastrow_walkers_positions(jastrow_walkers* walkers, double* positions, size_t length) {
  const char* const function = __func__;
  return on_walkers(walkers, function, [&](jastrow::Walkers& w) {
    w.positions(array_of(positions, length, function, "the positions array"));
  });
}

int jastrow_walkers_evaluate(jastrow_walkers* walkers, jastrow_terms* terms, size_t terms_length, double* gradient,
                             size_t gradient_length, double* laplacian, size_t laplacian_length) {
  const char* const function = __func__;
  return on_walkers(walkers, function, [&](jastrow::Walkers& w) {
    require(terms, function, "the terms array");
    // One jastrow_terms is expected per walker, and this is tested before any work is done. For 8
    // walkers and a length of 1 the text reads "terms: expected 8 values, found 1 values".
    if (terms_length != static_cast<std::size_t>(w.count()))
      throw jastrow::InputError("terms: expected " + std::to_string(w.count()) + " values, found " +
                                std::to_string(terms_length) + " values");
    const std::span<double> gradient_span = gradient != nullptr ? std::span<double>(gradient, gradient_length)
                                                                : std::span<double>();
    const std::span<double> laplacian_span = laplacian != nullptr ? std::span<double>(laplacian, laplacian_length)
                                                                  : std::span<double>();
    std::vector<jastrow::Terms>& t = walkers->terms;
    // The size is the same on every call that gets this far, since it equals the walker count, so
    // only the first one has to allocate.
    t.resize(terms_length);
    // The results go to the handle's vector because jastrow::Terms and jastrow_terms are separate
    // types. They are converted field by field below, and only if the evaluation did not throw.
    w.evaluate(t, gradient_span, laplacian_span);
    for (std::size_t k = 0; k < terms_length; ++k)
      terms[k] = jastrow_terms{t[k].ee, t[k].en, t[k].een, t[k].total, t[k].factor};
  });
}

int jastrow_walkers_ratio(jastrow_walkers* walkers, int32_t electron, const double* points, size_t points_length,
                          double* ratio, size_t ratio_length) {
  const char* const function = __func__;
  return on_walkers(walkers, function, [&](jastrow::Walkers& w) {
    // Both array_of checks run before ratio is entered, but the language does not fix the order
    // between them, so when both pointers are null either one may be named in the message.
    w.ratio(electron, array_of(points, points_length, function, "the points array"),
            array_of(ratio, ratio_length, function, "the ratio array"));
  });
}

int jastrow_walkers_ratio_gradient(jastrow_walkers* walkers, int32_t electron, const double* points,
                                   size_t points_length, double* ratio, size_t ratio_length, double* gradient,
                                   size_t gradient_length, double* laplacian, size_t laplacian_length) {
  const char* const function = __func__;
  return on_walkers(walkers, function, [&](jastrow::Walkers& w) {
    // All four arrays are required and checked for null before the call starts, so a null pointer
    // is reported before any proposal is made. This is the same rule that
    // jastrow_evaluator_ratio_gradient follows.
    w.ratio_gradient(electron, array_of(points, points_length, function, "the points array"),
                     array_of(ratio, ratio_length, function, "the ratio array"),
                     array_of(gradient, gradient_length, function, "the gradient array"),
                     array_of(laplacian, laplacian_length, function, "the laplacian array"));
  });
}

int jastrow_walkers_accept(jastrow_walkers* walkers, const bool* mask, size_t length) {
  const char* const function = __func__;
  // The mask is passed on as a span of bool without being copied, so it must stay readable during
  // the call.
  return on_walkers(walkers, function,
                    [&](jastrow::Walkers& w) { w.accept(array_of(mask, length, function, "the mask array")); });
}

int jastrow_walkers_refresh(jastrow_walkers* walkers) {
  return on_walkers(walkers, __func__, [](jastrow::Walkers& w) { w.refresh(); });
}

int jastrow_walkers_set_parameters(jastrow_walkers* walkers, const double* parameters, size_t length) {
  const char* const function = __func__;
  return on_walkers(walkers, function, [&](jastrow::Walkers& w) {
    w.set_parameters(array_of(parameters, length, function, "the parameters array"));
  });
}

int jastrow_walkers_parameter_derivatives(jastrow_walkers* walkers, double* value, size_t value_length,
                                          double* gradient, size_t gradient_length, double* laplacian,
                                          size_t laplacian_length, double* kinetic, size_t kinetic_length) {
  const char* const function = __func__;
  return on_walkers(walkers, function, [&](jastrow::Walkers& w) {
    // As in the single-evaluator version, none of the four arrays may be left out, in contrast to
    // the gradient and laplacian of jastrow_walkers_evaluate.
    w.parameter_derivatives(array_of(value, value_length, function, "the value array"),
                            array_of(gradient, gradient_length, function, "the gradient array"),
                            array_of(laplacian, laplacian_length, function, "the laplacian array"),
                            array_of(kinetic, kinetic_length, function, "the kinetic array"));
  });
}

}  // extern "C"
