// The BLAS is set up on the first matrix product, not before main: a run that multiplies no
// matrices (--help, --version, a usage error, an input error) never sets it up. OpenBLAS
// names the processor it has chosen kernels for on standard error when OPENBLAS_VERBOSE is
// 2, in its set-up, which shows whether a run has set it up.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fixtures.hpp"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kSetUpMark[] = "Core: ";

testing_support::RunResult run_verbosely(const std::string& path, std::map<std::string, std::string> files,
                                         std::vector<std::string> arguments) {
  testing_support::ChildRun run;
  run.files = std::move(files);
  run.arguments = std::move(arguments);
  run.environment = {{"OPENBLAS_VERBOSE", "2"}};
  return testing_support::run_child(path, run);
}

class BlasSetUp : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
#if !JASTROW_BLAS_SET_UP_ON_FIRST_USE
    GTEST_SKIP() << "the linked BLAS sets itself up before main";
#endif
    path = GetParam() == "gradcheck" ? testing_support::gradcheck_path() : testing_support::jastrow_path();
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not built";
  }
  std::string path;
};

TEST_P(BlasSetUp, NotInARunThatMultipliesNoMatrices) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    std::vector<std::string> arguments;
    int exit_status;
  };
  const std::vector<Case> cases = {
      {"--help", {}, {"--help"}, 0},
      {"--version", {}, {"--version"}, 0},
      {"a usage error", {}, {"-x"}, 2},
      {"missing input files", {}, {}, 1},
  };
  for (const Case& c : cases) {
    const auto result = run_verbosely(path, c.files, c.arguments);
    EXPECT_EQ(result.exit_status, c.exit_status) << c.what;
    EXPECT_THAT(result.standard_error, Not(HasSubstr(kSetUpMark))) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(, BlasSetUp, testing_support::both_programs, testing_support::program_name);

// gradcheck differentiates the loop form of the three-body term and multiplies no matrices;
// jastrow evaluates the matrix-product form too.
TEST(BlasSetUpInARun, OnceWhereTheRunMultipliesMatricesOnly) {
#if !JASTROW_BLAS_SET_UP_ON_FIRST_USE
  GTEST_SKIP() << "the linked BLAS sets itself up before main";
#endif
  const auto jastrow = run_verbosely(testing_support::jastrow_path(), testing_support::example_inputs(), {});
  EXPECT_EQ(jastrow.exit_status, 0);
  const std::string& err = jastrow.standard_error;
  ASSERT_THAT(err, HasSubstr(kSetUpMark));
  EXPECT_EQ(err.find(kSetUpMark), err.rfind(kSetUpMark));

  const auto gradcheck = run_verbosely(testing_support::gradcheck_path(), testing_support::example_inputs(), {});
  EXPECT_EQ(gradcheck.exit_status, 0);
  EXPECT_THAT(gradcheck.standard_error, Not(HasSubstr(kSetUpMark)));
}

}  // namespace
