// What both programs write, as a whole process: standard output that cannot be written
// ends in a message and a non-zero exit status; two runs on the same input print the same
// bytes, also under a locale with a decimal comma.

#include <locale.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <locale>
#include <sstream>
#include <string>

#include "entities/run_errors.hpp"
#include "fixtures.hpp"
#include "programs/lib/bodies.hpp"

namespace {

using ::testing::HasSubstr;
using testing_support::ChildOutput;
using testing_support::ChildRun;
using testing_support::run_child;

constexpr const char* kDecimalCommaLocale = "de_DE.UTF-8";

bool locale_installed(const char* name) {
  const locale_t locale = newlocale(LC_ALL_MASK, name, nullptr);
  if (locale == nullptr) return false;
  freelocale(locale);
  return true;
}

class OutputStream : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    path = GetParam() == "gradcheck" ? testing_support::gradcheck_path() : testing_support::jastrow_path();
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not built";
  }
  std::string path;
};

void expect_output_failure(const std::string& program, const testing_support::RunResult& run) {
  EXPECT_EQ(run.exit_status, tavo::kExitOutputFailure);
  EXPECT_EQ(run.standard_error, program + ": standard output could not be written\n");
}

TEST_P(OutputStream, AFullDeviceIsAReportedFailure) {
  expect_output_failure(GetParam(),
                        testing_support::run_program(path, testing_support::example_inputs(), {}, "/dev/full"));
}

TEST_P(OutputStream, APipeNobodyReadsIsAReportedFailureNotADeathBySignal) {
  ChildRun run;
  run.files = testing_support::example_inputs();
  run.output = ChildOutput::closed_pipe;
  expect_output_failure(GetParam(), run_child(path, run));
}

TEST_P(OutputStream, TwoRunsPrintTheSameBytesWhateverTheLocale) {
  ASSERT_TRUE(locale_installed(kDecimalCommaLocale))
      << "locale " << kDecimalCommaLocale << " is not installed (scripts/install-deps.sh installs locales-all)";
  ChildRun run;
  run.files = testing_support::example_inputs();
  const auto first = run_child(path, run);
  const auto second = run_child(path, run);
  run.environment = {{"LC_ALL", kDecimalCommaLocale}, {"LANG", kDecimalCommaLocale}};
  const auto decimal_comma = run_child(path, run);
  ASSERT_EQ(first.exit_status, 0) << first.standard_error;
  EXPECT_FALSE(first.standard_output.empty());
  EXPECT_TRUE(second.standard_output == first.standard_output) << "a second run printed other bytes";
  EXPECT_EQ(decimal_comma.exit_status, 0) << decimal_comma.standard_error;
  EXPECT_TRUE(decimal_comma.standard_output == first.standard_output) << "the locale changed the output";
}

INSTANTIATE_TEST_SUITE_P(, OutputStream, testing_support::both_programs, testing_support::program_name);

// The record writer and the readers in a process whose C and C++ locales both use a
// decimal comma, and with a records stream of that locale: the same records as a program
// run, which uses neither.
class DecimalCommaLocale : public testing_support::CoreTest {
 protected:
  void SetUp() override {
    if (!locale_installed(kDecimalCommaLocale))
      FAIL() << "locale " << kDecimalCommaLocale << " is not installed";
    CoreTest::SetUp();
    previous_c_locale = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, kDecimalCommaLocale);
    previous_locale = std::locale::global(std::locale(kDecimalCommaLocale));
    out.imbue(std::locale(kDecimalCommaLocale));
  }
  void TearDown() override {
    std::locale::global(previous_locale);
    std::setlocale(LC_ALL, previous_c_locale.c_str());
    CoreTest::TearDown();
  }
  std::string previous_c_locale;
  std::locale previous_locale;
};

TEST_F(DecimalCommaLocale, GradcheckBodyWritesTheSameRecords) {
  const auto program_run =
      testing_support::run_program(testing_support::gradcheck_path(), testing_support::example_inputs());
  testing_support::InputDirectory inputs(testing_support::example_inputs());
  gradcheck::jastrow(g, record_sink);
  EXPECT_TRUE(out.str() == program_run.standard_output) << out.str();
}

}  // namespace
