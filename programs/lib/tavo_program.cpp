#include "programs/lib/tavo_program.hpp"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "entities/floating_point_mode.hpp"
#include "entities/records.hpp"
#include "entities/run_errors.hpp"
#include "entities/state.hpp"
#include "entities/touches.hpp"
#include "system/input_error.hpp"
#include "system/system_description.hpp"

namespace tavo {
namespace {

/// Flushes standard output; false when the output could not be written.
bool flush_output() {
  std::cout.flush();
  return static_cast<bool>(std::cout) && std::fflush(stdout) == 0 && !std::ferror(stdout);
}

int report(const ProgramInfo& program, std::string_view message, int status) {
  std::cout.flush();
  std::cerr << program.name << ": " << message << '\n';
  return status;
}

}  // namespace

int tavo_program(const ProgramInfo& program, int argc, char** argv, const RunSettings& settings) {
  const char* description_file = nullptr;
  if (argc > 1) {
    const std::string_view argument = argv[1];
    if (argc == 2 && argument == "--help") {
      std::cout << program.usage;
      return flush_output() ? 0 : kExitOutputFailure;
    }
    if (argc == 2 && argument == "--version") {
      std::cout << program.name << ' ' << JASTROW_VERSION << '\n';
      return flush_output() ? 0 : kExitOutputFailure;
    }
    if (argument == "--system" && argc == 2) {
      std::cerr << program.name << ": option '--system' needs the name of a system description (see --help)\n";
      return kExitUsage;
    }
    if (argument == "--system" && argc == 3) {
      description_file = argv[2];
    } else {
      const std::string_view unexpected = argument == "--system" ? std::string_view(argv[3]) : argument;
      std::cerr << program.name << ": unexpected argument '" << unexpected
                << "': the program takes only --system FILE (see --help)\n";
      return kExitUsage;
    }
  }

  // A closed pipe on standard output must end as a reported write failure, not as a
  // silent death by signal.
  std::signal(SIGPIPE, SIG_IGN);
  std::ostream& records = settings.records != nullptr ? *settings.records : std::cout;
  Graph g;
  g.records = &records;
  g.storage_faults.fail_allocation_of = settings.fail_allocation_of;
  try {
    // The description is read, and checked against the memory available, before anything
    // is built; and before the switch to flush-to-zero mode, so that its numbers are read
    // (and quoted) as written.
    if (description_file != nullptr) g.system = read_system_description(description_file);
    set_flush_to_zero_mode();
    program.body(g, records);
    tavo_finalize_4175714921(g);
  } catch (const InputError& error) {
    return report(program, error.what(), kExitInputError);
  } catch (const StorageFailure& failure) {
    return report(program, failure.what(), kExitStorageFailure);
  } catch (const std::exception& error) {
    return report(program, std::string("internal error: ") + error.what(), kExitInternalError);
  }
  if (!flush_output()) return report(program, "standard output could not be written", kExitOutputFailure);
  return 0;
}

}  // namespace tavo
