// jastrow-vmc as a user runs it: usage errors (exit 2, one line), input errors (exit 1,
// one line naming the file and line), and a short run's summary, progress and JSON, the
// same on any number of threads.

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <regex>
#include <utility>
#include <string>

#include "molecule_files.hpp"
#include "program_folder.hpp"

namespace {

using qmc_testing::contents;
using qmc_testing::ProgramFolder;
using qmc_testing::ProgramRun;

// The tests write small input files into a ProgramFolder, run the program there with a string of
// arguments, and compare the exit status, the two output streams and the JSON record with expected
// text. The inputs grow from two base texts: a short lithium run, which tests extend with further
// tables, and a Jastrow description in which chosen pieces are swapped. Several expected messages
// carry line numbers counted in these texts, so a line added to a base text shifts them. kLithium
// ends inside its [sampling] table, so a top-level key such as cusp_correction has to be put in
// front of it, and what follows it must open a new table.
const std::string kLithium = "orbitals = \"" + qmc_testing::molden_path("li-cc-pvqz-uhf") +
                             "\"\n[sampling]\nwalkers = 6\nwarmup = 20\nblocks = 20\nsteps_per_block = 5\n";

/// NWChem's water in 6-31G* with "molden_norm nwchem", an orbital's coefficient of an xz
/// function edited: orthonormal in no convention.
std::string edited_nwchem_file() {
  std::string text = contents(qmc_testing::molden_path("h2o-6-31gs-cartesian-nwchem"));
  const std::string written = "    14   -0.051158633310", edited = "    14   -0.061158633310";
  // If the file no longer held the written text, find would return npos and replace would throw
  // std::out_of_range, so the test cannot go on with an unedited file.
  text.replace(text.find(written), written.size(), edited);
  return text;
}

// One refused command line. The message is the whole of standard error, final newline included, so
// a second line of output fails the case.
struct Refusal {
  const char* arguments;
  int status;
  const char* message;
};

TEST(VmcProgram, RefusesBadArgumentsAndInputWithOneLine) {
  // The cusp.toml and uncorrected.toml runs share c.txt and differ in cusp_correction alone. With
  // corrected orbitals the nuclear cusp is already in them and the factor's coefficient must be 0;
  // without the correction the factor has to supply it, -3 for lithium's charge of 3. The -2.5 in
  // c.txt is wrong for both. In bad.toml the orbitals file does not exist either, so its expected
  // message also fixes that the description is checked before the orbitals are read.
  ProgramFolder folder({{"run.toml", kLithium},
                        {"missing.toml", "orbitals = \"none.molden\"\n"},
                        {"bad.toml", "orbitals = \"a.molden\"\n[sampling]\nwalkers = -2\n"},
                        {"cusp.toml", kLithium + "[jastrow]\ncoefficients = \"c.txt\"\n"
                                                 "orders = { electron_nucleus = 1, electron_electron = 1, three_body = 0 }\n"},
                        {"uncorrected.toml", "cusp_correction = false\n" + kLithium +
                                                 "[jastrow]\ncoefficients = \"c.txt\"\n"
                                                 "orders = { electron_nucleus = 1, electron_electron = 1, three_body = 0 }\n"},
                        {"edited.toml", "orbitals = \"edited.molden\"\n"},
                        {"edited.molden", edited_nwchem_file()},
                        {"c.txt", "-2.5 0\n0.5 0\n"}});
  // The thread cases cover a missing value, a value below the range and a number with trailing
  // characters: 2x must be refused, not read as 2. The last case expects no progress lines before
  // its message, so an unwritable record has to be noticed before the warm-up ends, not after the
  // sampling is done.
  const Refusal refusals[] = {
      {"", 2, "jastrow-vmc: expected the run description RUN.toml (see --help)\n"},
      {"run.toml --threads", 2, "jastrow-vmc: option '--threads' needs a value (see --help)\n"},
      {"run.toml --threads 0", 2, "jastrow-vmc: option '--threads' needs a whole number from 1 to 4096, found '0'\n"},
      {"run.toml --threads 2x", 2, "jastrow-vmc: option '--threads' needs a whole number from 1 to 4096, found '2x'\n"},
      {"run.toml --fast", 2, "jastrow-vmc: unexpected argument '--fast' (see --help)\n"},
      {"run.toml other.toml", 2, "jastrow-vmc: unexpected argument 'other.toml' (see --help)\n"},
      {"none.toml", 1, "jastrow-vmc: none.toml: expected a readable run description, found no such file (No such file "
                       "or directory)\n"},
      {"bad.toml", 1, "jastrow-vmc: bad.toml:3: expected sampling.walkers as an integer >= 1, found the integer -2\n"},
      {"missing.toml", 1, "jastrow-vmc: none.molden: expected a readable Molden file, found no such file (No such file "
                          "or directory)\n"},
      {"cusp.toml", 1, "jastrow-vmc: c.txt: expected electron-nucleus coefficient 1 of nucleus type 1 (Li) = 0 (a "
                       "cusp, held fixed), found -2.5\n"},
      {"uncorrected.toml", 1, "jastrow-vmc: c.txt: expected electron-nucleus coefficient 1 of nucleus type 1 (Li) = -3 "
                              "(a cusp, held fixed), found -2.5\n"},
      {"edited.toml", 1,
       "jastrow-vmc: edited.molden:93: expected orthonormal occupied orbitals in one of the conventions molden, "
       "unit-cartesian, unnormalised-primitives, unnormalised-primitives-unit-cartesian, found in "
       "unnormalised-primitives-unit-cartesian (the closest) the overlap of orbital 3 with itself (alpha) = 1.0044\n"},
      {"run.toml --json /no/such/folder/r.json", 1,
       "jastrow-vmc: /no/such/folder/r.json: expected a file the results can be written to, found no folder "
       "'/no/such/folder'\n"},
  };
  for (const Refusal& refusal : refusals) {
    // The run gets the arguments as one string, and the same string labels each failed check. The
    // checks are EXPECT, so one wrong refusal does not hide the others.
    const ProgramRun r = folder.run(refusal.arguments);
    EXPECT_EQ(r.status, refusal.status) << refusal.arguments;
    EXPECT_EQ(r.err, refusal.message) << refusal.arguments;
    EXPECT_EQ(r.out, "") << refusal.arguments;
  }
}

/// Lithium's Jastrow factor of orders 2, 2, 0 as a description file holds it.
const std::string kLithiumJastrow =
    "electrons = 3\nspin_up = 2\nkappa = 0.6\nelements = [\"Li\"]\n\n"
    "[orders]\nelectron_nucleus = 2\nelectron_electron = 2\nthree_body = 0\n\n"
    "[[nucleus]]\ntype = 1\nposition = [0.0, 0.0, 0.0]\n\n"
    "[coefficients]\nelectron_nucleus = [[0.0, 0.2, 0.1]]\nelectron_electron = [0.5, 3.0, 0.1]\n";

/// kLithiumJastrow with each `from` replaced by its `to`.
std::string lithium_jastrow(std::initializer_list<std::pair<std::string, std::string>> changes) {
  std::string text = kLithiumJastrow;
  // Changes apply in order, each to the first match in the text as changed so far. A `from` that
  // is absent makes replace throw, so a misspelt change cannot pass as the unchanged file.
  for (const auto& [from, to] : changes) text.replace(text.find(from), from.size(), to);
  return text;
}

/// Lithium's run of orders 2, 2, 0 with the coefficients of `file`.
std::string lithium_with(const std::string& file) {
  // An order of 2 means three coefficients, from the power 0 up, which is why the fitting files
  // hold three values for each of the two terms.
  return kLithium + "[jastrow]\ncoefficients = \"" + file +
         "\"\norders = { electron_nucleus = 2, electron_electron = 2, three_body = 0 }\n";
}

TEST(VmcProgram, ReadsACoefficientFileOnlyForTheRunItFits) {
  // Each unfit description departs from the run in one respect. For orders.toml that takes two
  // changes: order 3 needs a fourth coefficient, and without the added 0.0 the file would also
  // disagree with itself. The plain files carry no electrons, kappa or elements to compare, so
  // plain-orders.txt can be told apart by its number of values alone: four where order 2 has
  // three.
  const std::map<std::string, std::string> files = {
      {"fit.toml", kLithiumJastrow},
      {"electrons.toml", lithium_jastrow({{"electrons = 3", "electrons = 4"}})},
      {"kappa.toml", lithium_jastrow({{"kappa = 0.6", "kappa = 0.8"}})},
      {"elements.toml", lithium_jastrow({{"[\"Li\"]", "[\"Na\"]"}})},
      {"orders.toml", lithium_jastrow({{"electron_electron = 2", "electron_electron = 3"},
                                       {"3.0, 0.1]", "3.0, 0.1, 0.0]"}})},
      {"nuclei.toml", lithium_jastrow({{"[coefficients]", "[[nucleus]]\ntype = 1\nposition = [0.0, 0.0, 3.0]\n\n"
                                                          "[coefficients]"}})},
      {"bare.toml", kLithiumJastrow.substr(0, kLithiumJastrow.find("[coefficients]"))},
      {"plain.txt", "0.0 0.2 0.1\n0.5 3.0 0.1\n"},
      {"plain-orders.txt", "0.0 0.2 0.1 0.3\n0.5 3.0 0.1 0.0\n"},
  };
  std::map<std::string, std::string> folder_files = files;
  // The loop reads `files` and fills a copy. Were it to fill the map it walks, fit.toml.run.toml
  // would sort after fit.toml, be visited in its turn and add another name, without end.
  for (const auto& [name, text] : files) folder_files[name + ".run.toml"] = lithium_with(name);
  ProgramFolder folder(folder_files);
  for (const char* name : {"fit.toml", "plain.txt"}) {
    const ProgramRun r = folder.run(std::string(name) + ".run.toml");
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    // Success alone would not show that the file was used, so the summary must also name it as the
    // source of the coefficients.
    EXPECT_NE(r.out.find(std::string("coefficients from ") + name), std::string::npos) << r.out;
  }
  const std::pair<const char*, const char*> refusals[] = {
      {"electrons.toml", "electrons.toml:1: expected electrons = 3 (the run's), found 4"},
      {"kappa.toml", "kappa.toml:3: expected kappa = 0.6 (the run's), found 0.8"},
      {"elements.toml", "elements.toml:4: expected elements = [\"Li\"] (the run's), found [\"Na\"]"},
      {"orders.toml", "orders.toml:8: expected orders.electron_electron = 2 (the run's), found 3"},
      {"nuclei.toml", "nuclei.toml:11: expected 1 nucleus (the run's), found 2"},
      {"bare.toml", "bare.toml:1: expected the Jastrow coefficients ([coefficients]), found nothing"},
      {"plain-orders.txt",
       "plain-orders.txt:1: expected the end of the electron-nucleus coefficients (3 per type, 1 type) for the run's "
       "orders 2, 2, 0 (electron-nucleus, electron-electron, three-body), found a 4th value"},
  };
  for (const auto& [name, message] : refusals) {
    const ProgramRun r = folder.run(std::string(name) + ".run.toml");
    EXPECT_EQ(r.status, 1) << name;
    // The table leaves out the program's prefix and the newline; with both added, the comparison
    // covers all of standard error.
    EXPECT_EQ(r.err, std::string("jastrow-vmc: ") + message + "\n") << name;
    EXPECT_EQ(r.out, "") << name;
  }
}

TEST(VmcProgram, ReportsTheRunOnStandardOutputItsProgressOnStandardErrorAndJson) {
  ProgramFolder folder({{"run.toml", kLithium}});
  const ProgramRun one = folder.run("run.toml --threads 1 --json one.json");
  // ASSERT, because everything below reads the output and the record of this run.
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_TRUE(std::regex_search(
      one.out, std::regex("\nenergy: +-?[0-9]+\\.[0-9]+ \\+/- [0-9]+\\.[0-9]+ hartree \\(autocorrelation [0-9]+\\.[0-9]+ "
                          "steps(; .*)?\\)\n")));
  EXPECT_TRUE(std::regex_search(one.out, std::regex("\ntime: .*; efficiency [0-9.e+]+ hartree\\^-2 s\\^-1\n")));
  // 6 x 20 x 5 = 600: the 20 warm-up steps are not counted as samples.
  EXPECT_NE(one.out.find("samples:     600 (6 walkers x 20 blocks x 5 steps, after 20 steps of warm-up)"),
            std::string::npos);
  // The end of the warm-up and every tenth of the blocks.
  std::size_t lines = 0;
  for (char c : one.err) lines += c == '\n';
  // With 20 blocks a tenth is 2 blocks, so 10 lines follow the one for the warm-up.
  EXPECT_EQ(lines, 11u) << one.err;
  const std::string json = contents(folder.path() / "one.json");
  // The quotes and the colon belong to each search text, so that "energy_error" cannot stand in
  // for "energy".
  for (const char* key : {"\"energy\": ", "\"energy_error\": ", "\"variance\": ", "\"acceptance\": ",
                          "\"samples\": ", "\"seconds\": ", "\"autocorrelation\": ", "\"efficiency\": "})
    EXPECT_NE(json.find(key), std::string::npos) << key;
  // The comma ends the number; without it 6000 would match too.
  EXPECT_NE(json.find("\"samples\": 600,"), std::string::npos);
  // psi4's file, in the format's own convention.
  EXPECT_NE(one.out.find("\nconvention:  molden (the format's: coefficients of normalised primitives, cartesian "
                         "functions normalised as x^l)\n"),
            std::string::npos);
  EXPECT_NE(json.find("\"molden_convention\": \"molden\", "), std::string::npos);
  // The same numbers on three threads: only the time may differ.
  const ProgramRun three = folder.run("run.toml --threads 3 --json three.json");
  ASSERT_EQ(three.status, 0) << three.err;
  // Efficiency is per second of run time, so it varies with the timing, and the thread count
  // differs by design. All else is compared as text, so a difference in a single printed digit
  // fails.
  const std::regex seconds("\"seconds\": [0-9.]+|\"efficiency\": [-+.0-9eE]+|\"threads\": [0-9]+");
  EXPECT_EQ(std::regex_replace(contents(folder.path() / "three.json"), seconds, ""), std::regex_replace(json, seconds, ""));
}

// The convention an NWChem file was read in, named in the summary and the record: its
// cartesian file with "molden_norm nwchem", with the orbitals as written and corrected.
TEST(VmcProgram, NamesTheConventionOfTheMoldenFile) {
  // Eight samples are enough, since the test looks at the named convention and not at the energy.
  const std::string run = "orbitals = \"" + qmc_testing::molden_path("h2o-6-31gs-cartesian-nwchem") +
                          "\"\n[jastrow]\nenabled = false\n[sampling]\nwalkers = 2\nwarmup = 2\nblocks = 2\n"
                          "steps_per_block = 2\n";
  ProgramFolder folder({{"corrected.toml", run}, {"written.toml", "cusp_correction = false\n" + run}});
  for (const char* name : {"corrected", "written"}) {
    // The ASSERT and the JSON check below do not say which case they belong to; the trace adds its
    // name to their failures.
    SCOPED_TRACE(name);
    // Each case writes a record of its own, so the second cannot pass on the file left by the
    // first.
    const ProgramRun r = folder.run(std::string(name) + ".toml --threads 1 --json " + name + ".json");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nconvention:  unnormalised-primitives-unit-cartesian (coefficients of unnormalised "
                         "primitives, each cartesian function normalised to 1)\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(contents(folder.path() / (std::string(name) + ".json"))
                  .find("\"molden_convention\": \"unnormalised-primitives-unit-cartesian\", "),
              std::string::npos);
  }
}

// A number that is not finite in the walk: coefficients of 1e200 make the Jastrow
// factor's gradient overflow, and with it the drift of the first move (or, with plain
// moves, the local energy of the first sample). The run fails: status 3, one line naming
// the walker, the electron and the step, nothing on standard output, and the record of an
// earlier run left as it was.
TEST(VmcProgram, FailsOnANumberThatIsNotFiniteLeavingTheRecordAsItWas) {
  // The first coefficient in c.txt stays 0, as corrected orbitals require, and 1e200 stands in the
  // third place, which is not a cusp. The file is therefore accepted and the failure comes in the
  // walk, with status 3 instead of 1.
  const std::string overflowing = kLithium + "[jastrow]\ncoefficients = \"c.txt\"\n"
                                             "orders = { electron_nucleus = 2, electron_electron = 1, three_body = 0 }\n";
  // The replaced warm-up line lies inside [sampling], so the added moves key lands in that table.
  // With no warm-up steps the first move already belongs to block 1, as the expected message says.
  ProgramFolder folder({{"drift.toml", overflowing},
                        {"plain.toml", std::regex_replace(overflowing, std::regex("warmup = 20"),
                                                          "warmup = 0\nmoves = \"gaussian\"")},
                        {"c.txt", "0 0 1e200\n0.5 3\n"},
                        {"r.json", "{\"energy\": -7.4}\n"}});
  // These messages are patterns, hence the escaped point in 0\\.1. The sign is optional because a
  // nan may print with or without one.
  const struct {
    const char* run;
    const char* message;
  } failures[] = {
      {"drift.toml", "jastrow-vmc: walker 0, electron 1, step 1 of the warm-up: expected a finite drift, found -?nan\n"},
      {"plain.toml", "jastrow-vmc: warm-up done, step 0\\.1\n"
                     "jastrow-vmc: walker 0, electron 1, step 1 of block 1: expected a finite local energy, found "
                     "-?inf\n"},
  };
  for (const auto& f : failures) {
    const ProgramRun r = folder.run(std::string(f.run) + " --json r.json");
    EXPECT_EQ(r.status, 3) << f.run;
    // regex_match has to cover the whole text, so a stray extra line on standard error fails here.
    EXPECT_TRUE(std::regex_match(r.err, std::regex(f.message))) << r.err;
    EXPECT_EQ(r.out, "") << f.run;
    // Both runs name the same record, so it must survive the first failure for the second check to
    // hold.
    EXPECT_EQ(contents(folder.path() / "r.json"), "{\"energy\": -7.4}\n") << f.run;
  }
}

}  // namespace
