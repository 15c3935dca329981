#include "programs/lib/tavo_program.hpp"

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "entities/floating_point_mode.hpp"
#include "entities/records.hpp"
#include "entities/run_errors.hpp"
#include "entities/state.hpp"
#include "entities/touches.hpp"
#include "system/input_error.hpp"
#include "system/system_description.hpp"

// Everything goes out through C stdio: a run never sets up the C++ streams or their locale.

namespace tavo {
namespace {

/// Writes `text` to `file` as it is.
void put(std::FILE* file, std::string_view text) { std::fwrite(text.data(), 1, text.size(), file); }

/// Flushes standard output; false when the output could not be written.
bool flush_output() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

/// Flushes standard output, so that the message follows the records already written, then
/// writes "PROGRAM: message" to `messages` as one line.
int report(const ProgramInfo& program, std::FILE* messages, std::string_view message, int status) {
  std::fflush(stdout);
  std::string line(program.name);
  line += ": ";
  line += message;
  line += '\n';
  put(messages, line);
  return status;
}

}  // namespace

int tavo_program(const ProgramInfo& program, int argc, char** argv, const RunSettings& settings) {
  std::FILE* const messages = settings.messages != nullptr ? settings.messages : stderr;
  const char* description_file = nullptr;
  if (argc > 1) {
    const std::string_view argument = argv[1];
    if (argc == 2 && argument == "--help") {
      put(stdout, program.usage);
      return flush_output() ? 0 : kExitOutputFailure;
    }
    if (argc == 2 && argument == "--version") {
      put(stdout, std::string(program.name) + " " + JASTROW_VERSION + "\n");
      return flush_output() ? 0 : kExitOutputFailure;
    }
    if (argument == "--system" && argc == 2)
      return report(program, messages, "option '--system' needs the name of a system description (see --help)",
                    kExitUsage);
    if (argument == "--system" && argc == 3) {
      description_file = argv[2];
    } else {
      const std::string_view unexpected = argument == "--system" ? std::string_view(argv[3]) : argument;
      return report(program, messages,
                    "unexpected argument '" + std::string(unexpected) +
                        "': the program takes only --system FILE (see --help)",
                    kExitUsage);
    }
  }

  // A closed pipe on standard output must end as a reported write failure, not as a
  // silent death by signal.
  std::signal(SIGPIPE, SIG_IGN);
  FileRecordSink standard_output(stdout);
  RecordSink& records = settings.records != nullptr ? *settings.records : standard_output;
  Graph g;
  g.records = &records;
  g.storage_faults.fail_allocation_of = settings.fail_allocation_of;
  try {
    // The description is read, and checked against the memory available, before anything
    // is built; and before the switch to flush-to-zero mode, so that its numbers are read
    // (and quoted) as written.
    if (description_file != nullptr) configure_from_description(g, description_file);
    set_flush_to_zero_mode();
    program.body(g, records);
    tavo_finalize_4175714921(g);
  } catch (const InputError& error) {
    return report(program, messages, error.what(), kExitInputError);
  } catch (const StorageFailure& failure) {
    return report(program, messages, failure.what(), kExitStorageFailure);
  } catch (const std::exception& error) {
    return report(program, messages, std::string("internal error: ") + error.what(), kExitInternalError);
  }
  if (!flush_output()) return report(program, messages, "standard output could not be written", kExitOutputFailure);
  return 0;
}

}  // namespace tavo
