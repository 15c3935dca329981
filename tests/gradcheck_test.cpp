// gradcheck: its seventeen records, the values they carry, the files it reads and how
// often, and its runs on missing or bad input.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "entities/protocol.hpp"
#include "entities/records.hpp"
#include "entities/state.hpp"
#include "entities/touches.hpp"
#include "programs/lib/bodies.hpp"
#include "tests/fixtures.hpp"

namespace {

using testing_support::example_inputs;
using testing_support::gradcheck_path;
using testing_support::run_program;
using ::testing::ElementsAre;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

double real_of(const std::string& record) { return std::stod(record); }

/// The example files without "geometry.txt", which gradcheck never reads.
std::map<std::string, std::string> gradcheck_inputs() {
  std::map<std::string, std::string> files = example_inputs();
  files.erase("geometry.txt");
  return files;
}

// The layout: the title, four records per coordinate, four for the Laplacian; labels
// exactly as they stand, each record beginning with one blank.
TEST(GradcheckProgram, WritesSeventeenRecordsInOrder) {
  const testing_support::RunResult run = run_program(gradcheck_path(), gradcheck_inputs());
  ASSERT_EQ(run.exit_status, 0) << run.standard_error;
  EXPECT_EQ(run.standard_error, "");
  const std::vector<std::string> records = lines_of(run.standard_output);
  ASSERT_EQ(records.size(), 17u) << run.standard_output;

  EXPECT_EQ(records[0], " Derivatives test");
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(records[1 + 4 * k], " Deriv factor_ee ");
    EXPECT_EQ(records[4 + 4 * k], " ");
  }
  EXPECT_EQ(records[13], " Lapl factor_ee ");
  EXPECT_EQ(records[16], " ");
  for (std::size_t r : {2u, 3u, 6u, 7u, 10u, 11u, 14u, 15u}) {
    EXPECT_EQ(records[r].front(), ' ');
    EXPECT_EQ(records[r], " " + tavo::format_real(real_of(records[r]))) << "record " << r + 1;
  }
}

// Each finite difference agrees with the analytic value printed after it, within the
// effect of the +dt shift at which the analytic gradient is taken and of the
// difference error.
TEST(GradcheckProgram, FiniteDifferencesAgreeWithTheAnalyticValues) {
  const testing_support::RunResult run = run_program(gradcheck_path(), gradcheck_inputs());
  ASSERT_EQ(run.exit_status, 0) << run.standard_error;
  const std::vector<std::string> records = lines_of(run.standard_output);
  ASSERT_EQ(records.size(), 17u);
  for (std::size_t k = 0; k < 4; ++k) {
    const double numeric = real_of(records[2 + 4 * k]);
    const double analytic = real_of(records[3 + 4 * k]);
    EXPECT_NEAR(numeric, analytic, 1e-4) << "block " << k + 1;
    EXPECT_GT(std::fabs(analytic), 1e-2) << "block " << k + 1;
  }
}

// Without the three-body coefficients' file a run stops; without the geometry it does
// not, and the other files are needed, reported with the program, the file and the line.
TEST(GradcheckProgram, BadInputStopsTheRunWithOneLineOnStandardError) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    const char* message_start;
  };
  std::map<std::string, std::string> no_coefficients = gradcheck_inputs();
  no_coefficients.erase("jast_coeffs.txt");
  std::map<std::string, std::string> no_coordinates = gradcheck_inputs();
  no_coordinates.erase("elec_coord.txt");
  std::map<std::string, std::string> bad_coordinate = gradcheck_inputs();
  bad_coordinate["elec_coord.txt"] =
      "0.1 0.2 0.3\n0.4 0.5 0.6\n0.7 0.8 zero\n1 2 3\n4 5 6\n7 8 9\n-1 -2 -3\n-4 -5 -6\n-7 -8 -9\n0 0 1\n";
  std::map<std::string, std::string> short_coordinates = gradcheck_inputs();
  short_coordinates["elec_coord.txt"] = "0.1 0.2 0.3\n0.4 0.5 0.6\n";
  std::map<std::string, std::string> coefficients_on_one_line = gradcheck_inputs();
  std::string one_line;
  for (int n = 1; n <= 35; ++n) one_line += " 0.01";
  coefficients_on_one_line["jast_coeffs.txt"] = one_line + "\n";

  const Case cases[] = {
      {"no coefficient file", no_coefficients, "gradcheck: jast_coeffs.txt: "},
      {"no coordinate file", no_coordinates, "gradcheck: elec_coord.txt: "},
      {"text for a coordinate", bad_coordinate, "gradcheck: elec_coord.txt:3: "},
      {"two electrons of ten", short_coordinates, "gradcheck: elec_coord.txt:2: "},
      {"all coefficients on one line", coefficients_on_one_line, "gradcheck: jast_coeffs.txt:1: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing_support::RunResult run = run_program(gradcheck_path(), c.files);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.standard_output, "");
    const std::vector<std::string> lines = lines_of(run.standard_error);
    ASSERT_EQ(lines.size(), 1u) << run.standard_error;
    EXPECT_THAT(lines[0], ::testing::StartsWith(c.message_start));
    EXPECT_EQ(run.standard_error.back(), '\n');
  }
}

