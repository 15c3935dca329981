// jastrow-qmc: quantum Monte Carlo of a molecule's Slater-Jastrow wave function, the
// orbitals from a Molden file and the Jastrow factor from the library: the optimisation of
// its coefficients when the run description has an [optimise] table, the variational Monte
// Carlo ([sampling]), then the diffusion Monte Carlo when it has a [dmc] table. Installed
// also as jastrow-vmc, its name before the DMC: started under that name it says that name
// in its messages, so that what ran before prints the same bytes. Started by an MPI
// launcher, it spreads the walkers over the launcher's processes (ranks), rank 0 writing
// everything the program writes. With checkpoints in the description, it writes its state
// as it goes and on SIGTERM, SIGINT or SIGUSR1 (the one to send mpirun), and goes on from
// one with --restart (on any number of ranks and threads).
//
//   jastrow-qmc RUN.toml [--threads T] [--json FILE] [--restart CHECKPOINT]
//   mpirun -n P jastrow-qmc RUN.toml [--threads T] [--json FILE] [--restart CHECKPOINT]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <jastrow/jastrow.hpp>

#include "qmc/checkpoint/checkpoints_built.hpp"
#include "qmc/checkpoint/run_checkpoints.hpp"
#include "qmc/checkpoint/stop_signal.hpp"
#include "qmc/optimiser/run_optimisation.hpp"
#include "qmc/parallel/shared_failure.hpp"
#include "qmc/parallel/world.hpp"
#include "qmc/run/dmc_report.hpp"
#include "qmc/run/run_description.hpp"
#include "qmc/run/run_jastrow.hpp"
#include "qmc/run/run_molecule.hpp"
#include "qmc/run/vmc_report.hpp"
#include "qmc/run/writable_file.hpp"
#include "qmc/sampler/dmc.hpp"
#include "qmc/sampler/thread_count.hpp"
#include "qmc/sampler/vmc.hpp"
#include "qmc/wavefunction/jastrow_factor.hpp"

