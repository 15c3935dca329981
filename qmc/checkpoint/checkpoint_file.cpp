/*
 * Stores a checkpoint in an HDF5 file and loads it back. The writer builds the whole file under a
 * temporary name, flushes it to the disk and then renames it over the target. The reader goes
 * through format, version and phase, loads the groups of that phase with their extents and ranges
 * checked, and last compares the digest of the contents. Single values are kept as attributes,
 * lists and tables as datasets, and the shared field tables name most of them for both directions.
 * Helpers report trouble by throwing Fault, which the two public functions turn into an input
 * error carrying the path.
 */
#include "qmc/checkpoint/checkpoint_file.hpp"

#include <fcntl.h>
#include <hdf5.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <utility>
#include <vector>

#include "qmc/checkpoint/checkpoint_fields.hpp"
#include "qmc/run/input_error.hpp"

namespace qmc {
namespace {

using namespace checkpoint_fields;

// Compared letter for letter on reading, so changing this text makes every earlier file
// unreadable.
constexpr const char* kFormat = "jastrow-vmc checkpoint";
/// 3: the DMC's phase (version 2 files, of the VMC and the optimisation alone, are refused
/// with the versions named).
constexpr std::int64_t kVersion = 3;
// The phase texts are stored in the file and decide which groups read_file loads; an unknown one
// is refused.
constexpr const char* kOptimising = "optimising";
constexpr const char* kSampling = "sampling";
constexpr const char* kDmc = "dmc";

/// What went wrong inside the file, said as a message's "found" part.
struct Fault {
  // Becomes the last argument of input_error, so it is worded as a thing found, such as "no
  // attribute 'version'", and not as a sentence.
  std::string found;
};

/// An HDF5 identifier closed by its own function when it goes out of scope.
class Handle {
 public:
  // HDF5 reports a failed open or create by a negative identifier. Throwing here means the
  // destructor does not run, so close is not called on an invalid identifier.
  Handle(hid_t id, herr_t (*close)(hid_t), const std::string& what) : id_(id), close_(close) {
    if (id_ < 0) throw Fault{what};
  }
  // A copy would close the same identifier a second time.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  // The status of closing is dropped, since a destructor has no way to report it; write_file
  // therefore relies on its explicit, checked flush. Local handles close in reverse order of
  // creation, so a dataset or group goes before the file it lies in.
  ~Handle() { close_(id_); }
  // Lets a Handle stand wherever the library takes an identifier; ownership stays with the Handle.
  operator hid_t() const { return id_; }

