#include "library/graph_bytes.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "library/errors.hpp"
#include "library/graph_copy.hpp"
#include "library/graph_members.hpp"
#include "system/packed_triples.hpp"

namespace jastrow::detail {
namespace {

/// The mark a state starts with.
constexpr char kMark[8] = {'j', 'a', 's', 't', 'r', 'o', 'w', 'S'};
/// The format of the bytes that follow the mark; raised whenever they change.
constexpr std::uint32_t kStateFormat = 1;

struct Header {
  char mark[8];
  std::uint32_t format;
  /// sizeof(tavo::Graph) of the build that wrote the state: another layout is another build.
  std::uint32_t graph_size;
  /// The whole state's length in bytes, this header included.
  std::uint64_t length;
};
static_assert(sizeof(Header) == 24 && std::is_trivially_copyable_v<Header>);

using InputVector = std::optional<std::vector<double>>;

/// The values of an input given in memory; none when it is not given.
std::span<const double> values_of(const InputVector& v) {
  return v ? std::span<const double>(*v) : std::span<const double>();
}

const std::string kWhat = "evaluator state";

jastrow::InputError state_error(const std::string& expected, const std::string& found) {
  return input_error(kWhat, expected, found);
}

/// The sizes the declared bounds of the arrays are written in, for a system that an
/// evaluator holds (it fits, so its three-body count is small).
tavo::ShapeSizes sizes_of(const tavo::SystemDescription& d) {
  return {d.nelec, d.nnuc(), d.typenuc(), d.naord, d.nbord, d.ncord, tavo::count_three_body_coefficients(d.ncord)};
}

std::string bounds_text(std::span<const tavo::Bound> bounds) {
  std::string text = "(";
  for (std::size_t d = 0; d < bounds.size(); ++d)
    text += (d ? "," : "") + std::to_string(bounds[d].lower) + ":" + std::to_string(bounds[d].upper);
  return text + ")";
}

// --- Writing -------------------------------------------------------------------------

/// Counts the bytes a state takes, so that the buffer grows once.
struct Counter {
  std::size_t size = 0;
  void raw(const void*, std::size_t n) { size += n; }
};

/// Appends to the caller's buffer.
struct Appender {
  std::vector<std::byte>& out;
  void raw(const void* p, std::size_t n) {
    const auto* first = static_cast<const std::byte*>(p);
    out.insert(out.end(), first, first + n);
  }
};

template <class Sink, class T>
void put(Sink& sink, const T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  sink.raw(&value, sizeof value);
}

/// A count, then the elements.
template <class Sink, class Range>
void put_sequence(Sink& sink, const Range& values) {
  put(sink, static_cast<std::uint64_t>(values.size()));
  sink.raw(values.data(), values.size() * sizeof(*values.data()));
}

template <class Sink>
struct PutScalar {
  Sink& sink;
  void operator()(const InputVector& v) const {
    put(sink, static_cast<std::uint8_t>(v.has_value()));
    if (v) put_sequence(sink, *v);
  }
  template <class T>
  void operator()(const T& member) const {
    put(sink, member);
  }
};

template <class Sink>
void put_body(Sink& sink, const tavo::Graph& g) {
  const tavo::SystemDescription& d = g.system;
  put(sink, d.nelec);
  put(sink, d.nelec_up);
  put(sink, d.naord);
  put(sink, d.nbord);
  put(sink, d.ncord);
  put(sink, d.kappa);
  put_sequence(sink, d.nucleus_types);
  put_sequence(sink, values_of(g.supplied.nuclear_positions));
  put(sink, static_cast<std::uint64_t>(d.elements.size()));
  for (const std::string& element : d.elements) put_sequence(sink, element);
  for_each_scalar(PutScalar<Sink>{sink}, g);
  for (const StateArray& array : every_array()) {
    const tavo::ArrayStorage& a = storage_in(array, g);
    put(sink, static_cast<std::uint8_t>(a.rank()));
    put(sink, static_cast<std::uint8_t>(a.has_storage()));
    if (!a.has_storage()) continue;
    for (int dim = 0; dim < a.rank(); ++dim) put(sink, a.bound(dim));
    sink.raw(a.address(), a.size() * a.element_size());
  }
}

// --- Reading -------------------------------------------------------------------------

/// The bytes of one state, read front to back; a read past their end is refused.
class Reader {
 public:
  explicit Reader(std::span<const std::byte> bytes) : bytes_(bytes) {}
  std::size_t at() const { return at_; }
  const std::byte* here() const { return bytes_.data() + at_; }
  std::size_t left() const { return bytes_.size() - at_; }
  /// The next `n` bytes, for `what`.
  const std::byte* take(std::size_t n, const char* what) {
    if (n > left()) [[unlikely]]
      cut_short(n, what);
    const std::byte* p = bytes_.data() + at_;
    at_ += n;
    return p;
  }
  template <class T>
  T get(const char* what) {
    static_assert(std::is_trivially_copyable_v<T> && !std::is_same_v<T, bool>);
    T value;
    std::memcpy(&value, take(sizeof value, what), sizeof value);
    return value;
  }
  /// A byte that is 0 or 1.
  bool get_bool(const char* what) {
    const auto at = at_;
    const auto value = get<std::uint8_t>(what);
    if (value > 1) [[unlikely]]
      not_a_bool(value, at, what);
    return value == 1;
  }
  /// A count of elements of `size` bytes each that the state holds after it.
  std::size_t get_count(std::size_t size, const char* what) {
    const auto at = at_;
    const auto count = get<std::uint64_t>(what);
    if (count > left() / size)
      throw state_error("a count of " + std::string(what) + " at byte " + std::to_string(at) + " that the state holds",
                        std::to_string(count) + " with " + std::to_string(left()) + " bytes left");
    return static_cast<std::size_t>(count);
  }

