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

#include "qmc/run/input_error.hpp"

namespace qmc {
namespace {

constexpr const char* kFormat = "jastrow-vmc checkpoint";
constexpr std::int64_t kVersion = 2;
constexpr const char* kOptimising = "optimising";
constexpr const char* kSampling = "sampling";

/// What went wrong inside the file, said as a message's "found" part.
struct Fault {
  std::string found;
};

/// An HDF5 identifier closed by its own function when it goes out of scope.
class Handle {
 public:
  Handle(hid_t id, herr_t (*close)(hid_t), const std::string& what) : id_(id), close_(close) {
    if (id_ < 0) throw Fault{what};
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { close_(id_); }
  operator hid_t() const { return id_; }

 private:
  hid_t id_;
  herr_t (*close_)(hid_t);
};

void check(herr_t status, const std::string& what) {
  if (status < 0) throw Fault{what};
}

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
  if constexpr (std::is_same_v<T, double>) return H5T_IEEE_F64LE;
  else if constexpr (std::is_same_v<T, std::int64_t>) return H5T_STD_I64LE;
  else if constexpr (std::is_same_v<T, std::uint64_t>) return H5T_STD_U64LE;
  else if constexpr (std::is_same_v<T, std::int32_t>) return H5T_STD_I32LE;
  else return H5T_STD_I8LE;
}

// ---- writing

template <class T>
void write_attribute(hid_t object, const char* name, T value) {
  const Handle space(H5Screate(H5S_SCALAR), H5Sclose, "no dataspace");
  const Handle attribute(H5Acreate2(object, name, file_type<T>(), space, H5P_DEFAULT, H5P_DEFAULT), H5Aclose,
                         std::string("no attribute ") + name);
  check(H5Awrite(attribute, memory_type<T>(), &value), std::string("attribute ") + name + " not written");
}

void write_text_attribute(hid_t object, const char* name, const std::string& text) {
  const Handle type(H5Tcopy(H5T_C_S1), H5Tclose, "no string type");
  check(H5Tset_size(type, std::max<std::size_t>(1, text.size())), "no string type");
  const Handle space(H5Screate(H5S_SCALAR), H5Sclose, "no dataspace");
  const Handle attribute(H5Acreate2(object, name, type, space, H5P_DEFAULT, H5P_DEFAULT), H5Aclose,
                         std::string("no attribute ") + name);
  std::string padded = text.empty() ? std::string(1, '\0') : text;
  check(H5Awrite(attribute, type, padded.data()), std::string("attribute ") + name + " not written");
}

template <class T>
void write_dataset(hid_t group, const char* name, std::span<const T> values, std::vector<hsize_t> dims = {}) {
  if (dims.empty()) dims = {values.size()};
  const Handle space(H5Screate_simple(static_cast<int>(dims.size()), dims.data(), nullptr), H5Sclose, "no dataspace");
  const Handle dataset(H5Dcreate2(group, name, file_type<T>(), space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
                       H5Dclose, std::string("no dataset ") + name);
  if (!values.empty())
    check(H5Dwrite(dataset, memory_type<T>(), H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()),
          std::string("dataset ") + name + " not written");
}

template <class T>
void write_dataset(hid_t group, const char* name, const std::vector<T>& values) {
  write_dataset(group, name, std::span<const T>(values));
}

void write_iterations(hid_t group, const std::vector<IterationSummary>& iterations) {
  std::vector<std::uint64_t> number, of, samples;
  std::vector<std::int8_t> variance, moved, converged;
  std::vector<double> energy, error, var, step, shift;
  for (const IterationSummary& i : iterations) {
    number.push_back(i.iteration);
    of.push_back(i.iterations);
    variance.push_back(i.method == "variance" ? 1 : 0);
    energy.push_back(i.energy);
    error.push_back(i.energy_error);
    converged.push_back(i.error_converged ? 1 : 0);
    var.push_back(i.variance);
    samples.push_back(i.samples);
    moved.push_back(i.moved ? 1 : 0);
    step.push_back(i.step_size);
    shift.push_back(i.shift);
  }
  write_dataset(group, "iteration", number);
  write_dataset(group, "iterations", of);
  write_dataset(group, "by_variance", variance);
  write_dataset(group, "energy", energy);
  write_dataset(group, "energy_error", error);
  write_dataset(group, "error_converged", converged);
  write_dataset(group, "variance", var);
  write_dataset(group, "samples", samples);
  write_dataset(group, "moved", moved);
  write_dataset(group, "step_size", step);
  write_dataset(group, "shift", shift);
}

/// An optimisation at an iteration's start, or (`done`, with its coefficients) finished.
void write_optimisation(hid_t file, const OptimisationCheckpoint& o, const RunOptimisation* done) {
  const Handle group(H5Gcreate2(file, "optimisation", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose,
                     "no group optimisation");
  write_attribute<std::uint64_t>(group, "iteration", o.state.iteration);
  write_attribute<std::int8_t>(group, "have_kept", o.state.have_kept ? 1 : 0);
  write_attribute(group, "seconds", o.seconds);
  write_dataset(group, "parameters", o.state.parameters);
  write_dataset(group, "kept", o.state.kept);
  if (done != nullptr) {
    const OptimisationSummary& summary = done->summary;
    write_dataset(group, "coefficients", done->coefficients);
    write_attribute<std::uint64_t>(group, "first_kept", summary.first_kept);
    write_attribute<std::uint64_t>(group, "last_kept", summary.last_kept);
    write_attribute<std::uint64_t>(group, "kept_samples", summary.kept_samples);
    write_attribute(group, "kept_energy", summary.kept_energy);
    write_attribute(group, "kept_energy_error", summary.kept_energy_error);
    write_attribute<std::int8_t>(group, "kept_error_converged", summary.kept_error_converged ? 1 : 0);
  }
  const Handle reported(H5Gcreate2(group, "reported", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose,
                        "no group optimisation/reported");
  write_iterations(reported, o.iterations);
}

void write_sampling(hid_t file, const SamplerState& s, double seconds) {
  const Handle group(H5Gcreate2(file, "sampling", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose,
                     "no group sampling");
  write_attribute<std::int32_t>(group, "blocks_done", s.blocks_done);
  write_attribute(group, "step", s.step);
  write_attribute<std::int32_t>(group, "walkers", s.walkers);
  write_attribute<std::int32_t>(group, "electrons", s.electrons);
  write_attribute(group, "energy_total", s.energy_total);
  write_attribute(group, "square_total", s.square_total);
  write_attribute<std::int64_t>(group, "samples", s.samples);
  write_attribute<std::int64_t>(group, "accepted", s.accepted);
  write_attribute<std::int64_t>(group, "proposed", s.proposed);
  write_attribute(group, "seconds", seconds);
  const auto walkers = static_cast<hsize_t>(s.walkers), electrons = static_cast<hsize_t>(s.electrons);
  write_dataset(group, "positions", std::span<const double>(s.positions), {walkers, electrons, 3});
  std::vector<std::uint64_t> counters;
  std::vector<std::int32_t> next;
  std::vector<std::int8_t> has_spare;
  std::vector<double> spare;
  for (const RandomStreamState& r : s.streams) {
    counters.insert(counters.end(), r.counter.begin(), r.counter.end());
    next.push_back(r.next);
    has_spare.push_back(r.has_spare ? 1 : 0);
    spare.push_back(r.spare);
  }
  write_dataset(group, "stream_counter", std::span<const std::uint64_t>(counters), {walkers, 4});
  write_dataset(group, "stream_next", next);
  write_dataset(group, "stream_has_spare", has_spare);
  write_dataset(group, "stream_spare", spare);
  write_dataset(group, "block_energies", s.block_energies);
}

void write_file(const std::string& path, const Checkpoint& c) {
  const Handle access(H5Pcreate(H5P_FILE_ACCESS), H5Pclose, "no file access list");
  // The newest format: its metadata carry checksums, so a damaged file is refused.
  check(H5Pset_libver_bounds(access, H5F_LIBVER_LATEST, H5F_LIBVER_LATEST), "no file format");
  const Handle file(H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, access), H5Fclose,
                    std::string("a file that cannot be created (") + std::strerror(errno) + ")");
  write_text_attribute(file, "format", kFormat);
  write_attribute<std::int64_t>(file, "version", kVersion);
  write_text_attribute(file, "phase", c.sampling ? kSampling : kOptimising);
  write_text_attribute(file, "run_digest", c.inputs.run);
  write_text_attribute(file, "orbitals_digest", c.inputs.orbitals);
  write_text_attribute(file, "coefficients_digest", c.inputs.coefficients);
  write_text_attribute(file, "contents_digest", content_digest(c));
  if (c.optimising) write_optimisation(file, *c.optimising, nullptr);
  if (c.optimised)
    write_optimisation(file, {{}, c.optimised->summary.iterations, c.optimised->summary.seconds}, &*c.optimised);
  if (c.sampling) write_sampling(file, *c.sampling, c.sampling_seconds);
  check(H5Fflush(file, H5F_SCOPE_GLOBAL), "a file that cannot be flushed");
}

/// Flushes a file (or folder) to the disk.
bool sync(const std::string& path, int flags) {
  const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC);
  if (descriptor < 0) return false;
  const bool synced = ::fsync(descriptor) == 0;
  return ::close(descriptor) == 0 && synced;
}

// ---- reading

bool has_link(hid_t group, const char* name) { return H5Lexists(group, name, H5P_DEFAULT) > 0; }

template <class T>
T read_attribute(hid_t object, const char* name) {
  if (H5Aexists(object, name) <= 0) throw Fault{std::string("no attribute '") + name + "'"};
  const Handle attribute(H5Aopen(object, name, H5P_DEFAULT), H5Aclose, std::string("no attribute '") + name + "'");
  const Handle space(H5Aget_space(attribute), H5Sclose, "no dataspace");
  if (H5Sget_simple_extent_type(space) != H5S_SCALAR) throw Fault{std::string("attribute '") + name + "' not a scalar"};
  T value{};
  check(H5Aread(attribute, memory_type<T>(), &value), std::string("attribute '") + name + "' not of its type");
  return value;
}

std::string read_text_attribute(hid_t object, const char* name) {
  if (H5Aexists(object, name) <= 0) throw Fault{std::string("no attribute '") + name + "'"};
  const Handle attribute(H5Aopen(object, name, H5P_DEFAULT), H5Aclose, std::string("no attribute '") + name + "'");
  const Handle type(H5Aget_type(attribute), H5Tclose, "no type");
  if (H5Tget_class(type) != H5T_STRING || H5Tis_variable_str(type) != 0)
    throw Fault{std::string("attribute '") + name + "' not a text"};
  std::string text(H5Tget_size(type), '\0');
  check(H5Aread(attribute, type, text.data()), std::string("attribute '") + name + "' not read");
  return text.substr(0, text.find('\0'));
}

/// A dataset of `expected` extents (one per dimension).
template <class T>
std::vector<T> read_dataset(hid_t group, const char* name, const std::vector<hsize_t>& expected) {
  if (!has_link(group, name)) throw Fault{std::string("no dataset '") + name + "'"};
  const Handle dataset(H5Dopen2(group, name, H5P_DEFAULT), H5Dclose, std::string("no dataset '") + name + "'");
  const Handle space(H5Dget_space(dataset), H5Sclose, "no dataspace");
  std::vector<hsize_t> dims(static_cast<std::size_t>(std::max(0, H5Sget_simple_extent_ndims(space))));
  H5Sget_simple_extent_dims(space, dims.data(), nullptr);
  if (dims != expected) throw Fault{std::string("dataset '") + name + "' of other extents than its attributes say"};
  std::size_t size = 1;
  for (hsize_t d : dims) size *= static_cast<std::size_t>(d);
  std::vector<T> values(size);
  if (size > 0)
    check(H5Dread(dataset, memory_type<T>(), H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()),
          std::string("dataset '") + name + "' not read");
  return values;
}

/// A one-dimensional dataset of any length.
template <class T>
std::vector<T> read_list(hid_t group, const char* name) {
  if (!has_link(group, name)) throw Fault{std::string("no dataset '") + name + "'"};
  const Handle dataset(H5Dopen2(group, name, H5P_DEFAULT), H5Dclose, std::string("no dataset '") + name + "'");
  const Handle space(H5Dget_space(dataset), H5Sclose, "no dataspace");
  if (H5Sget_simple_extent_ndims(space) != 1) throw Fault{std::string("dataset '") + name + "' not a list"};
  hsize_t length = 0;
  H5Sget_simple_extent_dims(space, &length, nullptr);
  return read_dataset<T>(group, name, {length});
}

std::vector<IterationSummary> read_iterations(hid_t group) {
  const auto number = read_list<std::uint64_t>(group, "iteration");
  const std::vector<hsize_t> n{number.size()};
  const auto of = read_dataset<std::uint64_t>(group, "iterations", n);
  const auto variance = read_dataset<std::int8_t>(group, "by_variance", n);
  const auto energy = read_dataset<double>(group, "energy", n);
  const auto error = read_dataset<double>(group, "energy_error", n);
  const auto converged = read_dataset<std::int8_t>(group, "error_converged", n);
  const auto var = read_dataset<double>(group, "variance", n);
  const auto samples = read_dataset<std::uint64_t>(group, "samples", n);
  const auto moved = read_dataset<std::int8_t>(group, "moved", n);
  const auto step = read_dataset<double>(group, "step_size", n);
  const auto shift = read_dataset<double>(group, "shift", n);
  std::vector<IterationSummary> iterations(number.size());
  for (std::size_t k = 0; k < number.size(); ++k) {
    IterationSummary& i = iterations[k];
    i.iteration = number[k];
    i.iterations = of[k];
    i.method = variance[k] != 0 ? "variance" : "energy";
    i.energy = energy[k];
    i.energy_error = error[k];
    i.error_converged = converged[k] != 0;
    i.variance = var[k];
    i.samples = samples[k];
    i.moved = moved[k] != 0;
    i.step_size = step[k];
    i.shift = shift[k];
  }
  return iterations;
}

/// The optimisation at an iteration's start; with `done`, the finished one's coefficients
/// and kept coefficients' summary into it.
OptimisationCheckpoint read_optimisation(hid_t file, RunOptimisation* done) {
  if (!has_link(file, "optimisation")) throw Fault{"no group 'optimisation'"};
  const Handle group(H5Gopen2(file, "optimisation", H5P_DEFAULT), H5Gclose, "no group 'optimisation'");
  OptimisationCheckpoint o;
  o.state.iteration = read_attribute<std::uint64_t>(group, "iteration");
  o.state.have_kept = read_attribute<std::int8_t>(group, "have_kept") != 0;
  o.seconds = read_attribute<double>(group, "seconds");
  o.state.parameters = read_list<double>(group, "parameters");
  o.state.kept = read_list<double>(group, "kept");
  if (done != nullptr) {
    OptimisationSummary& summary = done->summary;
    done->coefficients = read_list<double>(group, "coefficients");
    summary.first_kept = read_attribute<std::uint64_t>(group, "first_kept");
    summary.last_kept = read_attribute<std::uint64_t>(group, "last_kept");
    summary.kept_samples = read_attribute<std::uint64_t>(group, "kept_samples");
    summary.kept_energy = read_attribute<double>(group, "kept_energy");
    summary.kept_energy_error = read_attribute<double>(group, "kept_energy_error");
    summary.kept_error_converged = read_attribute<std::int8_t>(group, "kept_error_converged") != 0;
  }
  if (!has_link(group, "reported")) throw Fault{"no group 'optimisation/reported'"};
  const Handle reported(H5Gopen2(group, "reported", H5P_DEFAULT), H5Gclose, "no group 'optimisation/reported'");
  o.iterations = read_iterations(reported);
  return o;
}

SamplerState read_sampling(hid_t file, double& seconds) {
  if (!has_link(file, "sampling")) throw Fault{"no group 'sampling'"};
  const Handle group(H5Gopen2(file, "sampling", H5P_DEFAULT), H5Gclose, "no group 'sampling'");
  SamplerState s;
  s.blocks_done = read_attribute<std::int32_t>(group, "blocks_done");
  s.step = read_attribute<double>(group, "step");
  s.walkers = read_attribute<std::int32_t>(group, "walkers");
  s.electrons = read_attribute<std::int32_t>(group, "electrons");
  s.energy_total = read_attribute<double>(group, "energy_total");
  s.square_total = read_attribute<double>(group, "square_total");
  s.samples = read_attribute<std::int64_t>(group, "samples");
  s.accepted = read_attribute<std::int64_t>(group, "accepted");
  s.proposed = read_attribute<std::int64_t>(group, "proposed");
  seconds = read_attribute<double>(group, "seconds");
  if (s.walkers < 1 || s.electrons < 1 || s.blocks_done < 0)
    throw Fault{"walkers, electrons or blocks_done out of range"};
  const auto walkers = static_cast<hsize_t>(s.walkers), electrons = static_cast<hsize_t>(s.electrons);
  s.positions = read_dataset<double>(group, "positions", {walkers, electrons, 3});
  const auto counters = read_dataset<std::uint64_t>(group, "stream_counter", {walkers, 4});
  const auto next = read_dataset<std::int32_t>(group, "stream_next", {walkers});
  const auto has_spare = read_dataset<std::int8_t>(group, "stream_has_spare", {walkers});
  const auto spare = read_dataset<double>(group, "stream_spare", {walkers});
  s.block_energies = read_dataset<double>(group, "block_energies", {static_cast<hsize_t>(s.blocks_done)});
  for (std::size_t w = 0; w < walkers; ++w) {
    RandomStreamState r;
    for (std::size_t k = 0; k < 4; ++k) r.counter[k] = counters[4 * w + k];
    r.next = next[w];
    r.has_spare = has_spare[w] != 0;
    r.spare = spare[w];
    // A block is drawn before its words are used: a stream with words left has drawn one.
    if (r.next < 0 || r.next > 4 || (r.next < 4 && r.counter[0] == 0))
      throw Fault{"a random stream out of range (walker " + std::to_string(w) + ")"};
    s.streams.push_back(r);
  }
  for (const double x : s.positions)
    if (!std::isfinite(x)) throw Fault{"positions that are not finite"};
  return s;
}

Checkpoint read_file(hid_t file) {
  if (read_text_attribute(file, "format") != kFormat) throw Fault{"another format than '" + std::string(kFormat) + "'"};
  if (const auto version = read_attribute<std::int64_t>(file, "version"); version != kVersion)
    throw Fault{"version " + std::to_string(version) + " (this jastrow-vmc reads version " + std::to_string(kVersion) +
                ")"};
  Checkpoint c;
  const std::string phase = read_text_attribute(file, "phase");
  c.inputs.run = read_text_attribute(file, "run_digest");
  c.inputs.orbitals = read_text_attribute(file, "orbitals_digest");
  c.inputs.coefficients = read_text_attribute(file, "coefficients_digest");
  if (phase == kOptimising) {
    c.optimising = read_optimisation(file, nullptr);
  } else if (phase == kSampling) {
    if (has_link(file, "optimisation")) {
      RunOptimisation done;
      const OptimisationCheckpoint o = read_optimisation(file, &done);
      done.summary.iterations = o.iterations;
      done.summary.seconds = o.seconds;
      c.optimised = std::move(done);
    }
    c.sampling = read_sampling(file, c.sampling_seconds);
  } else {
    throw Fault{"the phase '" + phase + "'"};
  }
  if (read_text_attribute(file, "contents_digest") != content_digest(c))
    throw Fault{"contents whose digest is not the one written with them (a damaged file)"};
  return c;
}

}  // namespace

void write_checkpoint(const std::string& path, const Checkpoint& checkpoint,
                      const std::function<void()>& before_rename) {
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);  // the messages are this program's own
  const std::string temporary = path + ".writing";
  try {
    write_file(temporary, checkpoint);
  } catch (const Fault& fault) {
    std::remove(temporary.c_str());
    throw input_error(path, 0, "a file that can be written", fault.found);
  }
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  const std::string folder = parent.empty() ? "." : parent.string();
  if (!sync(temporary, O_RDONLY)) {
    const std::string problem = std::strerror(errno);
    std::remove(temporary.c_str());
    throw input_error(path, 0, "a file that can be written", "one that cannot be flushed to the disk (" + problem + ")");
  }
  if (before_rename) before_rename();
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const std::string problem = std::strerror(errno);
    std::remove(temporary.c_str());
    throw input_error(path, 0, "a file that can be written", "one that cannot be replaced (" + problem + ")");
  }
  sync(folder, O_RDONLY | O_DIRECTORY);  // the rename itself on the disk
}

Checkpoint read_checkpoint(const std::string& path) {
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  const std::string expected = "a jastrow-vmc checkpoint";
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) throw input_error(path, 0, expected, "a directory");
  if (::access(path.c_str(), R_OK) != 0)
    throw input_error(path, 0, expected, "no readable file (" + std::string(std::strerror(errno)) + ")");
  if (H5Fis_hdf5(path.c_str()) <= 0) throw input_error(path, 0, expected + " (an HDF5 file)", "a file that is not HDF5");
  try {
    const Handle file(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose,
                      "an HDF5 file that cannot be opened (truncated or damaged)");
    return read_file(file);
  } catch (const Fault& fault) {
    throw input_error(path, 0, expected, fault.found);
  }
}

}  // namespace qmc
