// jastrow-vmc: variational Monte Carlo of a molecule's Slater-Jastrow wave function, the
// orbitals from a Molden file and the Jastrow factor from the library, whose coefficients
// it optimises first when the run description has an [optimise] table. With checkpoints
// in the description, it writes its state as it goes and on SIGTERM or SIGINT, and goes on
// from one with --restart.
//
//   jastrow-vmc RUN.toml [--threads T] [--json FILE] [--restart CHECKPOINT]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include <jastrow/jastrow.hpp>

#include "qmc/checkpoint/checkpoints_built.hpp"
#include "qmc/checkpoint/run_checkpoints.hpp"
#include "qmc/checkpoint/stop_signal.hpp"
#include "qmc/optimiser/run_optimisation.hpp"
#include "qmc/run/run_description.hpp"
#include "qmc/run/run_jastrow.hpp"
#include "qmc/run/run_molecule.hpp"
#include "qmc/run/vmc_report.hpp"
#include "qmc/sampler/thread_count.hpp"
#include "qmc/sampler/vmc.hpp"
#include "qmc/wavefunction/jastrow_factor.hpp"

namespace {

// The program parses its arguments, reads the run description, molecule and Jastrow factor, and
// then any checkpoint to restart from, all before it opens the results file. Coefficient
// optimisation, if asked for, replaces the Jastrow factor that the sampling then uses, and the
// report of the sampling goes to standard output and, on request, to the JSON file. Failures leave
// main through fail or through the handlers at its end, which turn each kind of exception into an
// exit status.
constexpr const char* kProgram = "jastrow-vmc";
// In order: input that cannot be used, a wrong command line, any other failure of the run, and
// output that could not be written. Success is 0.
constexpr int kExitInput = 1, kExitUsage = 2, kExitFailure = 3, kExitOutput = 4;
/// A run stopped by a signal after its checkpoint exits with 128 + the signal's number,
/// the status a shell gives a process the signal ended (143 for SIGTERM, 130 for SIGINT).
constexpr int kExitSignalled = 128;
constexpr const char* kUsage =
    "usage: jastrow-vmc RUN.toml [--threads T] [--json FILE] [--restart CHECKPOINT]\n"
    "Variational Monte Carlo of the Slater-Jastrow wave function that RUN.toml describes: the\n"
    "orbitals of a Molden file times the Jastrow factor. Prints the energy with its error bar,\n"
    "the variance of the local energy, the acceptance, the samples and the time; progress\n"
    "goes to standard error. With an [optimise] table, the Jastrow coefficients are optimised\n"
    "first (a line per iteration, the best coefficients written after each) and the run\n"
    "samples the best.\n"
    "  --threads T  the threads the walkers are spread over (default: the cores this process\n"
    "               may use); the numbers do not depend on it\n"
    "  --json FILE  also write the results (and the iterations) to FILE as one JSON object\n"
    "  --restart CHECKPOINT  go on from a checkpoint of RUN.toml (sampling.checkpoint) to the\n"
    "               numbers of a run never stopped\n";

// Returns the status it was given, so that a caller can report and leave in one statement.
int fail(int status, const std::string& message) {
  // Flushing first keeps the results printed so far ahead of the message when both streams go to
  // the same place.
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return status;
}

// The pointers refer to argv's own strings, so nothing is owned or copied here; null means the
// argument was not given.
struct Arguments {
  const char* run = nullptr;
  const char* json = nullptr;
  const char* restart = nullptr;
  int threads = 0;  // 0: the cores this process may use
};

/// The arguments, or the usage error's message.
std::string parse(int argc, char** argv, Arguments& a) {
  // An option given twice keeps its last value, while a second argument that is not an option is
  // refused, since the run is already set.
  for (int k = 1; k < argc; ++k) {
    const std::string_view argument = argv[k];
    if (argument == "--threads" || argument == "--json" || argument == "--restart") {
      if (k + 1 == argc) return "option '" + std::string(argument) + "' needs a value (see --help)";
      // The next argument is taken as the value whatever it looks like, even if it begins with two
      // dashes.
      const char* value = argv[++k];
      if (argument == "--json") {
        a.json = value;
        continue;
      }
      if (argument == "--restart") {
        if (!qmc::kCheckpointsBuilt) return std::string("option '--restart' needs ") + qmc::kCheckpointsMissing;
        a.restart = value;
        continue;
      }
      char* end = nullptr;
      const long threads = std::strtol(value, &end, 10);
      // An empty value is refused by its first character and trailing text by end: "8x" parses as
      // 8 but leaves end at the x. A number too large for long comes back as the largest long,
      // which the upper bound refuses, so the cast below cannot overflow.
      if (*value == '\0' || *end != '\0' || threads < 1 || threads > 4096)
        return "option '--threads' needs a whole number from 1 to 4096, found '" + std::string(value) + "'";
      a.threads = static_cast<int>(threads);
    } else if (a.run == nullptr && !argument.starts_with("--")) {
      a.run = argv[k];
    } else {
      return "unexpected argument '" + std::string(argument) + "' (see --help)";
    }
  }
  if (a.run == nullptr) return "expected the run description RUN.toml (see --help)";
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  // Help and version are recognised only as the sole argument; beside others, parse reports them
  // as unexpected.
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::fputs(kUsage, stdout);
    // Output is buffered, so a failed write, to a full disk for instance, may show only at the
    // flush.
    return std::fflush(stdout) == 0 ? 0 : kExitOutput;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("%s %s\n", kProgram, jastrow::version().c_str());
    return std::fflush(stdout) == 0 ? 0 : kExitOutput;
  }
  Arguments arguments;
  if (const std::string problem = parse(argc, argv, arguments); !problem.empty()) return fail(kExitUsage, problem);
  // Declared outside the try block so that the handler for a stopped run can still reach it.
  std::FILE* json = nullptr;  // a run stopped by a signal removes the file it began
  try {
    const qmc::RunDescription run = qmc::read_run_description(arguments.run);
    const qmc::Molecule molecule = qmc::run_molecule(run);
    qmc::RunJastrow jastrow = qmc::run_jastrow(molecule, run);
    // A restart's checkpoint is read and checked before anything is written.
    std::optional<qmc::Checkpoint> restart;
    std::optional<qmc::RunCheckpoints> checkpoints;
    if (arguments.restart != nullptr || run.checkpoint) {
      // The digests serve both the check of the old checkpoint and the writing of new ones. The
      // move into checkpoints must stay after read_restart, which still needs them.
      qmc::InputDigests inputs = qmc::input_digests(arguments.run, run);
      if (arguments.restart != nullptr)
        restart = qmc::read_restart(arguments.restart, arguments.run, run, inputs,
                                    molecule.up->count() + molecule.down->count());
      if (run.checkpoint) checkpoints.emplace(arguments.run, run, std::move(inputs));
    }
    // Opening with "w" empties an existing file, so this comes after the input and checkpoint have
    // been accepted, yet before the long computation, so that an unusable path is found early.
    if (arguments.json != nullptr && (json = std::fopen(arguments.json, "w")) == nullptr)
      return fail(kExitInput, std::string(arguments.json) + ": expected a file the results can be written to, found one that cannot be opened");
    if (checkpoints) qmc::catch_stop_signals();
    qmc::SamplingSettings settings = run.sampling;
    settings.threads = arguments.threads > 0 ? arguments.threads : qmc::available_cores();
    std::optional<qmc::RunOptimisation> optimisation;
    if (run.optimise) {
      // A checkpoint that holds the finished optimisation skips it; only the coefficients' path is
      // taken from the present run description.
      if (restart && restart->optimised) {
        optimisation = restart->optimised;
        optimisation->summary.coefficients = run.optimise->write_coefficients;
      } else {
        // Null starts the optimisation from the beginning.
        const qmc::OptimisationCheckpoint* resume = restart ? &*restart->optimising : nullptr;
        optimisation = qmc::run_optimisation(molecule, run, arguments.run, settings.threads,
                                             [](const qmc::IterationSummary& iteration) {
                                               std::fputs(qmc::iteration_text(iteration).c_str(), stdout);
                                               std::fflush(stdout);
                                             },
                                             checkpoints ? checkpoints->optimisation(resume) : qmc::OptimisationWatch{});
      }
      jastrow = {qmc::jastrow_system(molecule, qmc::jastrow_description(molecule, run.jastrow),
                                     optimisation->coefficients),
                 "optimised coefficients, written to " + optimisation->summary.coefficients};
    }
    // Progress at the end of the warm-up and at every tenth of the blocks.
    const auto progress = [&](std::int32_t done, std::int32_t blocks, const std::vector<double>& energies, double step) {
      // With 25 blocks, block 3 is shown (30/25 = 1 against 20/25 = 0) and block 4 is not (1
      // against 1). Zero needs its own test, as 0/25 and -10/25 both give 0. The 10LL keeps the
      // product in 64 bits.
      if (done == 0 || done == blocks || (10LL * done) / blocks != (10LL * (done - 1)) / blocks)
        std::fprintf(stderr, "%s: %s", kProgram, qmc::progress_text(done, blocks, energies, step).c_str());
    };
    // Started after the optimisation, so the reported time covers the sampling alone.
    const auto start = std::chrono::steady_clock::now();
    // A resumed sampling adds the time already spent: 120 s before the stop and 30 s since give
    // 150 s.
    const double seconds_before = restart && restart->sampling ? restart->sampling_seconds : 0.0;
    const auto seconds = [&] {
      return seconds_before + std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    qmc::VmcControl control;
    // The control points into restart, which must therefore outlive run_vmc.
    if (restart && restart->sampling) control.resume = &*restart->sampling;
    if (checkpoints) control.block_end = checkpoints->sampling(optimisation ? &*optimisation : nullptr, seconds);
    qmc::VmcReport report;
    try {
      report.result =
          qmc::run_vmc(molecule, jastrow.system ? &*jastrow.system : nullptr, settings, progress, {}, control);
    } catch (const jastrow::InputError& error) {
      // Orbitals that no start can sample: the Molden file's fault.
      throw jastrow::InputError(run.orbitals + ": " + error.what());
    }
    report.seconds = seconds();
    // The report keeps pointers to molecule, run and the optimisation's summary, so these must
    // live until both texts are made.
    report.molecule = &molecule;
    report.run = &run;
    report.orbitals = run.orbitals;
    report.jastrow = jastrow.text;
    report.threads = settings.threads;
    if (optimisation) report.optimisation = &optimisation->summary;
    std::fputs(qmc::summary_text(report).c_str(), stdout);
    if (std::fflush(stdout) != 0) return fail(kExitOutput, "standard output could not be written");
    if (json != nullptr) {
      const std::string text = qmc::json_text(report);
      const bool written = std::fputs(text.c_str(), json) >= 0;
      // fclose stands first so that the file is closed even when fputs failed; it also writes out
      // what is still buffered, so its own result counts too.
      if (std::fclose(json) != 0 || !written) return fail(kExitOutput, std::string(arguments.json) + " could not be written");
    }
    return 0;
  } catch (const qmc::RunStopped& stop) {
    // The results are written only after the sampling ends, so a run stopped before then would
    // leave an empty file behind.
    if (json != nullptr) {
      std::fclose(json);
      std::remove(arguments.json);
    }
    fail(kExitSignalled + stop.signal, std::string("stopped by ") + qmc::stop_signal_name(stop.signal) + " " +
                                           stop.where + "; the checkpoint to go on from: " + stop.checkpoint);
    std::fprintf(stderr, "%s: go on with: %s %s --restart %s\n", kProgram, kProgram, arguments.run,
                 stop.checkpoint.c_str());
    return kExitSignalled + stop.signal;
  } catch (const jastrow::InputError& error) {
    return fail(kExitInput, error.what());
  } catch (const std::bad_alloc&) {
    // This handler must precede the one for std::exception, which is a base of std::bad_alloc and
    // would otherwise take it first.
    return fail(kExitFailure, "storage for the run could not be obtained");
  } catch (const std::exception& error) {
    return fail(kExitFailure, error.what());
  }
}
