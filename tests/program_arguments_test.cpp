// The command line of both programs: no arguments, but --help and --version.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures.hpp"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing_support::run_program;

// Runs a built program with one command line at a time and checks its exit status and both output
// streams. The test parameter is the program's name: SetUp turns it into the path to run, skipping
// the test when nothing is there, and the tests put it into the text they expect.
class ProgramArguments : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    path = GetParam() == "gradcheck" ? testing_support::gradcheck_path() : testing_support::jastrow_path();
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not built";
  }
  std::string path;
};

TEST_P(ProgramArguments, HelpPrintsTheUsageOnStandardOutput) {
  const auto result = run_program(path, {}, {"--help"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_THAT(result.standard_output, StartsWith("usage: " + GetParam() + " [--system FILE]\n"));
  EXPECT_THAT(result.standard_output, HasSubstr("current directory"));
  EXPECT_EQ(result.standard_error, "");
}

TEST_P(ProgramArguments, VersionPrintsTheVersion) {
  const auto result = run_program(path, {}, {"--version"});
  EXPECT_EQ(result.exit_status, 0);
  // JASTROW_VERSION has to be a string literal, since it is joined to its neighbours at compile
  // time.
  EXPECT_EQ(result.standard_output, GetParam() + " " JASTROW_VERSION "\n");
}

TEST_P(ProgramArguments, AnyOtherArgumentIsAUsageError) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-x"}, {"elec_coord.txt"}, {"--help", "--version"}, {""}}) {
    const auto result = run_program(path, {}, arguments);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.standard_output, "");
    EXPECT_THAT(result.standard_error, StartsWith(GetParam() + ": unexpected argument"));
    // The prefix match would accept more text after the message, so the newline count holds it to
    // one line.
    EXPECT_EQ(std::count(result.standard_error.begin(), result.standard_error.end(), '\n'), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(, ProgramArguments, testing_support::both_programs, testing_support::program_name);

}  // namespace
