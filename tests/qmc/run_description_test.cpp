// The run description of jastrow-vmc: the keys and their defaults, paths relative to the
// description's folder, and every refusal with its exact message.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <jastrow/error.hpp>

#include "qmc/checkpoint/checkpoints_built.hpp"
#include "qmc/run/run_description.hpp"

namespace {

// The text is parsed from memory and the second argument serves as its name, so no file of that
// name has to exist. The values, apart from the acceptance, differ from the defaults checked
// further down, so a key that was read but not stored would show here. Several sit on their lower
// limit: warmup 0, blocks 2 and three_body 0 are the smallest values that the refusals below let
// through.
TEST(RunDescription, ReadsEveryKeyAndResolvesPathsAgainstItsFolder) {
  const qmc::RunDescription run = qmc::parse_run_description(R"(orbitals = "h2o.molden"
cusp_correction = false
[jastrow]
enabled = false
coefficients = "../coefficients/jast_coeffs.txt"
kappa = 1
orders = { electron_nucleus = 4, electron_electron = 3, three_body = 0 }
[sampling]
walkers = 8
warmup = 0
blocks = 2
steps_per_block = 7
seed = 12345678901
moves = "gaussian"
step = 0.25
acceptance = 0.6
)",
                                                             "runs/water/run.toml");
  // A relative path is joined to the folder of the description's name, runs/water, and not to the
  // working directory of the process.
  EXPECT_EQ(run.orbitals, "runs/water/h2o.molden");
  EXPECT_FALSE(run.cusp_correction);
  EXPECT_FALSE(run.jastrow_enabled);
  // The parent step is folded away in the text of the path: runs/water joined with ../coefficients
  // becomes runs/coefficients. The comparison is with the folded form, so a path left as
  // runs/water/../coefficients would fail although it names the same place.
  EXPECT_EQ(run.coefficients, "runs/coefficients/jast_coeffs.txt");
  // The description gives kappa as the integer 1, so this also checks that a key for a real number
  // takes an integer. The reverse does not hold: an order written as 2.0 is refused below.
  EXPECT_EQ(run.jastrow.kappa, 1.0);
  EXPECT_EQ(run.jastrow.electron_nucleus_order, 4);
  EXPECT_EQ(run.jastrow.electron_electron_order, 3);
  EXPECT_EQ(run.jastrow.three_body_order, 0);
  EXPECT_EQ(run.sampling.walkers, 8);
  EXPECT_EQ(run.sampling.warmup, 0);
  EXPECT_EQ(run.sampling.blocks, 2);
  EXPECT_EQ(run.sampling.steps_per_block, 7);
  // The seed is larger than 4294967295, the largest 32-bit unsigned value, so a seed narrowed to
  // 32 bits on the way would not compare equal.
  EXPECT_EQ(run.sampling.seed, 12345678901u);
  EXPECT_EQ(run.sampling.moves, qmc::MoveKind::gaussian);
  EXPECT_EQ(run.sampling.step, 0.25);
  // Exact equality is right for a decimal such as 0.6 because the parser and the C++ literal both
  // give the double nearest to it, with no arithmetic in between.
  EXPECT_EQ(run.sampling.acceptance, 0.6);
}

// Here method is a number, the form that asks for that many variance steps first; the two named
// methods take a string instead. The shift and the counts differ from their defaults of 0.01, 12
// and 20000.
TEST(RunDescription, ReadsTheOptimiseTable) {
  const qmc::RunDescription run = qmc::parse_run_description(R"(orbitals = "h2o.molden"
[optimise]
iterations = 3
samples = 500
write_coefficients = "out/optimised.txt"
method = 2
shift = 0.5
)",
                                                             "runs/water/run.toml");
  // The table is optional in the result, so the test has to stop here when it is absent; the lines
  // below dereference it.
  ASSERT_TRUE(run.optimise);
  EXPECT_EQ(run.optimise->iterations, 3u);
  EXPECT_EQ(run.optimise->samples, 500u);
  EXPECT_EQ(run.optimise->write_coefficients, "runs/water/out/optimised.txt");
  // The line kept for the table is that of its [optimise] header, the second line of the text. The
  // refusal of [optimise] with the Jastrow factor disabled points at the header in the same way.
  EXPECT_EQ(run.optimise->line, 2);
  EXPECT_EQ(run.optimise->write_coefficients_line, 5);
  // A number of variance steps leaves the variance flag off. The flag is set by the string
  // "variance", for which the step count is 0, so the two fields have to be read together.
  EXPECT_FALSE(run.optimise->variance);
  EXPECT_EQ(run.optimise->variance_steps, 2u);
  EXPECT_EQ(run.optimise->shift, 0.5);
}