 private:
  hid_t id_;
  herr_t (*close_)(hid_t);
};

// For calls that return a status; those that return an identifier are checked by Handle's
// constructor.
void check(herr_t status, const std::string& what) {
  if (status < 0) throw Fault{what};
}

// How T lies in this machine's memory, while file_type gives the fixed little-endian form on disk;
// HDF5 converts between the two on writing and reading. There is no case for bool, which has to
// pass through Kept as an 8-bit integer. The assertion depends on T, so it fires only when an
// unsupported type is really used.
template <class T>
hid_t memory_type() {
  if constexpr (std::is_same_v<T, double>) return H5T_NATIVE_DOUBLE;
  else if constexpr (std::is_same_v<T, std::int64_t>) return H5T_NATIVE_INT64;
  else if constexpr (std::is_same_v<T, std::uint64_t>) return H5T_NATIVE_UINT64;
  else if constexpr (std::is_same_v<T, std::int32_t>) return H5T_NATIVE_INT32;
  else if constexpr (std::is_same_v<T, std::int8_t>) return H5T_NATIVE_INT8;
  else static_assert(sizeof(T) == 0, "a type the checkpoint does not store");
}

template <class T>
hid_t file_type() {
  // The last branch takes whatever is left, not just std::int8_t. The writers use memory_type with
  // the same T, and that one rejects an unlisted type at compile time.
  if constexpr (std::is_same_v<T, double>) return H5T_IEEE_F64LE;
  else if constexpr (std::is_same_v<T, std::int64_t>) return H5T_STD_I64LE;
  else if constexpr (std::is_same_v<T, std::uint64_t>) return H5T_STD_U64LE;
  else if constexpr (std::is_same_v<T, std::int32_t>) return H5T_STD_I32LE;
  else return H5T_STD_I8LE;
}

// ---- writing

template <class T>
void write_attribute(hid_t object, const char* name, T value) {
  // A scalar dataspace holds exactly one value, which is what read_attribute insists on. Creating
  // an attribute that the object already has fails, so names must differ within one group.
  const Handle space(H5Screate(H5S_SCALAR), H5Sclose, "no dataspace");
  const Handle attribute(H5Acreate2(object, name, file_type<T>(), space, H5P_DEFAULT, H5P_DEFAULT), H5Aclose,
                         std::string("no attribute ") + name);
  check(H5Awrite(attribute, memory_type<T>(), &value), std::string("attribute ") + name + " not written");
}

void write_text_attribute(hid_t object, const char* name, const std::string& text) {
  const Handle type(H5Tcopy(H5T_C_S1), H5Tclose, "no string type");
  // HDF5 does not accept a string type of size zero, so an empty text is given size 1 and stored
  // as a single zero byte. "dmc" takes size 3, with no byte for a terminator.
  check(H5Tset_size(type, std::max<std::size_t>(1, text.size())), "no string type");
  const Handle space(H5Screate(H5S_SCALAR), H5Sclose, "no dataspace");
  const Handle attribute(H5Acreate2(object, name, type, space, H5P_DEFAULT, H5P_DEFAULT), H5Aclose,
                         std::string("no attribute ") + name);
  std::string padded = text.empty() ? std::string(1, '\0') : text;
  check(H5Awrite(attribute, type, padded.data()), std::string("attribute ") + name + " not written");
}

template <class T>
void write_dataset(hid_t group, const char* name, std::span<const T> values, std::vector<hsize_t> dims = {}) {
  // Without extents the values form a plain list. Given extents must multiply to values.size(),
  // because the library reads as many values from the pointer as the dataspace holds: 2 walkers of
  // 3 electrons give {2, 3, 3}, hence 18 values.
  if (dims.empty()) dims = {values.size()};
  const Handle space(H5Screate_simple(static_cast<int>(dims.size()), dims.data(), nullptr), H5Sclose, "no dataspace");
  const Handle dataset(H5Dcreate2(group, name, file_type<T>(), space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
                       H5Dclose, std::string("no dataset ") + name);
  // An empty list still leaves a dataset of extent 0, so the reader finds a length of zero instead
  // of a missing name; only the transfer is left out.
  if (!values.empty())
    check(H5Dwrite(dataset, memory_type<T>(), H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()),
          std::string("dataset ") + name + " not written");
}

// T cannot be deduced for a span from a vector argument, so this overload does the conversion for
// the callers.
template <class T>
void write_dataset(hid_t group, const char* name, const std::vector<T>& values) {
  write_dataset(group, name, std::span<const T>(values));
}

// Stores each listed member as an attribute. The visit recovers the member's real type from the
// variant. Callers name S explicitly, because it cannot be deduced from a plain array passed as a
// span.
template <class S>
void write_fields(hid_t group, const S& s, std::span<const Field<S>> fields) {
  for (const Field<S>& f : fields)
    std::visit(
        [&](auto member) {
          using T = MemberType<S, decltype(member)>;
          // A flag becomes 0 or 1 in an 8-bit integer here; the other types are cast to
          // themselves.
          write_attribute<Kept<T>>(group, f.name, static_cast<Kept<T>>(s.*member));
        },
        f.member);
}

// Turns a list of structures into one dataset per member, all of rows.size() entries. No rows
// still give empty columns, from which read_columns learns the length zero.
template <class S>
void write_columns(hid_t group, const std::vector<S>& rows, std::span<const Field<S>> columns) {
  for (const Field<S>& f : columns)
    std::visit(
        [&](auto member) {
          using T = MemberType<S, decltype(member)>;
          // The members lie scattered across the rows, while the library wants them side by side.
          // Kept also avoids std::vector<bool>, which has no array of elements to hand over.
          std::vector<Kept<T>> column;
          for (const S& row : rows) column.push_back(static_cast<Kept<T>>(row.*member));
          write_dataset(group, f.name, column);
        },
        f.member);
}

void write_iterations(hid_t group, const std::vector<IterationSummary>& iterations) {
  write_columns<IterationSummary>(group, iterations, kIterationColumns);
  std::vector<std::int8_t> by_variance;
  // Any method other than "variance" is stored as 0 and comes back as "energy". The content digest
  // takes the method's text, so a third method would need its own encoding here or its files would
  // be refused on reading.
  for (const IterationSummary& i : iterations) by_variance.push_back(i.method == "variance" ? 1 : 0);
  write_dataset(group, "by_variance", by_variance);
}

/// An optimisation at an iteration's start, or (`done`, with its coefficients) finished.
void write_optimisation(hid_t file, const OptimisationCheckpoint& o, const RunOptimisation* done) {
  const Handle group(H5Gcreate2(file, "optimisation", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose,
                     "no group optimisation");
  write_fields<OptimisationState>(group, o.state, kOptimisationFields);
  write_attribute(group, "seconds", o.seconds);
  write_dataset(group, "parameters", o.state.parameters);
  write_dataset(group, "kept", o.state.kept);
  // The coefficients and the summary of the kept ones exist only for a finished optimisation, and
  // read_optimisation asks for them under the same condition.
  if (done != nullptr) {
    write_dataset(group, "coefficients", done->coefficients);
    write_fields<OptimisationSummary>(group, done->summary, kKeptFields);
  }
  const Handle reported(H5Gcreate2(group, "reported", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose,
                        "no group optimisation/reported");
  write_iterations(reported, o.iterations);
}

/// Every walker's random stream.
void write_streams(hid_t group, const std::vector<RandomStreamState>& streams) {
  // The streams' counters are laid end to end, four words a walker: word 1 of walker 2 lands at
  // index 4 * 2 + 1 = 9, which read_streams undoes.
  std::vector<std::uint64_t> counters;
  for (const RandomStreamState& r : streams) counters.insert(counters.end(), r.counter.begin(), r.counter.end());
  write_dataset(group, "stream_counter", std::span<const std::uint64_t>(counters), {streams.size(), 4});
  write_columns<RandomStreamState>(group, streams, kStreamColumns);
}

// The reader takes the extents from the attributes walkers, electrons and blocks_done, so the
// arrays must agree with them: walkers * electrons * 3 positions, one stream per walker and one
// energy per block done.
void write_sampling(hid_t file, const SamplerState& s, double seconds) {
  const Handle group(H5Gcreate2(file, "sampling", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose,
                     "no group sampling");
  write_fields<SamplerState>(group, s, kSamplingFields);
  write_attribute(group, "seconds", seconds);
  const auto walkers = static_cast<hsize_t>(s.walkers), electrons = static_cast<hsize_t>(s.electrons);
  write_dataset(group, "positions", std::span<const double>(s.positions), {walkers, electrons, 3});
  write_streams(group, s.streams);
  write_dataset(group, "block_energies", s.block_energies);
}

// Unlike in write_sampling, no attribute gives the number of block energies; the dataset's own
// length is taken on reading.
void write_vmc_result(hid_t file, const VmcResult& v, double seconds) {
  const Handle group(H5Gcreate2(file, "vmc", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose, "no group vmc");
  write_fields<VmcResult>(group, v, kVmcResultFields);
  write_attribute(group, "seconds", seconds);
  write_dataset(group, "block_energies", v.block_energies);
}

/// A time step's accumulation, finished or so far, as the group `name`.
void write_time_step(hid_t parent, const std::string& name, const DmcTimeStep& t) {
  // Used for the step under way ("current") as well as for finished ones ("done_0" and on), so
  // both have the same layout.
  const Handle group(H5Gcreate2(parent, name.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose,
                     "no group " + name);
  write_fields<DmcTimeStep>(group, t, kTimeStepFields);
  write_columns<DmcBlock>(group, t.blocks, kBlockColumns);
}

void write_dmc(hid_t file, const DmcState& s) {
  const Handle group(H5Gcreate2(file, "dmc", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose, "no group dmc");
  write_fields<DmcState>(group, s, kDmcFields);
  // These attributes share the group with the state's own, so the names in the two tables must not
  // meet; the prefix "block_" keeps them apart.
  write_fields<DmcBlock>(group, s.block, kBlockFields);
  // The walker count and the number of finished steps are computed, not members, so the field
  // table cannot name them. The reader needs both: the first for the extents, the second for how
  // many "done_" groups to look for.
  write_attribute<std::int32_t>(group, "walkers", s.walkers());
  write_attribute<std::int32_t>(group, "time_steps_done", static_cast<std::int32_t>(s.done.size()));
  const auto walkers = static_cast<hsize_t>(s.walkers()), electrons = static_cast<hsize_t>(s.electrons);
  write_dataset(group, "numbers", s.numbers);
  write_dataset(group, "positions", std::span<const double>(s.positions), {walkers, electrons, 3});
  write_dataset(group, "energies", s.energies);
  write_streams(group, s.streams);
  write_dataset(group, "generation_energies", s.generation_energies);
  write_dataset(group, "trials", s.trials);
  write_time_step(group, "current", s.run);
  // Numbered from 0 in the order of the list, which read_dmc restores by counting up.
  for (std::size_t k = 0; k < s.done.size(); ++k) write_time_step(group, "done_" + std::to_string(k), s.done[k]);
}

void write_file(const std::string& path, const Checkpoint& c) {
  const Handle access(H5Pcreate(H5P_FILE_ACCESS), H5Pclose, "no file access list");
  // The newest format: its metadata carry checksums, so a damaged file is refused.
  check(H5Pset_libver_bounds(access, H5F_LIBVER_LATEST, H5F_LIBVER_LATEST), "no file format");
  // An existing file of this name, such as one left by an interrupted write, is emptied and
  // reused.
  const Handle file(H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, access), H5Fclose,
                    std::string("a file that cannot be created (") + std::strerror(errno) + ")");
  write_text_attribute(file, "format", kFormat);
  write_attribute<std::int64_t>(file, "version", kVersion);
  // The furthest phase wins, so dmc is asked for before sampling; an optimisation's result may
  // accompany either.
  write_text_attribute(file, "phase", c.dmc ? kDmc : c.sampling ? kSampling : kOptimising);
  write_text_attribute(file, "run_digest", c.inputs.run);
  write_text_attribute(file, "orbitals_digest", c.inputs.orbitals);
  write_text_attribute(file, "coefficients_digest", c.inputs.coefficients);
  // Taken from the values in memory, while the reader computes it from the values it has loaded.
  // Whatever enters the digest must therefore come back from the file unchanged.
  write_text_attribute(file, "contents_digest", content_digest(c));
  // Both forms create the group "optimisation", and creating it twice fails, so a checkpoint may
  // hold optimising or optimised but not both.
  if (c.optimising) write_optimisation(file, *c.optimising, nullptr);
  if (c.optimised)
    write_optimisation(file, {{}, c.optimised->summary.iterations, c.optimised->summary.seconds}, &*c.optimised);
  // sampling_seconds has one home per phase: the group "sampling" while sampling, the group "vmc"
  // once the result is there.
  if (c.sampling) write_sampling(file, *c.sampling, c.sampling_seconds);
  if (c.sampled) write_vmc_result(file, *c.sampled, c.sampling_seconds);
  if (c.dmc) write_dmc(file, *c.dmc);
  // Hands the library's buffers to the system while a failure can still be reported; getting them
  // onto the disk is left to sync.
  check(H5Fflush(file, H5F_SCOPE_GLOBAL), "a file that cannot be flushed");
}

/// Flushes a file (or folder) to the disk.
bool sync(const std::string& path, int flags) {
  const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC);
  if (descriptor < 0) return false;
  const bool synced = ::fsync(descriptor) == 0;
  // close stands first in the expression, so the descriptor is released even when fsync has
  // failed.
  return ::close(descriptor) == 0 && synced;
}

// ---- reading

bool has_link(hid_t group, const char* name) { return H5Lexists(group, name, H5P_DEFAULT) > 0; }

template <class T>
T read_attribute(hid_t object, const char* name) {
  // Asking first gives a message with the attribute's name; a negative answer, the library's own
  // failure, is treated as absent.
  if (H5Aexists(object, name) <= 0) throw Fault{std::string("no attribute '") + name + "'"};
  const Handle attribute(H5Aopen(object, name, H5P_DEFAULT), H5Aclose, std::string("no attribute '") + name + "'");
  const Handle space(H5Aget_space(attribute), H5Sclose, "no dataspace");
  // There is room for a single T below, and reading an attribute of several elements would write
  // past it.
  if (H5Sget_simple_extent_type(space) != H5S_SCALAR) throw Fault{std::string("attribute '") + name + "' not a scalar"};
  T value{};
  // HDF5 converts between number types on its own, so an integer of another width is still read; a
  // text has no conversion to a number and fails.
  check(H5Aread(attribute, memory_type<T>(), &value), std::string("attribute '") + name + "' not of its type");
  return value;
}

std::string read_text_attribute(hid_t object, const char* name) {
  if (H5Aexists(object, name) <= 0) throw Fault{std::string("no attribute '") + name + "'"};
  const Handle attribute(H5Aopen(object, name, H5P_DEFAULT), H5Aclose, std::string("no attribute '") + name + "'");
  const Handle type(H5Aget_type(attribute), H5Tclose, "no type");
  // A variable-length string would deliver a pointer instead of characters, which the fixed buffer
  // below is not made for.
  if (H5Tget_class(type) != H5T_STRING || H5Tis_variable_str(type) != 0)
    throw Fault{std::string("attribute '") + name + "' not a text"};
  std::string text(H5Tget_size(type), '\0');
  check(H5Aread(attribute, type, text.data()), std::string("attribute '") + name + "' not read");
  // Cuts at the first zero byte. The single zero byte stored for an empty text gives back an empty
  // string; a text without one, such as the three bytes of "dmc", has find return npos and is kept
  // whole.
  return text.substr(0, text.find('\0'));
}

/// A dataset of `expected` extents (one per dimension).
template <class T>
std::vector<T> read_dataset(hid_t group, const char* name, const std::vector<hsize_t>& expected) {
  if (!has_link(group, name)) throw Fault{std::string("no dataset '") + name + "'"};
  const Handle dataset(H5Dopen2(group, name, H5P_DEFAULT), H5Dclose, std::string("no dataset '") + name + "'");
  const Handle space(H5Dget_space(dataset), H5Sclose, "no dataspace");
  // A failed query returns a negative number, which becomes zero dimensions and so differs from
  // the one or more extents the callers expect.
  std::vector<hsize_t> dims(static_cast<std::size_t>(std::max(0, H5Sget_simple_extent_ndims(space))));
  H5Sget_simple_extent_dims(space, dims.data(), nullptr);
  // Compared before the buffer is sized, so a dataset that disagrees with the expected extents is
  // refused without being loaded.
  if (dims != expected) throw Fault{std::string("dataset '") + name + "' of other extents than its attributes say"};
  // The product of the extents, 18 for {2, 3, 3}; a zero extent makes it 0 and the read is left
  // out.
  std::size_t size = 1;
  for (hsize_t d : dims) size *= static_cast<std::size_t>(d);
  std::vector<T> values(size);
  if (size > 0)
    check(H5Dread(dataset, memory_type<T>(), H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()),
          std::string("dataset '") + name + "' not read");
  return values;
}

/// The length of a one-dimensional dataset.
hsize_t list_length(hid_t group, const char* name) {
  if (!has_link(group, name)) throw Fault{std::string("no dataset '") + name + "'"};
  const Handle dataset(H5Dopen2(group, name, H5P_DEFAULT), H5Dclose, std::string("no dataset '") + name + "'");
  const Handle space(H5Dget_space(dataset), H5Sclose, "no dataspace");
  // The call below stores one extent per dimension, and length has room for one.
  if (H5Sget_simple_extent_ndims(space) != 1) throw Fault{std::string("dataset '") + name + "' not a list"};
  hsize_t length = 0;
  H5Sget_simple_extent_dims(space, &length, nullptr);
  return length;
}

/// A one-dimensional dataset of any length.
template <class T>
std::vector<T> read_list(hid_t group, const char* name) {
  // The length just found is passed as the expected one, so the comparison in read_dataset holds
  // and what remains is the read itself.
  return read_dataset<T>(group, name, {list_length(group, name)});
}

// The counterpart of write_fields. Every entry of the table must be in the file, so adding one
// makes files already written unreadable and calls for a new kVersion.
template <class S>
void read_fields(hid_t group, S& s, std::span<const Field<S>> fields) {
  for (const Field<S>& f : fields)
    std::visit(
        [&](auto member) {
          using T = MemberType<S, decltype(member)>;
          if constexpr (std::is_same_v<T, bool>) s.*member = read_attribute<std::int8_t>(group, f.name) != 0;
          else s.*member = read_attribute<T>(group, f.name);
        },
        f.member);
}

/// The columns of a table of as many rows as `rows` has.
template <class S>
void read_columns(hid_t group, std::vector<S>& rows, std::span<const Field<S>> columns) {
  for (const Field<S>& f : columns)
    std::visit(
        [&](auto member) {
          using T = MemberType<S, decltype(member)>;
          // Each column is held to the number of rows, so a shortened one is refused before its
          // entries are used.
          const auto column = read_dataset<Kept<T>>(group, f.name, {rows.size()});
          for (std::size_t k = 0; k < rows.size(); ++k) {
            // Members the table does not list keep their values; read_streams fills the counters
            // by itself for that reason.
            if constexpr (std::is_same_v<T, bool>) rows[k].*member = column[k] != 0;
            else rows[k].*member = column[k];
          }
        },
        f.member);
}

/// A table of S, as many rows as the first column's entries (every other column as many).
template <class S>
std::vector<S> read_columns(hid_t group, std::span<const Field<S>> columns) {
  // The first column decides the number of rows, so the table of columns must not be empty.
  std::vector<S> rows(static_cast<std::size_t>(list_length(group, columns.front().name)));
  read_columns(group, rows, columns);
  return rows;
}

std::vector<IterationSummary> read_iterations(hid_t group) {
  std::vector<IterationSummary> iterations = read_columns<IterationSummary>(group, kIterationColumns);
  // Held to the number of rows just read, since the loop below uses the same index for both.
  const auto by_variance = read_dataset<std::int8_t>(group, "by_variance", {iterations.size()});
  for (std::size_t k = 0; k < iterations.size(); ++k) iterations[k].method = by_variance[k] != 0 ? "variance" : "energy";
  return iterations;
}

/// The optimisation at an iteration's start; with `done`, the finished one's coefficients
/// and kept coefficients' summary into it.
OptimisationCheckpoint read_optimisation(hid_t file, RunOptimisation* done) {
  if (!has_link(file, "optimisation")) throw Fault{"no group 'optimisation'"};
  const Handle group(H5Gopen2(file, "optimisation", H5P_DEFAULT), H5Gclose, "no group 'optimisation'");
  OptimisationCheckpoint o;
  read_fields<OptimisationState>(group, o.state, kOptimisationFields);
  o.seconds = read_attribute<double>(group, "seconds");
  o.state.parameters = read_list<double>(group, "parameters");
  o.state.kept = read_list<double>(group, "kept");
  // A file in the optimising phase has no coefficients, and asking for them would throw; its
  // caller passes nullptr.
  if (done != nullptr) {
    done->coefficients = read_list<double>(group, "coefficients");
    read_fields<OptimisationSummary>(group, done->summary, kKeptFields);
  }
  if (!has_link(group, "reported")) throw Fault{"no group 'optimisation/reported'"};
  const Handle reported(H5Gopen2(group, "reported", H5P_DEFAULT), H5Gclose, "no group 'optimisation/reported'");
  o.iterations = read_iterations(reported);
  return o;
}

/// `walkers` random streams.
std::vector<RandomStreamState> read_streams(hid_t group, hsize_t walkers) {
  const auto counters = read_dataset<std::uint64_t>(group, "stream_counter", {walkers, 4});
  std::vector<RandomStreamState> streams(static_cast<std::size_t>(walkers));
  read_columns<RandomStreamState>(group, streams, kStreamColumns);
  for (std::size_t w = 0; w < streams.size(); ++w) {
    RandomStreamState& r = streams[w];
    for (std::size_t k = 0; k < 4; ++k) r.counter[k] = counters[4 * w + k];
    // A block is drawn before its words are used: a stream with words left has drawn one.
    if (r.next < 0 || r.next > 4 || (r.next < 4 && r.counter[0] == 0))
      throw Fault{"a random stream out of range (walker " + std::to_string(w) + ")"};
  }
  return streams;
}

// Refuses NaN as well as both infinities; an empty list passes.
void check_finite(const std::vector<double>& values, const std::string& what) {
  for (const double x : values)
    if (!std::isfinite(x)) throw Fault{what + " that are not finite"};
}

SamplerState read_sampling(hid_t file, double& seconds) {
  if (!has_link(file, "sampling")) throw Fault{"no group 'sampling'"};
  const Handle group(H5Gopen2(file, "sampling", H5P_DEFAULT), H5Gclose, "no group 'sampling'");
  SamplerState s;
  read_fields<SamplerState>(group, s, kSamplingFields);
  seconds = read_attribute<double>(group, "seconds");
  // Must come before the casts below: hsize_t is unsigned, so a count of -1 would turn into an
  // enormous extent. Zero blocks done is allowed, with an empty list of energies.
  if (s.walkers < 1 || s.electrons < 1 || s.blocks_done < 0)
    throw Fault{"walkers, electrons or blocks_done out of range"};
  const auto walkers = static_cast<hsize_t>(s.walkers), electrons = static_cast<hsize_t>(s.electrons);
  s.positions = read_dataset<double>(group, "positions", {walkers, electrons, 3});
  s.streams = read_streams(group, walkers);
  s.block_energies = read_dataset<double>(group, "block_energies", {static_cast<hsize_t>(s.blocks_done)});
  check_finite(s.positions, "positions");
  return s;
}

VmcResult read_vmc_result(hid_t file, double& seconds) {
  if (!has_link(file, "vmc")) throw Fault{"no group 'vmc'"};
  const Handle group(H5Gopen2(file, "vmc", H5P_DEFAULT), H5Gclose, "no group 'vmc'");
  VmcResult v;
  read_fields<VmcResult>(group, v, kVmcResultFields);
  seconds = read_attribute<double>(group, "seconds");
  // Takes the list at whatever length it has, since the result carries no count of its blocks.
  v.block_energies = read_list<double>(group, "block_energies");
  return v;
}

DmcTimeStep read_time_step(hid_t parent, const std::string& name) {
  if (!has_link(parent, name.c_str())) throw Fault{"no group 'dmc/" + name + "'"};
  const Handle group(H5Gopen2(parent, name.c_str(), H5P_DEFAULT), H5Gclose, "no group 'dmc/" + name + "'");
  DmcTimeStep t;
  read_fields<DmcTimeStep>(group, t, kTimeStepFields);
  t.blocks = read_columns<DmcBlock>(group, kBlockColumns);
  return t;
}

DmcState read_dmc(hid_t file) {
  if (!has_link(file, "dmc")) throw Fault{"no group 'dmc'"};
  const Handle group(H5Gopen2(file, "dmc", H5P_DEFAULT), H5Gclose, "no group 'dmc'");
  DmcState s;
  read_fields<DmcState>(group, s, kDmcFields);
  read_fields<DmcBlock>(group, s.block, kBlockFields);
  const auto walkers = read_attribute<std::int32_t>(group, "walkers");
  const auto done = read_attribute<std::int32_t>(group, "time_steps_done");
  // The index of the step under way must equal the number of finished ones: step 2 needs exactly
  // done_0 and done_1. As in read_sampling, the counts are checked before they become unsigned
  // extents.
  if (walkers < 1 || s.electrons < 1 || s.step < 0 || s.generation < 1 || done != s.step)
    throw Fault{"walkers, electrons, step, generation or time_steps_done of the DMC out of range"};
  const auto w = static_cast<hsize_t>(walkers), electrons = static_cast<hsize_t>(s.electrons);
  s.numbers = read_dataset<std::uint64_t>(group, "numbers", {w});
  s.positions = read_dataset<double>(group, "positions", {w, electrons, 3});
  s.energies = read_dataset<double>(group, "energies", {w});
  s.streams = read_streams(group, w);
  // One entry more than the generation number: generation 5 needs 6 energies.
  s.generation_energies = read_dataset<double>(group, "generation_energies", {static_cast<hsize_t>(s.generation) + 1});
  s.trials = read_list<double>(group, "trials");
  s.run = read_time_step(group, "current");
  // Appending while k counts up puts the finished steps back in their written order.
  for (std::int32_t k = 0; k < done; ++k) s.done.push_back(read_time_step(group, "done_" + std::to_string(k)));
  check_finite(s.positions, "positions");
  check_finite(s.energies, "local energies");
  return s;
}

// Format and version are settled before anything else is asked for, because the names and groups
// looked up afterwards are those of this version.
Checkpoint read_file(hid_t file) {
  if (read_text_attribute(file, "format") != kFormat) throw Fault{"another format than '" + std::string(kFormat) + "'"};
  if (const auto version = read_attribute<std::int64_t>(file, "version"); version != kVersion)
    throw Fault{"version " + std::to_string(version) + " (this jastrow-qmc reads version " + std::to_string(kVersion) +
                " alone: a checkpoint of another version cannot be gone on from, start the run again)"};
  Checkpoint c;
  const std::string phase = read_text_attribute(file, "phase");
  c.inputs.run = read_text_attribute(file, "run_digest");
  c.inputs.orbitals = read_text_attribute(file, "orbitals_digest");
  c.inputs.coefficients = read_text_attribute(file, "coefficients_digest");
  if (phase == kOptimising) {
    c.optimising = read_optimisation(file, nullptr);
  } else if (phase == kSampling || phase == kDmc) {
    // The group's presence alone tells whether an optimisation came before; without it optimised
    // stays empty.
    if (has_link(file, "optimisation")) {
      RunOptimisation done;
      // The coefficients go straight into done, and of the returned checkpoint only the iterations
      // and the seconds are taken over. Its state is the default one the writer put in, and is
      // dropped.
      const OptimisationCheckpoint o = read_optimisation(file, &done);
      done.summary.iterations = o.iterations;
      done.summary.seconds = o.seconds;
      c.optimised = std::move(done);
    }
    if (phase == kSampling) {
      c.sampling = read_sampling(file, c.sampling_seconds);
    } else {
      c.sampled = read_vmc_result(file, c.sampling_seconds);
      c.dmc = read_dmc(file);
    }
  } else {
    throw Fault{"the phase '" + phase + "'"};
  }
  // Comes last because it is computed from c, which has to be filled first, including the
  // summary's iterations and seconds.
  if (read_text_attribute(file, "contents_digest") != content_digest(c))
    throw Fault{"contents whose digest is not the one written with them (a damaged file)"};
  return c;
}

}  // namespace

// before_rename, when given, is called once the temporary file is complete and flushed but the
// target is still the earlier one.
void write_checkpoint(const std::string& path, const Checkpoint& checkpoint,
                      const std::function<void()>& before_rename) {
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);  // the messages are this program's own
  // Built from the target's own path, so both names lie in the same folder and the rename does not
  // have to cross file systems.
  const std::string temporary = path + ".writing";
  try {
    write_file(temporary, checkpoint);
  } catch (const Fault& fault) {
    // The handles were closed while the exception unwound write_file, so the half-written file is
    // no longer open when it is removed.
    std::remove(temporary.c_str());
    throw input_error(path, 0, "a file that can be written", fault.found);
  }
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare name such as "run.h5" has an empty parent path, which open would reject; the current
  // directory is meant.
  const std::string folder = parent.empty() ? "." : parent.string();
  // The contents must reach the disk before the rename; otherwise a power loss could leave the
  // target's name on a file whose data were not yet written.
  if (!sync(temporary, O_RDONLY)) {
    // The text is taken before std::remove, which may set errno anew.
    const std::string problem = std::strerror(errno);
    std::remove(temporary.c_str());
    throw input_error(path, 0, "a file that can be written", "one that cannot be flushed to the disk (" + problem + ")");
  }
  if (before_rename) before_rename();
  // rename replaces the target in one step, so another process opening the path finds either the
  // earlier file or the complete new one.
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const std::string problem = std::strerror(errno);
    std::remove(temporary.c_str());
    throw input_error(path, 0, "a file that can be written", "one that cannot be replaced (" + problem + ")");
  }
  // The result is not looked at: at this point the new file already stands under its name.
  sync(folder, O_RDONLY | O_DIRECTORY);  // the rename itself on the disk
}

Checkpoint read_checkpoint(const std::string& path) {
  // Set here as well, since a run may read a checkpoint before it writes one.
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  const std::string expected = "a jastrow-vmc checkpoint";
  std::error_code error;
  // The error_code form does not throw; a path that does not exist gives false and is reported by
  // the access test that follows.
  if (std::filesystem::is_directory(path, error)) throw input_error(path, 0, expected, "a directory");
  if (::access(path.c_str(), R_OK) != 0)
    throw input_error(path, 0, expected, "no readable file (" + std::string(std::strerror(errno)) + ")");
  // Zero means not HDF5 and a negative value a failed test; both are refused here, so that a
  // failed open below can be put down to damage.
  if (H5Fis_hdf5(path.c_str()) <= 0) throw input_error(path, 0, expected + " (an HDF5 file)", "a file that is not HDF5");
  try {
    const Handle file(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose,
                      "an HDF5 file that cannot be opened (truncated or damaged)");
    return read_file(file);
  } catch (const Fault& fault) {
    // Faults from opening and from every helper arrive here, and the path is added once for all of
    // them.
    throw input_error(path, 0, expected, fault.found);
  }
}

}  // namespace qmc
