// The jastrow program: the order in which its requests build the entities, the input files
// it reads, its output end to end, and its stop on bad input.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "programs/lib/bodies.hpp"

namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::vector<double> numbers_of(const std::vector<std::string>& lines, std::size_t first, std::size_t count) {
  std::vector<double> numbers;
  for (std::size_t n = first; n < first + count; ++n) {
    std::istringstream stream(lines[n]);
    for (double value; stream >> value;) numbers.push_back(value);
  }
  return numbers;
}

class JastrowBodyTest : public testing_support::CoreTest {
 protected:
  testing_support::InputDirectory inputs{testing_support::example_inputs()};
};

TEST_F(JastrowBodyTest, BuildsEveryEntityOnceInDependencyOrder) {
  evaluation::jastrow(g, record_sink);
  EXPECT_THAT(trace.builds,
              ElementsAre("nelec", "nnuc", "ncord", "elec_coord", "nuc_coord", "elnuc_dist", "kappa", "rescale_een_n",
                          "elnuc_dist_deriv_e", "rescale_een_n_deriv_e", "typenuc", "nbord", "naord", "dim_cord_vect",
                          "aord_vect", "cord_vect_lkp", "elec_dist", "rescale_een_e_ij", "rescale_een_e",
                          "elec_dist_deriv_e", "rescale_een_e_deriv_e", "factor_een_blas", "rescale_een_e_deriv_e_t",
                          "factor_een_deriv_e", "factor_een_deriv_e_ref", "factor_een", "kappa_inv", "asymp_jasb",
                          "rescale_ee", "nelec_up", "factor_ee", "rescale_en", "factor_en", "jastrow_full"));
}

TEST_F(JastrowBodyTest, OpensEachInputFileOnceInOrder) {
  evaluation::jastrow(g, record_sink);
  EXPECT_THAT(trace.opened_files, ElementsAre("elec_coord.txt", "geometry.txt", "jast_coeffs.txt"));
}

// 4 records of the total factor's build, then 8 statements: four texts, the value and
// three arrays of 40 values at four to a line.
TEST(JastrowProgram, PrintsTheTermsTheFactorAndTheThreeDerivativeArrays) {
  const testing_support::RunResult run =
      testing_support::run_program(testing_support::jastrow_path(), testing_support::example_inputs());
  ASSERT_EQ(run.exit_status, 0) << run.standard_error;
  EXPECT_EQ(run.standard_error, "");
  const std::vector<std::string> lines = lines_of(run.standard_output);
  ASSERT_EQ(lines.size(), 4u + 5u + 3u * 10u);

  EXPECT_THAT(lines[0], StartsWith(" J_ee = "));
  EXPECT_THAT(lines[1], StartsWith(" J_en = "));
  EXPECT_THAT(lines[2], StartsWith(" J_een = "));
  EXPECT_THAT(lines[3], StartsWith(" J = J_ee + J_en + J_een = "));
  EXPECT_EQ(lines[4], " The total Jastrow factor");
  EXPECT_EQ(lines[6], " REF");
  EXPECT_EQ(lines[17], " X");
  EXPECT_EQ(lines[28], " BLAS");

  // The sum is the logarithm of the factor.
  const double sum = std::stod(lines[3].substr(std::string(" J = J_ee + J_en + J_een = ").size()));
  EXPECT_NEAR(std::log(std::stod(lines[5])), sum, 1e-14 * std::abs(sum));

  for (std::size_t block : {7u, 18u, 29u})
    for (std::size_t line = block; line < block + 10; ++line)
      EXPECT_EQ(numbers_of(lines, line, 1).size(), 4u) << "line " << line + 1;

  // The copy prints as the matrix-product array, character for character; the reference
  // loops agree with it to floating-point accuracy.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 18, lines.begin() + 28),
            std::vector<std::string>(lines.begin() + 29, lines.begin() + 39));
  const std::vector<double> ref = numbers_of(lines, 7, 10);
  const std::vector<double> blas = numbers_of(lines, 29, 10);
  ASSERT_EQ(ref.size(), 40u);
  for (std::size_t n = 0; n < ref.size(); ++n) EXPECT_NEAR(ref[n], blas[n], 1e-14) << "value " << n + 1;
}

struct BadInputCase {
  const char* name;
  std::vector<const char*> present;                 ///< example files written
  std::map<std::string, std::string> replaced;      ///< files written with other content
  const char* reported_file;
};
void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

class JastrowBadInput : public ::testing::TestWithParam<BadInputCase> {};

// Input errors stop the run before any record: exit status 1, nothing on standard output,
// the first file in reading order named on standard error.
TEST_P(JastrowBadInput, StopsNamingTheFirstBadFile) {
  const BadInputCase& c = GetParam();
  std::map<std::string, std::string> files;
  for (const char* name : c.present) files[name] = testing_support::example_file(name);
  for (const auto& [name, content] : c.replaced) files[name] = content;
  const testing_support::RunResult run = testing_support::run_program(testing_support::jastrow_path(), files);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.standard_output, "");
  EXPECT_THAT(run.standard_error, StartsWith(std::string("jastrow: ") + c.reported_file + ":"));
}

// 34 of the 35 coefficients: the three-body group ends one value short.
const char* const kShortCoefficients =
    "-0.45 0.81 0.02 -0.01 0.003 -0.0005\n"
    "0.5 1.19 0.03 -0.006 0.001 0.0002\n"
    "0.01 -0.01 0.009 0.004 -0.007 0.003 -0.002 0.005 0.001 -0.003 0.001\n"
    "0.002 -0.0009 0.001 -0.002 0.0006 0.0008 -0.001 0.0004 -0.0003 0.0005 0.0002\n";

INSTANTIATE_TEST_SUITE_P(, JastrowBadInput,
    ::testing::Values(BadInputCase{"all_three_missing", {}, {}, "elec_coord.txt"},
                      BadInputCase{"electrons_missing", {"geometry.txt", "jast_coeffs.txt"}, {}, "elec_coord.txt"},
                      BadInputCase{"geometry_coefficients_missing", {"elec_coord.txt"}, {}, "geometry.txt"},
                      BadInputCase{"coefficients_missing", {"elec_coord.txt", "geometry.txt"}, {}, "jast_coeffs.txt"},
                      BadInputCase{"electron_coordinate_not_a_number",
                                   {"geometry.txt", "jast_coeffs.txt"},
                                   {{"elec_coord.txt", "0.1 0.2 0.3\n0.4 x 0.6\n"}},
                                   "elec_coord.txt"},
                      BadInputCase{"coefficients_one_short",
                                   {"elec_coord.txt", "geometry.txt"},
                                   {{"jast_coeffs.txt", kShortCoefficients}},
                                   "jast_coeffs.txt"}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
