/*
 * Turns the TOML text of a run description into a RunDescription, or throws. read_run_description
 * loads the bytes and hands them to parse_run_description, which parses the document and sends
 * each top-level key to the reader of its value or table. The readers write accepted values
 * straight into the result and leave what stood there when a value is refused. Their complaints
 * gather in one shared Reading, and once the whole document has been walked the earliest in the
 * file is thrown, so a partly filled result does not reach the caller.
 */
#include "qmc/run/run_description.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "external/toml.hpp"
#include "qmc/checkpoint/checkpoints_built.hpp"
#include "qmc/run/input_error.hpp"
#include "qmc/run/toml_syntax.hpp"

namespace qmc {
namespace {

// The upper limit of the counts read here, so that they fit a 32-bit signed integer.
constexpr std::int64_t kLargestCount = INT32_MAX;
constexpr std::size_t kShownLength = 40;

// The line is clamped before the cast, so a very large one cannot turn negative. A line of 0 stays
// 0, which input_error takes as no line to print.
int line_of(const toml::source_region& region) {
  return static_cast<int>(std::min<std::uint64_t>(region.begin.line, INT_MAX));
}

/// A text as a message quotes it: in single quotes, at most kShownLength bytes, bytes
/// that are not printable ASCII as \xNN.
std::string quote_of(std::string_view text) {
  std::string out = "'";
  // The limit counts bytes of the source, not of the output: each may grow to four characters. A
  // backslash is escaped too, so that a literal \x41 in the file cannot be mistaken for an escaped
  // byte. An é in UTF-8 comes out as \xC3\xA9.
  for (const char c : text.substr(0, kShownLength)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '\\') {
      out += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    }
  }
  out += "'";
  if (text.size() > kShownLength) out += "...";
  return out;
}

// Spells nan and the infinities as TOML does, and uses the classic locale so that the decimal
// point is a point whatever the program's locale. With 17 digits, 0.1 is shown as
// 0.10000000000000001.
std::string real_text(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.precision(17);
  out << value;
  return out.str();
}

/// What stands in the file where a value was expected.
std::string found_text(const toml::node& node) { return toml_found_text(node, quote_of, real_text); }

/// The reading of one description: its problems with their positions, the first of which
/// in the file is reported (toml++ gives a table's keys in their own order, not the file's).
class Reading {
 public:
  explicit Reading(std::string file_name) : file_name_(std::move(file_name)) {}

  // Records a problem and returns, so the reading goes on after it. The position is kept beside
  // the finished message because the message holds the line only as text, and no column.
  void problem(const toml::source_region& where, const std::string& expected, const std::string& found) {
    problems_.push_back({where.begin, input_error(file_name_, line_of(where), expected, found)});
  }

  void unknown_key(const toml::key& key, const toml::node& value, const std::string& expected) {
    // The position is the key's, not the value's, since the key is what is wrong.
    problem(key.source(), expected, (value.is_table() ? "the table " : "the key ") + quote_of(key.str()));
  }

  template <class Integer>
  void integer(const toml::node& node, const std::string& name, std::int64_t lowest, std::int64_t highest,
               Integer& out) {
    // A real such as 60.0 is not an integer node and is refused, even when its value is whole.
    const auto* value = node.as_integer();
    if (value != nullptr && value->get() >= lowest && value->get() <= highest) {
      // The cast loses nothing as long as the caller's `highest` fits Integer. On the failing path
      // below, `out` keeps its earlier value.
      out = static_cast<Integer>(value->get());
      return;
    }
    // The upper limit is named only when it is what the value broke. For sampling.walkers, 0 gives
    // "as an integer >= 1", while 3000000000 gives "from 1 to 2147483647".
    const std::string range = highest == std::numeric_limits<std::int64_t>::max() ||
                                      (highest == kLargestCount && (value == nullptr || value->get() <= highest))
                                  ? " >= " + std::to_string(lowest)
                                  : " from " + std::to_string(lowest) + " to " + std::to_string(highest);
    problem(node.source(), name + " as an integer" + range, found_text(node));
  }