 private:
  // The refusals, apart from the reads that every state takes.
  [[noreturn, gnu::noinline, gnu::cold]] void cut_short(std::size_t n, const char* what) const {
    throw state_error(std::to_string(n) + " bytes of " + what + " at byte " + std::to_string(at_),
                      "the state ends " + std::to_string(left()) + " bytes after it");
  }
  [[noreturn, gnu::noinline, gnu::cold]] static void not_a_bool(unsigned value, std::size_t at, const char* what) {
    throw state_error("0 or 1 for " + std::string(what) + " at byte " + std::to_string(at), std::to_string(value));
  }

  std::span<const std::byte> bytes_;
  std::size_t at_ = 0;
};

/// The system a state is of, as views of its bytes (nothing is allocated to compare it).
struct SystemView {
  std::int32_t nelec = 0, nelec_up = 0, naord = 0, nbord = 0, ncord = 0;
  double kappa = 0;
  std::span<const std::byte> types, nuclear;
  std::size_t type_count = 0, nuclear_count = 0;
  std::span<const std::byte> elements;  ///< each a count and its characters
  std::size_t element_count = 0;
};

SystemView read_system(Reader& r) {
  SystemView s;
  s.nelec = r.get<std::int32_t>("the electron count");
  s.nelec_up = r.get<std::int32_t>("the spin-up count");
  s.naord = r.get<std::int32_t>("the orders");
  s.nbord = r.get<std::int32_t>("the orders");
  s.ncord = r.get<std::int32_t>("the orders");
  s.kappa = r.get<double>("kappa");
  s.type_count = r.get_count(sizeof(std::int32_t), "nucleus types");
  s.types = {r.take(s.type_count * sizeof(std::int32_t), "nucleus types"), s.type_count * sizeof(std::int32_t)};
  s.nuclear_count = r.get_count(sizeof(double), "nuclear coordinates");
  s.nuclear = {r.take(s.nuclear_count * sizeof(double), "nuclear coordinates"), s.nuclear_count * sizeof(double)};
  s.element_count = r.get_count(sizeof(std::uint64_t), "element names");
  const std::byte* first = r.here();
  for (std::size_t e = 0; e < s.element_count; ++e) r.take(r.get_count(1, "an element name"), "an element name");
  s.elements = {first, r.here()};
  return s;
}

template <class T>
T element_of(std::span<const std::byte> bytes, std::size_t n) {
  T value;
  std::memcpy(&value, bytes.data() + n * sizeof(T), sizeof(T));
  return value;
}

/// The element names of a view, one by one.
template <class Each>
void each_element(const SystemView& s, Each&& each) {
  std::size_t at = 0;
  for (std::size_t e = 0; e < s.element_count; ++e) {
    const auto length = static_cast<std::size_t>(element_of<std::uint64_t>(s.elements.subspan(at), 0));
    at += sizeof(std::uint64_t);
    each(std::string_view(reinterpret_cast<const char*>(s.elements.data() + at), length));
    at += length;
  }
}

bool same_system(const SystemView& s, const tavo::SystemDescription& d, std::span<const double> nuclear) {
  if (s.nelec != d.nelec || s.nelec_up != d.nelec_up || s.naord != d.naord || s.nbord != d.nbord ||
      s.ncord != d.ncord || !(s.kappa == d.kappa) || s.type_count != d.nucleus_types.size() ||
      s.nuclear_count != nuclear.size() || s.element_count != d.elements.size())
    return false;
  for (std::size_t n = 0; n < s.type_count; ++n)
    if (element_of<std::int32_t>(s.types, n) != d.nucleus_types[n]) return false;
  for (std::size_t n = 0; n < s.nuclear_count; ++n)
    if (!(element_of<double>(s.nuclear, n) == nuclear[n])) return false;
  bool same = true;
  std::size_t e = 0;
  each_element(s, [&](std::string_view name) { same = same && name == d.elements[e++]; });
  return same;
}

/// The description of a view, for the message that refuses it.
tavo::SystemDescription description_of(const SystemView& s) {
  tavo::SystemDescription d;
  d.nelec = s.nelec;
  d.nelec_up = s.nelec_up;
  d.naord = s.naord;
  d.nbord = s.nbord;
  d.ncord = s.ncord;
  d.kappa = s.kappa;
  d.nucleus_types.resize(s.type_count);
  for (std::size_t n = 0; n < s.type_count; ++n) d.nucleus_types[n] = element_of<std::int32_t>(s.types, n);
  d.elements.clear();
  each_element(s, [&](std::string_view name) { d.elements.emplace_back(name); });
  return d;
}

/// What the scalars of a state say the arrays after them must hold.
struct StateFacts {
  const std::byte* flags = nullptr;  ///< the providers' flags, one byte each
  bool move_electron = false;        ///< a proposal is pending
  bool move_scratch_shaped = false;  ///< the move's scratch is shaped for the system
  bool built(tavo::Provider p) const { return std::to_integer<int>(flags[tavo::index_of(p)]) == 1; }
};

/// Whether the storage `a` has is of `bounds`.
bool has_bounds(const tavo::ArrayStorage& a, std::span<const tavo::Bound> bounds) {
  for (int d = 0; d < a.rank(); ++d)
    if (!(a.bound(d) == bounds[static_cast<std::size_t>(d)])) return false;
  return true;
}

/// One array's record: its rank, its storage and bounds, and where its values are.
struct ArrayRecord {
  int rank = 0;
  bool has_storage = false;
  tavo::Bound bounds[tavo::ArrayStorage::kMaxRank] = {};
  const std::byte* values = nullptr;
  std::span<const tavo::Bound> bound_span() const { return {bounds, static_cast<std::size_t>(rank)}; }
};

/// The record of `mine`'s array in a state of `mine`'s system; its bounds, when it has
/// storage, are checked to be the declared ones for `sizes` (so the values that follow
/// are as many as the array holds) unless `sizes` is null (a state checked before).
ArrayRecord read_array(Reader& r, const StateArray& array, const tavo::Graph& mine, const tavo::ShapeSizes* sizes,
                       const StateFacts* facts = nullptr) {
  const tavo::ArrayStorage& a = storage_in(array, mine);
  ArrayRecord record;
  const std::size_t at = r.at();
  record.rank = r.get<std::uint8_t>("an array's rank");
  if (record.rank != a.rank())
    throw state_error("array " + std::string(a.name()) + " of rank " + std::to_string(a.rank()) + " at byte " +
                          std::to_string(at),
                      "rank " + std::to_string(record.rank));
  record.has_storage = r.get_bool("an array's storage");
  if (!record.has_storage) {
    // An entity whose flag is set, or the scratch of a shaped move, is read by what comes
    // next: it must have storage wherever its shape is not empty.
    if (facts != nullptr && ((array.provider && facts->built(*array.provider)) ||
                             (array.move_scratch && facts->move_scratch_shaped))) {
      const tavo::DeclaredBounds declared = array.declared_bounds(*sizes);
      bool empty = false;
      for (const tavo::DeclaredBound b : declared.span()) empty = empty || b.extent() <= 0;
      if (!empty)
        throw state_error("array " + std::string(a.name()) + " at byte " + std::to_string(at) +
                              " with storage, as its flag or the move says",
                          "none");
    }
    return record;
  }
  for (int d = 0; d < record.rank; ++d) record.bounds[d] = r.get<tavo::Bound>("an array's bounds");
  // Storage the graph has is of the declared bounds (its providers and scratch shape it so,
  // and a copy or a read gives it none other): a state of the same bounds needs no other look.
  if (sizes != nullptr && !(a.has_storage() && has_bounds(a, record.bound_span()))) {
    const tavo::StorageBounds declared = tavo::storage_bounds(array.declared_bounds(*sizes));
    bool positive = true;
    for (int d = 0; d < declared.rank; ++d) positive = positive && declared.bounds[d].extent() > 0;
    if (!positive || !std::equal(declared.span().begin(), declared.span().end(), record.bounds))
      throw state_error("array " + std::string(a.name()) + " at byte " + std::to_string(at) + " of bounds " +
                            (positive ? bounds_text(declared.span()) : "without storage"),
                        bounds_text(record.bound_span()));
  }
  std::size_t count = 1;
  for (const tavo::Bound b : record.bound_span()) count *= static_cast<std::size_t>(b.extent());
  record.values = r.take(count * a.element_size(), a.name());
  // The one array of indices: the type of each nucleus, which the coefficient tables are
  // indexed by, is the system's.
  if (sizes != nullptr && &a == &mine.typenuc_arr &&
      std::memcmp(record.values, mine.system.nucleus_types.data(), count * a.element_size()) != 0)
    throw state_error("array typenuc_arr at byte " + std::to_string(at) + " of the system's nucleus types",
                      "other types");
  return record;
}

/// Checks each scalar of a state against the system, reading past it, and notes the facts.
struct CheckScalar {
  Reader& r;
  const tavo::Graph& mine;
  const tavo::ShapeSizes& sizes;
  StateFacts& facts;

