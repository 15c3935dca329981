#include "programs/lib/tavo_program.hpp"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "entities/floating_point_mode.hpp"
#include "entities/records.hpp"
#include "entities/run_errors.hpp"
#include "entities/touches.hpp"
#include "system/input_error.hpp"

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

int tavo_program(const ProgramInfo& program, int argc, char** argv) {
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
    std::cerr << program.name << ": unexpected argument '" << argument
              << "': the program takes no arguments (see --help)\n";
    return kExitUsage;
  }

  // A closed pipe on standard output must end as a reported write failure, not as a
  // silent death by signal.
  std::signal(SIGPIPE, SIG_IGN);
  set_flush_to_zero_mode();
  try {
    program.body();
    tavo_finalize_4175714921();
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