  /// A real (an integer is taken as one) for which `valid` holds, said as `expected`.
  template <class Valid>
  void real(const toml::node& node, const std::string& expected, const Valid& valid, double& out) {
    std::optional<double> value;
    if (const auto* i = node.as_integer()) value = static_cast<double>(i->get());
    if (const auto* r = node.as_floating_point()) value = r->get();
    // TOML can write nan and inf as reals, so finiteness is tested before `valid`, which then sees
    // only finite values.
    if (value && std::isfinite(*value) && valid(*value)) {
      out = *value;
      return;
    }
    problem(node.source(), expected, found_text(node));
  }

  void path(const toml::node& node, const std::string& expected, const std::filesystem::path& folder,
            std::string& out) {
    const auto* value = node.as_string();
    if (value != nullptr && !value->get().empty()) {
      // An absolute path replaces the folder when joined; a relative one is taken from it.
      // Normalising works on the text alone: folder "runs" with "../h2o.molden" gives
      // "h2o.molden", and the file need not exist.
      out = (folder / value->get()).lexically_normal().string();
      return;
    }
    problem(node.source(), expected, value != nullptr ? "an empty string" : found_text(node));
  }

  void boolean(const toml::node& node, const std::string& expected, bool& out) {
    if (const auto* value = node.as_boolean()) {
      out = value->get();
      return;
    }
    problem(node.source(), expected, found_text(node));
  }

  void report_first_problem() const {
    if (problems_.empty()) return;
    // Compares by line, then by column for keys sharing a line, as in an inline table. At equal
    // positions the problem recorded first wins.
    throw std::min_element(problems_.begin(), problems_.end(), [](const Problem& a, const Problem& b) {
      return a.where.line != b.where.line ? a.where.line < b.where.line : a.where.column < b.where.column;
    })->error;
  }

  const std::string& file_name() const { return file_name_; }