  void operator()(const InputVector& member) const {
    if (!r.get_bool("whether an input is given")) return;
    // The positions of the system's electrons, or as many coefficients as it has.
    std::size_t expected = 0;
    if (&member == &mine.supplied.electron_positions)
      expected = 3 * static_cast<std::size_t>(sizes.nelec);
    else if (&member == &mine.supplied.coefficients)
      expected = values_of(mine.supplied.coefficients).size();
    else
      throw std::logic_error("an input given in memory that the state's check does not know");
    const std::size_t at = r.at();
    const std::size_t count = r.get_count(sizeof(double), "an input's values");
    if (count != expected)
      throw state_error(std::to_string(expected) + " values of an input at byte " + std::to_string(at),
                        std::to_string(count));
    r.take(count * sizeof(double), "an input's values");
  }

  template <class T>
  void operator()(const T& member) const {
    const std::size_t at = r.at();
    const std::byte* p = r.take(sizeof(T), "the scalars");
    if (static_cast<const void*>(&member) == &mine.flags) facts.flags = p;
    if constexpr (std::is_same_v<std::remove_all_extents_t<T>, bool>) {
      for (std::size_t n = 0; n < sizeof(T); ++n)
        if (std::to_integer<int>(p[n]) > 1)
          throw state_error("0 or 1 at byte " + std::to_string(at + n), std::to_string(std::to_integer<int>(p[n])));
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
      check_size(&member, element_of<std::int32_t>({p, sizeof(T)}, 0), at);
    } else if constexpr (std::is_same_v<T, tavo::ShapeSizes>) {
      const auto s = element_of<tavo::ShapeSizes>({p, sizeof(T)}, 0);
      const auto same = [](const tavo::ShapeSizes& a, const tavo::ShapeSizes& b) {
        return a.nelec == b.nelec && a.nnuc == b.nnuc && a.typenuc == b.typenuc && a.naord == b.naord &&
               a.nbord == b.nbord && a.ncord == b.ncord && a.dim_cord_vect == b.dim_cord_vect;
      };
      facts.move_scratch_shaped = same(s, sizes);
      if (!facts.move_scratch_shaped && !same(s, tavo::ShapeSizes{}))
        throw state_error("the sizes of the move's scratch at byte " + std::to_string(at) + ": none or the system's",
                          "other sizes");
    }
  }