namespace {

/// The program's name as it was started: jastrow-vmc under its old name, else jastrow-qmc.
const char* kProgram = "jastrow-qmc";
constexpr const char* kOldName = "jastrow-vmc";

void take_program_name(const char* argv0) {
  if (argv0 == nullptr) return;
  const std::string_view started(argv0);
  const std::size_t slash = started.rfind('/');
  if (started.substr(slash == std::string_view::npos ? 0 : slash + 1) == kOldName) kProgram = kOldName;
}

constexpr int kExitInput = 1, kExitUsage = 2, kExitFailure = 3, kExitOutput = 4;
/// A run stopped by a signal after its checkpoint exits with 128 + the signal's number,
/// the status a shell gives a process the signal ended (143 for SIGTERM, 130 for SIGINT).
constexpr int kExitSignalled = 128;
/// The usage, in the name the program was started as.
std::string usage() {
  const std::string name = kProgram;
  return "usage: " + name + " RUN.toml [--threads T] [--json FILE] [--restart CHECKPOINT]\n"
         "Quantum Monte Carlo of the Slater-Jastrow wave function that RUN.toml describes: the\n"
         "orbitals of a Molden file times the Jastrow factor. The variational Monte Carlo prints\n"
         "the energy with its error bar, the variance of the local energy, the acceptance, the\n"
         "samples and the time; progress goes to standard error. With an [optimise] table, the\n"
         "Jastrow coefficients are optimised first (a line per iteration, the best coefficients\n"
         "written after each) and the run samples the best. With a [dmc] table, the fixed-node\n"
         "diffusion Monte Carlo follows from the VMC's walkers, at each of its time steps, and\n"
         "the energy extrapolated to a time step of zero when there are two or more.\n"
         "  --threads T  the threads the walkers are spread over (default: the cores this process\n"
         "               may use); the numbers do not depend on it\n"
         "  --json FILE  also write the results (and the iterations) to FILE as one JSON object\n"
         "  --restart CHECKPOINT  go on from a checkpoint of RUN.toml (sampling.checkpoint) to the\n"
         "               numbers of a run never stopped\n"
         "Started by an MPI launcher (mpirun -n P " + name + " ...), it spreads the walkers over\n"
         "the P processes and over T threads in each (default: the cores a process may use, shared\n"
         "by the processes on its node); the numbers do not depend on P either.\n";
}

/// Prints the message (when `print`: rank 0, or a rank whose failure is its own) and
/// returns the status.
int fail(int status, const std::string& message, bool print = true) {
  std::fflush(stdout);
  if (print) std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return status;
}

/// The exit status of a failure, its message (after `where`) printed when `print`.
int failure_status(const std::exception_ptr& failure, bool print, const std::string& where = "") {
  try {
    std::rethrow_exception(failure);
  } catch (const jastrow::InputError& error) {
    return fail(kExitInput, where + error.what(), print);
  } catch (const std::bad_alloc&) {
    return fail(kExitFailure, where + "storage for the run could not be obtained", print);
  } catch (const std::exception& error) {
    return fail(kExitFailure, where + error.what(), print);
  }
}

struct Arguments {
  const char* run = nullptr;
  const char* json = nullptr;
  const char* restart = nullptr;
  int threads = 0;  // 0: the cores this process may use
};

/// The arguments, or the usage error's message.
std::string parse(int argc, char** argv, Arguments& a) {
  for (int k = 1; k < argc; ++k) {
    const std::string_view argument = argv[k];
    if (argument == "--threads" || argument == "--json" || argument == "--restart") {
      if (k + 1 == argc) return "option '" + std::string(argument) + "' needs a value (see --help)";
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
  take_program_name(argc > 0 ? argv[0] : nullptr);
  std::unique_ptr<qmc::Ranks> ranks;
  try {
    ranks = qmc::join_ranks(argc, argv);
  } catch (const std::exception& error) {
    // Every process of the launcher fails so: the first says why.
    return fail(kExitUsage, error.what(), qmc::launched_rank() == 0);
  }
  // Rank 0 writes; the others compute the same numbers and stay silent.
  const bool writer = ranks->rank() == 0;
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    if (writer) std::fputs(usage().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : kExitOutput;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    if (writer) std::printf("%s %s\n", kProgram, jastrow::version().c_str());
    return std::fflush(stdout) == 0 ? 0 : kExitOutput;
  }
  Arguments arguments;
  if (const std::string problem = parse(argc, argv, arguments); !problem.empty())
    return fail(kExitUsage, problem, writer);
  try {
    // The input, read on every rank; a rank that cannot read it stops them all before any
    // of them samples. A restart's checkpoint is read (by every rank) and checked before
    // anything is written.
    std::optional<qmc::RunDescription> run_read;
    std::optional<qmc::Molecule> molecule_read;
    const qmc::MoldenConvention* convention = nullptr;  // the one the Molden file was read in
    std::optional<qmc::RunJastrow> jastrow_read;
    std::optional<qmc::Checkpoint> restart;
    std::optional<qmc::RunCheckpoints> checkpoints;
    std::exception_ptr refusal;
    try {
      run_read = qmc::read_run_description(arguments.run);
      qmc::MoldenMolecule read = qmc::run_molecule(*run_read);
      molecule_read = std::move(read.molecule);
      convention = read.convention;
      jastrow_read = qmc::run_jastrow(*molecule_read, *run_read);
      if (arguments.restart != nullptr || run_read->checkpoint) {
        qmc::InputDigests inputs = qmc::input_digests(arguments.run, *run_read);
        if (arguments.restart != nullptr)
          restart = qmc::read_restart(arguments.restart, arguments.run, *run_read, inputs,
                                      molecule_read->up->count() + molecule_read->down->count());
        if (run_read->checkpoint) checkpoints.emplace(arguments.run, *run_read, std::move(inputs), *ranks);
      }
      // The record is written at the end, whole, over what was there: a run that fails or
      // is stopped leaves the file as it was.
      if (writer && arguments.json != nullptr)
        if (const std::string problem = qmc::unwritable_file(arguments.json); !problem.empty())
          throw jastrow::InputError(std::string(arguments.json) + ": expected a file the results can be written to, found " +
                                    problem);
    } catch (...) {
      refusal = std::current_exception();
    }
    qmc::share_failures(*ranks, refusal);
    if (checkpoints) qmc::catch_stop_signals();
    if (const std::string idle = qmc::ranks_without_walkers_text(ranks->size(), run_read->sampling.walkers);
        writer && !idle.empty())
      std::fprintf(stderr, "%s: %s: they only wait for the others (sampling.walkers = %d or more uses every rank)\n",
                   kProgram, idle.c_str(), ranks->size());
    const qmc::RunDescription& run = *run_read;
    const qmc::Molecule& molecule = *molecule_read;
    qmc::RunJastrow& jastrow = *jastrow_read;
    qmc::SamplingSettings settings = run.sampling;
    // By default the cores this process may use, shared with the other ranks of its node.
    settings.threads =
        arguments.threads > 0 ? arguments.threads : std::max(1, qmc::available_cores() / ranks->node_size());
    settings.ranks = ranks.get();
    std::optional<qmc::RunOptimisation> optimisation;
    if (run.optimise && restart && restart->optimised) {
      optimisation = restart->optimised;
      optimisation->summary.coefficients = run.optimise->write_coefficients;
    } else if (run.optimise) {
      const qmc::OptimisationCheckpoint* resume = restart ? &*restart->optimising : nullptr;
      optimisation = qmc::run_optimisation(molecule, run, arguments.run, settings,
                                           [&](const qmc::IterationSummary& iteration) {
                                             if (!writer) return;
                                             std::fputs(qmc::iteration_text(iteration).c_str(), stdout);
                                             std::fflush(stdout);
                                           },
                                           checkpoints ? checkpoints->optimisation(resume) : qmc::OptimisationWatch{});
    }
    if (run.optimise) {
      jastrow = {qmc::jastrow_system(molecule, qmc::jastrow_description(molecule, run.jastrow),
                                     optimisation->coefficients),
                 "optimised coefficients, written to " + optimisation->summary.coefficients};
    }
    // Progress at the end of the warm-up and at every tenth of the blocks.
    const auto shown = [&](std::int32_t done, std::int32_t blocks) {
      return writer && (done == 0 || done == blocks || (10LL * done) / blocks != (10LL * (done - 1)) / blocks);
    };
    const auto progress = [&](std::int32_t done, std::int32_t blocks, const std::vector<double>& energies, double step) {
      if (shown(done, blocks))
        std::fprintf(stderr, "%s: %s", kProgram, qmc::progress_text(done, blocks, energies, step).c_str());
    };
    const auto start = std::chrono::steady_clock::now();
    const double seconds_before = restart && (restart->sampling || restart->dmc) ? restart->sampling_seconds : 0.0;
    const auto seconds = [&] {
      return seconds_before + std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    qmc::VmcControl control;
    if (restart && restart->sampling) control.resume = &*restart->sampling;
    if (checkpoints) control.block_end = checkpoints->sampling(optimisation ? &*optimisation : nullptr, seconds);
    // The DMC starts from the VMC's walkers.
    qmc::SamplerState vmc_end;
    if (run.dmc) control.finish = &vmc_end;
    qmc::VmcReport report;
    try {
      // A restart in the DMC has the VMC's result in its checkpoint.
      if (restart && restart->dmc)
        report.result = *restart->sampled;
      else
        report.result =
            qmc::run_vmc(molecule, jastrow.system ? &*jastrow.system : nullptr, settings, progress, {}, control);
    } catch (const jastrow::InputError& error) {
      // Orbitals that no start can sample: the Molden file's fault.
      throw jastrow::InputError(run.orbitals + ": " + error.what());
    } catch (const qmc::SharedFailure& shared) {
      try {
        std::rethrow_exception(shared.failure());
      } catch (const jastrow::InputError& error) {
        throw qmc::SharedFailure(std::make_exception_ptr(jastrow::InputError(run.orbitals + ": " + error.what())));
      } catch (...) {
        throw shared;
      }
    }
    report.seconds = restart && restart->dmc ? restart->sampling_seconds : seconds();
    report.molecule = &molecule;
    report.run = &run;
    report.orbitals = run.orbitals;
    report.convention = convention;
    report.jastrow = jastrow.text;
    report.threads = settings.threads;
    report.ranks = ranks->size();
    report.gather_seconds = ranks->gather_seconds();
    report.wait_seconds = ranks->wait_seconds();
    if (optimisation) report.optimisation = &optimisation->summary;
    // Every rank has the same numbers: each stops with the same failure, and rank 0 says it.
    if (const std::string bad = qmc::non_finite_result(report); !bad.empty())
      throw qmc::SharedFailure(std::make_exception_ptr(std::runtime_error("expected finite results, found " + bad)));
    if (writer) {
      std::fputs(qmc::summary_text(report).c_str(), stdout);
      if (std::fflush(stdout) != 0) return fail(kExitOutput, "standard output could not be written");
    }
    std::optional<qmc::DmcReport> dmc;
    if (run.dmc) {
      const auto dmc_progress = [&](std::size_t step, std::int32_t done, const qmc::DmcTimeStep& so_far) {
        if (shown(done, run.dmc->blocks))
          std::fprintf(stderr, "%s: %s", kProgram,
                       qmc::dmc_progress_text(run.dmc->time_steps[step], done, run.dmc->blocks, so_far).c_str());
      };
      qmc::DmcControl dmc_control;
      if (restart && restart->dmc) dmc_control.resume = &*restart->dmc;
      if (checkpoints)
        dmc_control.block_end =
            checkpoints->dmc(optimisation ? &*optimisation : nullptr, &report.result, report.seconds);
      try {
        dmc = qmc::dmc_report(qmc::run_dmc(molecule, jastrow.system ? &*jastrow.system : nullptr, *run.dmc, settings,
                                           vmc_end, report.result.energy, dmc_progress, dmc_control),
                              *run.dmc);
      } catch (const qmc::DmcFailure&) {
        // Every rank fails so, at the same generation.
        throw qmc::SharedFailure(std::current_exception());
      }
      if (const std::string bad = qmc::non_finite_dmc(*dmc); !bad.empty())
        throw qmc::SharedFailure(std::make_exception_ptr(std::runtime_error("expected finite results, found " + bad)));
      report.dmc = &*dmc;
      // The record's gathers and waits are the whole run's (the summary above gave the VMC's).
      report.gather_seconds = ranks->gather_seconds();
      report.wait_seconds = ranks->wait_seconds();
      if (writer) {
        std::fputs(qmc::dmc_summary_text(*dmc).c_str(), stdout);
        if (std::fflush(stdout) != 0) return fail(kExitOutput, "standard output could not be written");
      }
    }
    if (!writer) return 0;
    if (arguments.json != nullptr && !qmc::replace_file(arguments.json, qmc::json_text(report)))
      return fail(kExitOutput, std::string(arguments.json) + " could not be written");
    return 0;
  } catch (const qmc::RunStopped& stop) {
    // Every rank stops so, once rank 0 has written the checkpoint; rank 0 says how to go on.
    fail(kExitSignalled + stop.signal,
         std::string("stopped by ") + qmc::stop_signal_name(stop.signal) + " " + stop.where +
             "; the checkpoint to go on from: " + stop.checkpoint,
         writer);
    if (writer)
      std::fprintf(stderr, "%s: go on with: %s %s --restart %s\n", kProgram, kProgram, arguments.run,
                   stop.checkpoint.c_str());
    return kExitSignalled + stop.signal;
  } catch (const qmc::SharedFailure& shared) {
    // Every rank stops with it; rank 0 says why.
    return failure_status(shared.failure(), writer);
  } catch (...) {
    // A failure of this rank alone, while the others may wait for it: it says why, and
    // every rank is ended.
    if (ranks->size() == 1) return failure_status(std::current_exception(), true);
    ranks->abort(failure_status(std::current_exception(), true, "rank " + std::to_string(ranks->rank()) + ": "));
  }
}