 private:
  struct Problem {
    toml::source_position where;
    jastrow::InputError error;
  };
  std::string file_name_;
  std::vector<Problem> problems_;
};

void read_orders(Reading& reading, const toml::node& node, JastrowShape& shape) {
  const auto* orders = node.as_table();
  if (orders == nullptr) {
    reading.problem(node.source(), "jastrow.orders as a table of the expansion orders", found_text(node));
    return;
  }
  for (const auto& [key, value] : *orders) {
    // The two-body orders start at 1, but three_body may be 0.
    if (key == "electron_nucleus")
      reading.integer(value, "jastrow.orders.electron_nucleus", 1, kLargestCount, shape.electron_nucleus_order);
    else if (key == "electron_electron")
      reading.integer(value, "jastrow.orders.electron_electron", 1, kLargestCount, shape.electron_electron_order);
    else if (key == "three_body")
      reading.integer(value, "jastrow.orders.three_body", 0, kLargestCount, shape.three_body_order);
    else
      reading.unknown_key(key, value, "a key of [jastrow.orders] (electron_nucleus, electron_electron, three_body)");
  }
}

void read_jastrow(Reading& reading, const toml::node& node, const std::filesystem::path& folder,
                  RunDescription& run) {
  const auto* table = node.as_table();
  if (table == nullptr) {
    reading.problem(node.source(), "jastrow as a table", found_text(node));
    return;
  }
  for (const auto& [key, value] : *table) {
    if (key == "enabled") {
      reading.boolean(value, "jastrow.enabled as a boolean", run.jastrow_enabled);
    } else if (key == "coefficients") {
      // The path is read into a local string so that a refused value leaves the optional unset
      // instead of holding an empty path.
      std::string path;
      reading.path(value, "jastrow.coefficients as the path of a coefficient file", folder, path);
      if (!path.empty()) run.coefficients = path;
    } else if (key == "kappa") {
      reading.real(value, "jastrow.kappa as a finite number > 0", [](double k) { return k > 0; }, run.jastrow.kappa);
    } else if (key == "orders") {
      read_orders(reading, value, run.jastrow);
    } else {
      reading.unknown_key(key, value, "a key of [jastrow] (enabled, coefficients, kappa, orders)");
    }
  }
}

/// The checkpoint file of a description that names none: its name with .checkpoint.h5 in
/// place of .toml (or after a name without it), beside it.
std::string default_checkpoint_path(const std::string& file_name) {
  const std::filesystem::path file(file_name);
  // Only the extension .toml is dropped: "runs/h2o.toml" gives "runs/h2o.checkpoint.h5", while
  // "runs/h2o.v2" gives "runs/h2o.v2.checkpoint.h5".
  const std::string name = file.extension() == ".toml" ? file.stem().string() : file.filename().string();
  return (file.parent_path() / (name + ".checkpoint.h5")).lexically_normal().string();
}

void read_checkpoint_key(Reading& reading, const toml::key& key, const toml::node& value,
                         const std::filesystem::path& folder, std::optional<CheckpointDescription>& c) {
  // A build without checkpoints refuses the key itself, whatever its value, and leaves `c` empty.
  if (!kCheckpointsBuilt) {
    reading.problem(key.source(), "sampling." + std::string(key.str()) + " only in " + kCheckpointsMissing,
                    "the key " + quote_of(key.str()));
    return;
  }
  // Either key alone turns checkpoints on. The default path is set before the value is read, so
  // checkpoint_every without checkpoint still has a file to write.
  if (!c) {
    c.emplace();
    c->path = default_checkpoint_path(reading.file_name());
    c->line = line_of(key.source());
  }
  c->line = std::min(c->line, line_of(key.source()));
  if (key == "checkpoint")
    reading.path(value, "sampling.checkpoint as the path of a checkpoint file", folder, c->path);
  else
    reading.integer(value, "sampling.checkpoint_every", 1, kLargestCount, c->every);
}

void read_sampling(Reading& reading, const toml::node& node, const std::filesystem::path& folder,
                   SamplingSettings& s, std::optional<CheckpointDescription>& checkpoint) {
  const auto* table = node.as_table();
  if (table == nullptr) {
    reading.problem(node.source(), "sampling as a table", found_text(node));
    return;
  }
  for (const auto& [key, value] : *table) {
    if (key == "walkers") {
      reading.integer(value, "sampling.walkers", 1, kLargestCount, s.walkers);
    } else if (key == "warmup") {
      reading.integer(value, "sampling.warmup", 0, kLargestCount, s.warmup);
    } else if (key == "blocks") {
      reading.integer(value, "sampling.blocks", 2, kLargestCount, s.blocks);
    } else if (key == "steps_per_block") {
      reading.integer(value, "sampling.steps_per_block", 1, kLargestCount, s.steps_per_block);
    } else if (key == "seed") {
      // The limit is the largest integer TOML can hold here, not kLargestCount, so a negative seed
      // is the only integer refused.
      reading.integer(value, "sampling.seed", 0, std::numeric_limits<std::int64_t>::max(), s.seed);
    } else if (key == "moves") {
      const auto* text = value.as_string();
      bool known = false;
      // The names are compared with move_kind_name, so their spelling is kept in one place. A new
      // MoveKind must be added to this list, and to the message below, before a description can
      // choose it.
      for (const MoveKind kind : {MoveKind::scaled, MoveKind::drift, MoveKind::gaussian}) {
        if (text != nullptr && text->get() == move_kind_name(kind)) {
          s.moves = kind;
          known = true;
        }
      }
      if (!known)
        reading.problem(value.source(), "sampling.moves as \"scaled\", \"drift\" or \"gaussian\"", found_text(value));
    } else if (key == "step") {
      reading.real(value, "sampling.step as a finite number > 0", [](double v) { return v > 0; }, s.step);
    } else if (key == "acceptance") {
      reading.real(value, "sampling.acceptance as a number between 0 and 1 (both excluded)",
                   [](double v) { return v > 0 && v < 1; }, s.acceptance);
    } else if (key == "checkpoint" || key == "checkpoint_every") {
      read_checkpoint_key(reading, key, value, folder, checkpoint);
    } else {
      reading.unknown_key(key, value,
                          "a key of [sampling] (walkers, warmup, blocks, steps_per_block, seed, moves, step, "
                          "acceptance, checkpoint, checkpoint_every)");
    }
  }
}

void read_optimise(Reading& reading, const toml::node& node, const std::filesystem::path& folder,
                   OptimiseDescription& o) {
  const auto* table = node.as_table();
  if (table == nullptr) {
    reading.problem(node.source(), "optimise as a table", found_text(node));
    return;
  }
  // The defaults that depend on the file's position and folder are set before the loop, so that a
  // key found there replaces them.
  o.line = line_of(node.source());
  o.write_coefficients = (folder / "jastrow_optimised.toml").lexically_normal().string();
  o.write_coefficients_line = o.line;
  for (const auto& [key, value] : *table) {
    if (key == "iterations") {
      reading.integer(value, "optimise.iterations", 1, kLargestCount, o.iterations);
    } else if (key == "samples") {
      reading.integer(value, "optimise.samples", 1, kLargestCount, o.samples);
    } else if (key == "write_coefficients") {
      reading.path(value, "optimise.write_coefficients as the path of a coefficient file", folder,
                   o.write_coefficients);
      // A later message about the path can then point at the line that gave it, not at the table.
      o.write_coefficients_line = line_of(value.source());
    } else if (key == "method") {
      const auto* text = value.as_string();
      const auto* steps = value.as_integer();
      // One key fills two fields: "variance" sets the flag, "energy" clears it, and an integer N
      // sets variance_steps and leaves the flag alone. Thus method = 3 means three variance steps
      // first, while 3.0 is refused.
      if (text != nullptr && (text->get() == "energy" || text->get() == "variance"))
        o.variance = text->get() == "variance";
      else if (steps != nullptr && steps->get() >= 0 && steps->get() <= kLargestCount)
        o.variance_steps = static_cast<std::size_t>(steps->get());
      else
        reading.problem(value.source(),
                        "optimise.method as \"energy\", \"variance\" or the number of variance steps first "
                        "(an integer >= 0)",
                        found_text(value));
    } else if (key == "shift") {
      reading.real(value, "optimise.shift as a finite number > 0", [](double v) { return v > 0; }, o.shift);
    } else {
      reading.unknown_key(key, value,
                          "a key of [optimise] (iterations, samples, write_coefficients, method, shift)");
    }
  }
}

// Besides the limits on single keys, the generations of one time step are checked after the loop,
// when all three counts are known. The sum is taken in 64 bits: two counts at their limit multiply
// to about 4.6e18, which still fits. A refused count enters it with the value it had before.
void read_dmc(Reading& reading, const toml::node& node, DmcSettings& d) {
  const auto* table = node.as_table();
  if (table == nullptr) {
    reading.problem(node.source(), "dmc as a table", found_text(node));
    return;
  }
  const auto positive = [](double v) { return v > 0; };
  for (const auto& [key, value] : *table) {
    if (key == "time_steps") {
      const auto* list = value.as_array();
      if (list == nullptr || list->empty()) {
        reading.problem(value.source(), "dmc.time_steps as a list of one or more time steps > 0",
                        list != nullptr ? "an empty list" : found_text(value));
        continue;
      }
      // The list is sized first so that each element has its own slot. The given steps replace the
      // default list rather than add to it, and each bad element is recorded at its own position.
      d.time_steps.assign(list->size(), 0.0);
      for (std::size_t k = 0; k < list->size(); ++k)
        reading.real((*list)[k], "each of dmc.time_steps as a finite number > 0", positive, d.time_steps[k]);
    } else if (key == "walkers") {
      reading.integer(value, "dmc.walkers", 1, kLargestCount, d.walkers);
    } else if (key == "warmup") {
      reading.integer(value, "dmc.warmup", 0, kLargestCount, d.warmup);
    } else if (key == "blocks") {
      reading.integer(value, "dmc.blocks", 2, kLargestCount, d.blocks);
    } else if (key == "steps_per_block") {
      reading.integer(value, "dmc.steps_per_block", 1, kLargestCount, d.steps_per_block);
    } else if (key == "drift_limit") {
      reading.real(value, "dmc.drift_limit as a number from 0 to 1 (0 excluded)",
                   [](double v) { return v > 0 && v <= 1; }, d.drift_limit);
    } else if (key == "energy_cutoff") {
      reading.real(value, "dmc.energy_cutoff as a finite number > 0", positive, d.energy_cutoff);
    } else if (key == "feedback_time") {
      reading.real(value, "dmc.feedback_time as a finite number > 0", positive, d.feedback_time);
    } else if (key == "correction_time") {
      reading.real(value, "dmc.correction_time as a finite number > 0", positive, d.correction_time);
    } else {
      reading.unknown_key(key, value,
                          "a key of [dmc] (time_steps, walkers, warmup, blocks, steps_per_block, drift_limit, "
                          "energy_cutoff, feedback_time, correction_time)");
    }
  }
  // The generations of a run are counted in 32 bits.
  if (static_cast<std::int64_t>(d.blocks) * d.steps_per_block + d.warmup > kLargestCount)
    reading.problem(node.source(), "dmc.warmup + dmc.blocks * dmc.steps_per_block at most " +
                                       std::to_string(kLargestCount) + " generations",
                    std::to_string(static_cast<std::int64_t>(d.blocks) * d.steps_per_block + d.warmup) + " generations");
}

}  // namespace