  /// A size of the system is the system's, or 0 before its build; the moved electron is
  /// one of the system's, or 0 when no proposal is pending.
  void check_size(const std::int32_t* member, std::int64_t value, std::size_t at) const {
    std::optional<std::int64_t> system;
    if (member == &mine.nelec) system = sizes.nelec;
    if (member == &mine.nelec_up) system = mine.system.nelec_up;
    if (member == &mine.nnuc) system = sizes.nnuc;
    if (member == &mine.typenuc) system = sizes.typenuc;
    if (member == &mine.naord) system = sizes.naord;
    if (member == &mine.nbord) system = sizes.nbord;
    if (member == &mine.ncord) system = sizes.ncord;
    if (member == &mine.dim_cord_vect) system = sizes.dim_cord_vect;
    if (system && value != 0 && value != *system)
      throw state_error("a size of 0 or " + std::to_string(*system) + " at byte " + std::to_string(at),
                        std::to_string(value));
    if (member == &mine.move_electron) facts.move_electron = value != 0;
    if (member == &mine.move_electron && (value < 0 || value > sizes.nelec))
      throw state_error("a moved electron of 0 to " + std::to_string(sizes.nelec) + " at byte " + std::to_string(at),
                        std::to_string(value));
  }
};

/// Reads each scalar of a checked state into the graph.
struct ReadScalar {
  Reader& r;
  void operator()(InputVector& member) const {
    if (!r.get_bool("whether an input is given")) {
      member.reset();
      return;
    }
    const std::size_t count = r.get_count(sizeof(double), "an input's values");
    if (!member) member.emplace();
    member->resize(count);
    std::memcpy(member->data(), r.take(count * sizeof(double), "an input's values"), count * sizeof(double));
  }
  template <class T>
  void operator()(T& member) const {
    std::memcpy(&member, r.take(sizeof(T), "the scalars"), sizeof(T));
  }
};

}  // namespace

std::size_t graph_state_size(const tavo::Graph& g) {
  Counter counter;
  put_body(counter, g);
  return sizeof(Header) + counter.size;
}

void append_graph_state(const tavo::Graph& g, std::vector<std::byte>& out) {
  Header header{};
  std::copy(std::begin(kMark), std::end(kMark), header.mark);
  header.format = kStateFormat;
  header.graph_size = sizeof(tavo::Graph);
  header.length = graph_state_size(g);
  out.reserve(out.size() + header.length);
  Appender appender{out};
  put(appender, header);
  put_body(appender, g);
}

std::size_t read_graph_state(std::span<const std::byte> bytes, tavo::Graph& g) {
  // The header: a state of this build, as long as it says.
  if (bytes.size() < sizeof(Header))
    throw state_error("a state of at least " + std::to_string(sizeof(Header)) + " bytes",
                      std::to_string(bytes.size()) + " bytes");
  Header header;
  std::memcpy(&header, bytes.data(), sizeof header);
  if (!std::equal(std::begin(kMark), std::end(kMark), header.mark))
    throw state_error("the mark of an evaluator's state", "other bytes");
  if (header.format != kStateFormat || header.graph_size != sizeof(tavo::Graph))
    throw state_error("a state of format " + std::to_string(kStateFormat) + " of this build (a graph of " +
                          std::to_string(sizeof(tavo::Graph)) + " bytes)",
                      "format " + std::to_string(header.format) + " of a graph of " +
                          std::to_string(header.graph_size) + " bytes");
  if (header.length < sizeof(Header) || header.length > bytes.size())
    throw state_error("a state of " + std::to_string(header.length) + " bytes, as its header says",
                      std::to_string(bytes.size()) + " bytes");
  const std::span<const std::byte> state = bytes.first(static_cast<std::size_t>(header.length));

  // The whole state checked before anything of the graph changes.
  Reader check(state);
  check.take(sizeof(Header), "the header");
  const SystemView system = read_system(check);
  if (!same_system(system, g.system, values_of(g.supplied.nuclear_positions))) {
    const tavo::SystemDescription found = description_of(system);
    throw jastrow::UsageError(kWhat + ": expected a state of this evaluator's system, found one of " +
                              system_difference(found, g.system));
  }
  const tavo::ShapeSizes sizes = sizes_of(g.system);
  const std::size_t scalars_at = check.at();
  StateFacts facts;
  for_each_scalar(CheckScalar{check, g, sizes, facts}, g);
  if (facts.move_electron && !facts.move_scratch_shaped)
    throw state_error("a pending proposal's scratch shaped for the system", "a proposal without it");
  const std::size_t arrays_at = check.at();
  for (const StateArray& array : every_array()) read_array(check, array, g, &sizes, &facts);
  if (check.left() != 0)
    throw state_error("the state to end at byte " + std::to_string(check.at()),
                      "it ends at byte " + std::to_string(state.size()));

  // The arrays, each shaped as the state's (its storage kept where it has the bounds) and
  // given its values; then the scalars.
  Reader arrays(state.subspan(arrays_at));
  for (const StateArray& array : every_array()) {
    const ArrayRecord record = read_array(arrays, array, g, nullptr);
    tavo::ArrayStorage& a = array.storage(g);
    const bool same = a.has_storage() == record.has_storage && (!a.has_storage() || has_bounds(a, record.bound_span()));
    if (!same && !shape_array(a, record.has_storage, record.bound_span())) {
      invalidate_all(g);
      throw std::bad_alloc();
    }
    if (record.has_storage) std::memcpy(array_values(a), record.values, a.size() * a.element_size());
  }
  Reader scalars(state.subspan(scalars_at));
  for_each_scalar(ReadScalar{scalars}, g);
  return state.size();
}

}  // namespace jastrow::detail