// A change of a default has to be made in the Readme and here together. The smallest accepted
// description, one orbitals key, gives the defaults of the run; a second one with an [optimise]
// table gives those of the optimisation, which exist once the table does.
TEST(RunDescription, DefaultsAreThoseOfTheReadme) {
  const qmc::RunDescription run = qmc::parse_run_description("orbitals = \"a.molden\"\n", "run.toml");
  // The description's name has no folder part, so the path stays as written, with nothing put in
  // front of it.
  EXPECT_EQ(run.orbitals, "a.molden");
  EXPECT_TRUE(run.cusp_correction);
  EXPECT_TRUE(run.jastrow_enabled);
  // Without the key there is no coefficient path at all, which a caller can tell apart from a path
  // that was given.
  EXPECT_FALSE(run.coefficients);
  EXPECT_EQ(run.jastrow.kappa, 0.6);
  EXPECT_EQ(run.jastrow.electron_nucleus_order, 5);
  EXPECT_EQ(run.jastrow.electron_electron_order, 5);
  EXPECT_EQ(run.jastrow.three_body_order, 5);
  EXPECT_EQ(run.sampling.walkers, 60);
  EXPECT_EQ(run.sampling.warmup, 200);
  EXPECT_EQ(run.sampling.blocks, 100);
  EXPECT_EQ(run.sampling.steps_per_block, 50);
  EXPECT_EQ(run.sampling.seed, 1u);
  EXPECT_EQ(run.sampling.moves, qmc::MoveKind::scaled);
  EXPECT_EQ(run.sampling.step, 0.1);
  // The target depends on the kind of move when the description gives no acceptance: 0.6 for
  // scaled moves and 0.8 for drift moves. It is therefore asked of target_acceptance() and not
  // read from the field.
  EXPECT_EQ(qmc::target_acceptance(run.sampling), 0.6);
  // A copy, since the parsed run is const. Changing the kind of move alone is enough to change the
  // target, which shows that the parser did not fix the default of 0.6 in the settings.
  qmc::SamplingSettings drift = run.sampling;
  drift.moves = qmc::MoveKind::drift;
  EXPECT_EQ(qmc::target_acceptance(drift), 0.8);
  // The name that move_kind_name() gives has to be one that the parser reads back as the same
  // kind. The loop covers scaled and drift; the first test reads "gaussian" from a literal.
  for (const qmc::MoveKind kind : {qmc::MoveKind::scaled, qmc::MoveKind::drift})
    EXPECT_EQ(qmc::parse_run_description(std::string("orbitals = \"a.molden\"\n[sampling]\nmoves = \"") +
                                             qmc::move_kind_name(kind) + "\"\n",
                                         "run.toml")
                  .sampling.moves,
              kind);
  // No [optimise] table means no optimisation, not one with default settings.
  EXPECT_FALSE(run.optimise);

  // The method has to be named to see the variance form; the other keys of the table are left out
  // so that their defaults show. The folder he/ makes the default output path visibly relative to
  // the description.
  const qmc::RunDescription optimised =
      qmc::parse_run_description("orbitals = \"a.molden\"\n[optimise]\nmethod = \"variance\"\n", "he/run.toml");
  ASSERT_TRUE(optimised.optimise);
  EXPECT_EQ(optimised.optimise->iterations, 12u);
  EXPECT_EQ(optimised.optimise->samples, 20000u);
  EXPECT_EQ(optimised.optimise->write_coefficients, "he/jastrow_optimised.toml");
  // With no write_coefficients key to point at, the line falls back to that of the table's header,
  // 2 here, so a message about the default path still has a line to name.
  EXPECT_EQ(optimised.optimise->write_coefficients_line, 2);
  EXPECT_TRUE(optimised.optimise->variance);
  EXPECT_EQ(optimised.optimise->variance_steps, 0u);
  EXPECT_EQ(optimised.optimise->shift, 0.01);
}