RunDescription parse_run_description(const std::string& text, const std::string& file_name) {
  toml::table document;
  try {
    document = toml::parse(text, file_name);
  } catch (const toml::parse_error& error) {
    // A syntax error ends the reading at once, as there is no document to walk. The line is raised
    // to at least 1 so that the message has one.
    throw toml_syntax_error(text, file_name, std::max(1, line_of(error.source())), std::string(error.description()));
  }
  // For a bare name such as "run.toml" the folder is empty, and paths then stay relative to the
  // working directory.
  const std::filesystem::path folder = std::filesystem::path(file_name).parent_path();
  Reading reading(file_name);
  RunDescription run;
  // The tables [optimise] and [dmc] are created as soon as their key is met, so an empty table
  // still asks for that stage, with its defaults.
  for (const auto& [key, value] : document) {
    if (key == "orbitals")
      reading.path(value, "orbitals as the path of a Molden file", folder, run.orbitals);
    else if (key == "cusp_correction")
      reading.boolean(value, "cusp_correction as a boolean", run.cusp_correction);
    else if (key == "jastrow")
      read_jastrow(reading, value, folder, run);
    else if (key == "sampling")
      read_sampling(reading, value, folder, run.sampling, run.checkpoint);
    else if (key == "optimise")
      read_optimise(reading, value, folder, run.optimise.emplace());
    else if (key == "dmc")
      read_dmc(reading, value, run.dmc.emplace());
    else
      reading.unknown_key(key, value,
                          "a key of the run description (orbitals, cusp_correction, [jastrow], [sampling], [optimise], "
                          "[dmc])");
  }
  // This waits for the end of the loop because [optimise] may be visited before or after
  // [jastrow]. The node exists here, since run.optimise is set only when the document has that
  // key.
  if (run.optimise && !run.jastrow_enabled)
    reading.problem(document["optimise"].node()->source(),
                    "Jastrow coefficients to optimise (jastrow.enabled = true with [optimise])",
                    "jastrow.enabled = false");
  // Must come before the return and before the test for orbitals: a missing key has no position to
  // compare, so it is reported only when nothing else is wrong.
  reading.report_first_problem();
  if (run.orbitals.empty() && !document.contains("orbitals"))
    throw input_error(file_name, 0, "the key orbitals (the Molden file of the run)", "no such key");
  return run;
}

RunDescription read_run_description(const std::string& path) {
  std::error_code error;
  // Some systems open a directory as a stream and fail only on reading, so it is ruled out first.
  // With the error code the test does not throw; a path that does not exist goes on to the open
  // below.
  if (std::filesystem::is_directory(path, error))
    throw input_error(path, 0, "a readable run description", "a directory");
  std::ifstream file(path, std::ios::binary);
  if (!file) throw input_error(path, 0, "a readable run description", "no such file (" + std::string(std::strerror(errno)) + ")");
  std::ostringstream text;
  // An empty file gives an empty text, which parses as an empty document and ends in the message
  // about the missing orbitals.
  text << file.rdbuf();
  return parse_run_description(text.str(), path);
}

}  // namespace qmc