// The body in-process: what it reads, how often, and which configuration each analytic
// value belongs to.
class GradcheckBodyTest : public testing_support::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    inputs_ = std::make_unique<testing_support::InputDirectory>(gradcheck_inputs());
  }
  void TearDown() override {
    inputs_.reset();
    CoreTest::TearDown();
  }
  std::int64_t builds_of(const std::string& entity) const {
    return std::count(trace.builds.begin(), trace.builds.end(), entity);
  }
  /// A fresh core in the same directory, for a run of the body after a computation of
  /// the test's own.
  void restart_for_body() { restart(); }
  std::unique_ptr<testing_support::InputDirectory> inputs_;
};

// The coefficient file first, then the coordinates, each once, although the coordinates
// change nine times; every change rebuilds the distances and the term, never the
// coefficients or the asymptotic values; the geometry is never read.
TEST_F(GradcheckBodyTest, ReadsEachFileOnceAndRebuildsAfterEveryDisplacement) {
  gradcheck::jastrow(g, record_sink);
  EXPECT_THAT(trace.opened_files, ElementsAre("jast_coeffs.txt", "elec_coord.txt"));
  EXPECT_EQ(builds_of("elec_coord"), 1);
  EXPECT_EQ(builds_of("aord_vect"), 1);
  EXPECT_EQ(builds_of("asymp_jasb"), 1);
  EXPECT_EQ(builds_of("kappa_inv"), 1);
  for (const char* rebuilt : {"elec_dist", "rescale_ee", "elec_dist_deriv_e", "rescale_ee_deriv_e", "factor_ee",
                              "factor_ee_deriv_e"})
    EXPECT_EQ(builds_of(rebuilt), 10) << rebuilt;
  EXPECT_EQ(builds_of("nuc_coord"), 0);
  EXPECT_EQ(builds_of("factor_een"), 0);
}

// Only electron 1 moves, and it ends where it started up to the last bits of the
// subtraction that brings it back.
TEST_F(GradcheckBodyTest, OnlyElectronOneMovesAndComesBack) {
  tavo::request(g, tavo::Provider::elec_coord);
  std::vector<double> read;
  for (std::int32_t k = 1; k <= 3; ++k)
    for (std::int32_t i = 1; i <= 10; ++i) read.push_back(g.elec_coord(i, k));
  gradcheck::jastrow(g, record_sink);
  std::size_t n = 0;
  for (std::int32_t k = 1; k <= 3; ++k)
    for (std::int32_t i = 1; i <= 10; ++i, ++n) {
      if (i == 1)
        EXPECT_NEAR(g.elec_coord(i, k), read[n], 1e-15) << "coordinate " << k;
      else
        EXPECT_EQ(g.elec_coord(i, k), read[n]) << "electron " << i << " coordinate " << k;
    }
}

// The analytic gradient printed for coordinate k is the one rebuilt with that coordinate
// at +dt, not the one at the configuration read; each printed finite difference is close
// to the gradient at the configuration read.
TEST_F(GradcheckBodyTest, AnalyticGradientIsTakenAtThePlusShift) {
  tavo::request(g, tavo::Provider::factor_ee_deriv_e);
  double at_read[5];
  for (std::int32_t r = 1; r <= 4; ++r) at_read[r] = g.factor_ee_deriv_e(r, 1);
  double at_shift[4];
  for (std::int32_t k = 1; k <= 3; ++k) {
    // The coordinate goes where the body puts it, and comes back the way the body brings
    // it back, so that the later coordinates see the same configuration.
    double& coordinate = g.elec_coord(1, k);
    coordinate = coordinate - 1.0e-4;
    coordinate = coordinate + 2.0e-4;
    tavo::touch_elec_coord(g);
    tavo::request(g, tavo::Provider::factor_ee_deriv_e);
    at_shift[k] = g.factor_ee_deriv_e(k, 1);
    coordinate = coordinate - 1.0e-4;
    tavo::touch_elec_coord(g);
  }

  restart_for_body();
  gradcheck::jastrow(g, record_sink);
  const std::vector<std::string> records = lines_of(out.str());
  ASSERT_EQ(records.size(), 17u);
  for (std::int32_t k = 1; k <= 3; ++k) {
    const std::size_t block = 4 * static_cast<std::size_t>(k - 1);
    EXPECT_EQ(records[3 + block], " " + tavo::format_real(at_shift[k])) << "coordinate " << k;
    EXPECT_NE(at_shift[k], at_read[k]);
    EXPECT_NEAR(real_of(records[2 + block]), at_read[k], 1e-7) << "coordinate " << k;
  }
  EXPECT_NEAR(real_of(records[14]), at_read[4], 1e-5);
  EXPECT_NEAR(real_of(records[15]), at_read[4], 1e-12);
}

}  // namespace