// The list of time steps mixes reals with an integer and is not in sorted order, so this checks
// both that 1 is read as 1.0 and that the steps keep the order in which they were written.
TEST(RunDescription, ReadsTheDmcTableWithItsDefaults) {
  const qmc::RunDescription run = qmc::parse_run_description(R"(orbitals = "he.molden"
[dmc]
time_steps = [0.04, 0.02, 1]
walkers = 300
warmup = 0
blocks = 2
steps_per_block = 7
drift_limit = 0.5
energy_cutoff = 1
feedback_time = 0.5
correction_time = 4
)",
                                                             "run.toml");
  // Stops the test before the dereferences below when the table was not read.
  ASSERT_TRUE(run.dmc);
  EXPECT_EQ(run.dmc->time_steps, (std::vector<double>{0.04, 0.02, 1.0}));
  EXPECT_EQ(run.dmc->walkers, 300);
  EXPECT_EQ(run.dmc->warmup, 0);
  EXPECT_EQ(run.dmc->blocks, 2);
  EXPECT_EQ(run.dmc->steps_per_block, 7);
  EXPECT_EQ(run.dmc->drift_limit, 0.5);
  EXPECT_EQ(run.dmc->energy_cutoff, 1.0);
  EXPECT_EQ(run.dmc->feedback_time, 0.5);
  EXPECT_EQ(run.dmc->correction_time, 4.0);

  // The header alone makes the difference: without [dmc] there are no such settings, while the
  // empty table parsed next turns them on with each one at its default.
  EXPECT_FALSE(qmc::parse_run_description("orbitals = \"a\"\n", "run.toml").dmc);
  const qmc::RunDescription defaults = qmc::parse_run_description("orbitals = \"a\"\n[dmc]\n", "run.toml");
  ASSERT_TRUE(defaults.dmc);
  // The default is a list with one time step, the shortest list that is accepted, since an empty
  // one is refused.
  EXPECT_EQ(defaults.dmc->time_steps, (std::vector<double>{0.01}));
  // These defaults are separate from those of [sampling]: 1000 walkers here against 60 there,
  // although warmup, blocks and steps_per_block happen to agree.
  EXPECT_EQ(defaults.dmc->walkers, 1000);
  EXPECT_EQ(defaults.dmc->warmup, 200);
  EXPECT_EQ(defaults.dmc->blocks, 100);
  EXPECT_EQ(defaults.dmc->steps_per_block, 50);
  EXPECT_EQ(defaults.dmc->drift_limit, 1.0);
  EXPECT_EQ(defaults.dmc->energy_cutoff, 0.2);
  EXPECT_EQ(defaults.dmc->feedback_time, 1.0);
  EXPECT_EQ(defaults.dmc->correction_time, 2.0);
}

// The checkpoint keys: either turns checkpoints on, the other then at its default (the file
// beside the description, named after it; the interval by time). A build without HDF5
// refuses them at their line.
TEST(RunDescription, ReadsTheCheckpointKeysOrRefusesThemWithoutHdf5) {
  // A [sampling] table without either key leaves checkpoints off.
  const qmc::RunDescription none = qmc::parse_run_description("orbitals = \"a\"\n[sampling]\n", "w/run.toml");
  EXPECT_FALSE(none.checkpoint);
  const char* every = "orbitals = \"a\"\n[sampling]\nwalkers = 4\ncheckpoint_every = 7\n";
  const char* named = "orbitals = \"a\"\n[sampling]\ncheckpoint = \"keep/state.h5\"\n";
  // This is an ordinary if, so both branches compile in both kinds of build, and the flag picks
  // the one that can hold at run time.
  if (!qmc::kCheckpointsBuilt) {
    // Two checks in one: the inner handler compares the message, and EXPECT_THROW around it fails
    // when nothing is thrown or when the exception is of another type.
    EXPECT_THROW(
        {
          try {
            qmc::parse_run_description(every, "w/run.toml");
          } catch (const jastrow::InputError& error) {
            EXPECT_STREQ(error.what(), "w/run.toml:4: expected sampling.checkpoint_every only in a jastrow-vmc built "
                                       "with HDF5 (this one was built without it), found the key 'checkpoint_every'");
            // Passed on so that EXPECT_THROW sees the exception; swallowed here, it would be
            // reported as not thrown.
            throw;
          }
        },
        jastrow::InputError);
    // The rest parses descriptions with checkpoint keys and expects them to be accepted, which
    // cannot happen in this build.
    return;
  }
  const qmc::RunDescription by_blocks = qmc::parse_run_description(every, "w/run.toml");
  ASSERT_TRUE(by_blocks.checkpoint);
  // The default file takes the description's name with its extension replaced: w/run.toml gives
  // w/run.checkpoint.h5, in the same folder.
  EXPECT_EQ(by_blocks.checkpoint->path, "w/run.checkpoint.h5");
  EXPECT_EQ(by_blocks.checkpoint->every, 7);
  EXPECT_EQ(by_blocks.checkpoint->line, 4);
  // This description's name has no extension, which makes no difference to a path that is given;
  // the parse after it shows what it does to the default one.
  const qmc::RunDescription by_time = qmc::parse_run_description(named, "w/water");
  ASSERT_TRUE(by_time.checkpoint);
  EXPECT_EQ(by_time.checkpoint->path, "w/keep/state.h5");
  // Zero stands for an interval by time. It cannot be confused with a value from the description,
  // because checkpoint_every = 0 is refused below.
  EXPECT_EQ(by_time.checkpoint->every, 0);
  // With no extension to replace, the suffix is added to the whole name. The value 1 is also the
  // smallest interval accepted.
  EXPECT_EQ(qmc::parse_run_description("orbitals = \"a\"\n[sampling]\ncheckpoint_every = 1\n", "w/water")
                .checkpoint->path,
            "w/water.checkpoint.h5");
  // These two stand apart from the table of refusals because they are reached only in a build with
  // HDF5; the other build refuses the key itself, whatever its value.
  const std::pair<const char*, const char*> refusals[] = {
      {"orbitals = \"a\"\n[sampling]\ncheckpoint_every = 0\n",
       "run.toml:3: expected sampling.checkpoint_every as an integer >= 1, found the integer 0"},
      {"orbitals = \"a\"\n[sampling]\ncheckpoint = 5\n",
       "run.toml:3: expected sampling.checkpoint as the path of a checkpoint file, found the integer 5"},
  };
  for (const auto& [text, message] : refusals) {
    try {
      qmc::parse_run_description(text, "run.toml");
      // A non-fatal failure, unlike FAIL(), so the loop goes on to the next description.
      ADD_FAILURE() << "accepted:\n" << text;
    } catch (const jastrow::InputError& error) {
      EXPECT_STREQ(error.what(), message);
    }
  }
}

// One case of the table below. The strings are literals, which live as long as the program, so
// copies of the pointers made by the test framework stay valid.
struct Refusal {
  const char* text;
  // The whole message, compared character by character: the description's name, the line where
  // there is one, what was expected and what was found. Rewording a message in the parser means
  // changing its cases here. A required key that is missing has no line, so that message goes
  // straight from the name to the text.
  const char* message;
};

// Has no state of its own; it exists to carry the parameter. Each Refusal becomes a test by
// itself, so one wrong message does not hide the others.
class RefusedRunDescription : public ::testing::TestWithParam<Refusal> {};

// An accepted description fails at FAIL(), and an exception that is not an InputError leaves the
// handler and is reported by the test framework as a failure.
TEST_P(RefusedRunDescription, SaysWhatWasExpectedAndFoundAtItsLine) {
  try {
    qmc::parse_run_description(GetParam().text, "run.toml");
    FAIL() << "accepted:\n" << GetParam().text;
  } catch (const jastrow::InputError& error) {
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(error.what(), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryRefusal, RefusedRunDescription,
    ::testing::Values(
        Refusal{"", "run.toml: expected the key orbitals (the Molden file of the run), found no such key"},
        Refusal{"[sampling]\nwalkers = 4\n",
                "run.toml: expected the key orbitals (the Molden file of the run), found no such key"},
        Refusal{"orbitals = 3\n", "run.toml:1: expected orbitals as the path of a Molden file, found the integer 3"},
        Refusal{"orbitals = \"\"\n", "run.toml:1: expected orbitals as the path of a Molden file, found an empty string"},
        Refusal{"orbitals = \"a\"\norbital = \"b\"\n",
                "run.toml:2: expected a key of the run description (orbitals, cusp_correction, [jastrow], "
                "[sampling], [optimise], [dmc]), found the key 'orbital'"},
        Refusal{"orbitals = \"a\"\n[sample]\n",
                "run.toml:2: expected a key of the run description (orbitals, cusp_correction, [jastrow], "
                "[sampling], [optimise], [dmc]), found the table 'sample'"},
        Refusal{"orbitals = \"a\"\ncusp_correction = 1\n",
                "run.toml:2: expected cusp_correction as a boolean, found the integer 1"},
        Refusal{"orbitals = \"a\"\njastrow = 1\n", "run.toml:2: expected jastrow as a table, found the integer 1"},
        Refusal{"orbitals = \"a\"\n[jastrow]\nenabled = \"yes\"\n",
                "run.toml:3: expected jastrow.enabled as a boolean, found the string 'yes'"},
        Refusal{"orbitals = \"a\"\n[jastrow]\ncoefficients = 1.5\n",
                "run.toml:3: expected jastrow.coefficients as the path of a coefficient file, found the real 1.5"},
        Refusal{"orbitals = \"a\"\n[jastrow]\nkappa = 0\n",
                "run.toml:3: expected jastrow.kappa as a finite number > 0, found the integer 0"},
        Refusal{"orbitals = \"a\"\n[jastrow]\nkappa = -0.5\n",
                "run.toml:3: expected jastrow.kappa as a finite number > 0, found the real -0.5"},
        Refusal{"orbitals = \"a\"\n[jastrow]\nkappa = inf\n",
                "run.toml:3: expected jastrow.kappa as a finite number > 0, found the real inf"},
        Refusal{"orbitals = \"a\"\n[jastrow]\nkappa = nan\n",
                "run.toml:3: expected jastrow.kappa as a finite number > 0, found the real nan"},
        Refusal{"orbitals = \"a\"\n[jastrow]\nkapa = 0.6\n",
                "run.toml:3: expected a key of [jastrow] (enabled, coefficients, kappa, orders), found the key 'kapa'"},
        Refusal{"orbitals = \"a\"\n[jastrow]\norders = 5\n",
                "run.toml:3: expected jastrow.orders as a table of the expansion orders, found the integer 5"},
        Refusal{"orbitals = \"a\"\n[jastrow]\norders = { electron_nucleus = 0 }\n",
                "run.toml:3: expected jastrow.orders.electron_nucleus as an integer >= 1, found the integer 0"},
        Refusal{"orbitals = \"a\"\n[jastrow]\norders = { electron_electron = 2.0 }\n",
                "run.toml:3: expected jastrow.orders.electron_electron as an integer >= 1, found the real 2"},
        Refusal{"orbitals = \"a\"\n[jastrow.orders]\nthree_body = -1\n",
                "run.toml:3: expected jastrow.orders.three_body as an integer >= 0, found the integer -1"},
        Refusal{"orbitals = \"a\"\n[jastrow.orders]\nfour_body = 1\n",
                "run.toml:3: expected a key of [jastrow.orders] (electron_nucleus, electron_electron, three_body), "
                "found the key 'four_body'"},
        Refusal{"orbitals = \"a\"\nsampling = []\n", "run.toml:2: expected sampling as a table, found an empty array"},
        Refusal{"orbitals = \"a\"\n[sampling]\nwalkers = 0\n",
                "run.toml:3: expected sampling.walkers as an integer >= 1, found the integer 0"},
        Refusal{"orbitals = \"a\"\n[sampling]\nwalkers = 3000000000\n",
                "run.toml:3: expected sampling.walkers as an integer from 1 to 2147483647, found the integer "
                "3000000000"},
        Refusal{"orbitals = \"a\"\n[sampling]\nwarmup = -1\n",
                "run.toml:3: expected sampling.warmup as an integer >= 0, found the integer -1"},
        Refusal{"orbitals = \"a\"\n[sampling]\nblocks = 1\n",
                "run.toml:3: expected sampling.blocks as an integer >= 2, found the integer 1"},
        Refusal{"orbitals = \"a\"\n[sampling]\nsteps_per_block = \"50\"\n",
                "run.toml:3: expected sampling.steps_per_block as an integer >= 1, found the string '50'"},
        Refusal{"orbitals = \"a\"\n[sampling]\nseed = -3\n",
                "run.toml:3: expected sampling.seed as an integer >= 0, found the integer -3"},
        Refusal{"orbitals = \"a\"\n[sampling]\nmoves = \"metropolis\"\n",
                "run.toml:3: expected sampling.moves as \"scaled\", \"drift\" or \"gaussian\", found the string "
                "'metropolis'"},
        Refusal{"orbitals = \"a\"\n[sampling]\nstep = 0.0\n",
                "run.toml:3: expected sampling.step as a finite number > 0, found the real 0"},
        Refusal{"orbitals = \"a\"\n[sampling]\nacceptance = 1\n",
                "run.toml:3: expected sampling.acceptance as a number between 0 and 1 (both excluded), found the "
                "integer 1"},
        Refusal{"orbitals = \"a\"\n[sampling]\nthreads = 4\n",
                "run.toml:3: expected a key of [sampling] (walkers, warmup, blocks, steps_per_block, seed, moves, "
                "step, acceptance, checkpoint, checkpoint_every), found the key 'threads'"},
        Refusal{"orbitals = \"a\"\noptimise = true\n",
                "run.toml:2: expected optimise as a table, found the boolean true"},
        Refusal{"orbitals = \"a\"\n[optimise]\niterations = 0\n",
                "run.toml:3: expected optimise.iterations as an integer >= 1, found the integer 0"},
        Refusal{"orbitals = \"a\"\n[optimise]\nsamples = 1e4\n",
                "run.toml:3: expected optimise.samples as an integer >= 1, found the real 10000"},
        Refusal{"orbitals = \"a\"\n[optimise]\nwrite_coefficients = false\n",
                "run.toml:3: expected optimise.write_coefficients as the path of a coefficient file, found the "
                "boolean false"},
        Refusal{"orbitals = \"a\"\n[optimise]\nmethod = \"newton\"\n",
                "run.toml:3: expected optimise.method as \"energy\", \"variance\" or the number of variance steps "
                "first (an integer >= 0), found the string 'newton'"},
        Refusal{"orbitals = \"a\"\n[optimise]\nmethod = -1\n",
                "run.toml:3: expected optimise.method as \"energy\", \"variance\" or the number of variance steps "
                "first (an integer >= 0), found the integer -1"},
        Refusal{"orbitals = \"a\"\n[optimise]\nshift = 0\n",
                "run.toml:3: expected optimise.shift as a finite number > 0, found the integer 0"},
        Refusal{"orbitals = \"a\"\n[optimise]\nsteps = 4\n",
                "run.toml:3: expected a key of [optimise] (iterations, samples, write_coefficients, method, shift), "
                "found the key 'steps'"},
        // Nothing to optimise: the determinants alone.
        Refusal{"orbitals = \"a\"\n[jastrow]\nenabled = false\n[optimise]\niterations = 2\n",
                "run.toml:4: expected Jastrow coefficients to optimise (jastrow.enabled = true with [optimise]), "
                "found jastrow.enabled = false"},
        // The [dmc] table.
        Refusal{"orbitals = \"a\"\ndmc = 3\n", "run.toml:2: expected dmc as a table, found the integer 3"},
        Refusal{"orbitals = \"a\"\n[dmc]\ntime_steps = 0.01\n",
                "run.toml:3: expected dmc.time_steps as a list of one or more time steps > 0, found the "
                "real 0.01"},
        Refusal{"orbitals = \"a\"\n[dmc]\ntime_steps = []\n",
                "run.toml:3: expected dmc.time_steps as a list of one or more time steps > 0, found an empty list"},
        Refusal{"orbitals = \"a\"\n[dmc]\ntime_steps = [0.02,\n  -0.01]\n",
                "run.toml:4: expected each of dmc.time_steps as a finite number > 0, found the real -0.01"},
        Refusal{"orbitals = \"a\"\n[dmc]\ntime_steps = [0.02, \"small\"]\n",
                "run.toml:3: expected each of dmc.time_steps as a finite number > 0, found the string 'small'"},
        Refusal{"orbitals = \"a\"\n[dmc]\ntime_steps = [nan]\n",
                "run.toml:3: expected each of dmc.time_steps as a finite number > 0, found the real nan"},
        Refusal{"orbitals = \"a\"\n[dmc]\nwalkers = 0\n",
                "run.toml:3: expected dmc.walkers as an integer >= 1, found the integer 0"},
        Refusal{"orbitals = \"a\"\n[dmc]\nwarmup = -1\n",
                "run.toml:3: expected dmc.warmup as an integer >= 0, found the integer -1"},
        Refusal{"orbitals = \"a\"\n[dmc]\nblocks = 1\n",
                "run.toml:3: expected dmc.blocks as an integer >= 2, found the integer 1"},
        Refusal{"orbitals = \"a\"\n[dmc]\nsteps_per_block = 2.5\n",
                "run.toml:3: expected dmc.steps_per_block as an integer >= 1, found the real 2.5"},
        Refusal{"orbitals = \"a\"\n[dmc]\ndrift_limit = 1.5\n",
                "run.toml:3: expected dmc.drift_limit as a number from 0 to 1 (0 excluded), found the "
                "real 1.5"},
        Refusal{"orbitals = \"a\"\n[dmc]\nenergy_cutoff = 0\n",
                "run.toml:3: expected dmc.energy_cutoff as a finite number > 0, found the integer 0"},
        Refusal{"orbitals = \"a\"\n[dmc]\nfeedback_time = inf\n",
                "run.toml:3: expected dmc.feedback_time as a finite number > 0, found the real inf"},
        Refusal{"orbitals = \"a\"\n[dmc]\ncorrection_time = true\n",
                "run.toml:3: expected dmc.correction_time as a finite number > 0, found the boolean true"},
        Refusal{"orbitals = \"a\"\n[dmc]\ntau = 0.01\n",
                "run.toml:3: expected a key of [dmc] (time_steps, walkers, warmup, blocks, steps_per_block, "
                "drift_limit, energy_cutoff, feedback_time, correction_time), found the key 'tau'"},
        Refusal{"orbitals = \"a\"\n[dmc]\nblocks = 100000\nsteps_per_block = 100000\n",
                "run.toml:2: expected dmc.warmup + dmc.blocks * dmc.steps_per_block at most 2147483647 "
                "generations, found 10000000200 generations"},
        // The first problem in the file is the one reported, whatever the order of the keys.
        Refusal{"orbitals = \"a\"\n[sampling]\nwalkers = 0\nblocks = 0\n",
                "run.toml:3: expected sampling.walkers as an integer >= 1, found the integer 0"},
        Refusal{"orbitals = \"a\"\n[sampling\n",
                "run.toml:2: expected a TOML document, found a syntax error (Error while parsing table header: "
                "expected ']', saw '\\n')"},
        // A key without its value, or with more than one, is named with its table.
        Refusal{"orbitals = \"a\"\n[sampling]\nwalkers =\nblocks = 4\n",
                "run.toml:3: expected sampling.walkers = VALUE, found nothing after '='"},
        Refusal{"orbitals = \"a\"\n[sampling]  # the walk\nwalkers =   # how many?\n",
                "run.toml:3: expected sampling.walkers = VALUE, found nothing after '='"},
        Refusal{"orbitals = \"a\"\n[jastrow]\norders.three_body = 6 6\n",
                "run.toml:3: expected jastrow.orders.three_body = VALUE, found a syntax error (Error while parsing "
                "key-value pair: expected a comment or whitespace, saw '6')"},
        Refusal{"orbitals =\n", "run.toml:1: expected orbitals = VALUE, found nothing after '='"},
        Refusal{"orbitals = \"a\xe9\"\n",
                "run.toml:1: expected orbitals = VALUE, found a syntax error (Encountered invalid utf-8 sequence)"}));

// Both failures come before any parsing, so their messages carry the path without a line number.
// The paths are taken from the working directory, which must not contain a no-such-run.toml.
TEST(RunDescription, RefusesAMissingFileAndADirectory) {
  try {
    qmc::read_run_description("no-such-run.toml");
    FAIL();
  } catch (const jastrow::InputError& error) {
    // The part in parentheses is the system's own wording for the error, so this expectation is
    // tied to a platform that words it this way.
    EXPECT_STREQ(error.what(),
                 "no-such-run.toml: expected a readable run description, found no such file (No such file or directory)");
  }
  try {
    // The working directory serves as a directory that is sure to be there, with nothing to create
    // or remove. It needs its own message because a directory does exist, and "no such file" would
    // mislead.
    qmc::read_run_description(".");
    FAIL();
  } catch (const jastrow::InputError& error) {
    EXPECT_STREQ(error.what(), ".: expected a readable run description, found a directory");
  }
}

}  // namespace
