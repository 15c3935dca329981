// The coefficient file and the three-body coefficient table: the number of coefficients
// for each three-body order, the three reads of the file, and where each packed
// coefficient lands in the table.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "entities/protocol.hpp"
#include "entities/state.hpp"
#include "fixtures.hpp"
#include "system/constants.hpp"
#include "system/input_error.hpp"

namespace {
using tavo::Provider;
using testing_support::CoreTest;
using testing_support::InputDirectory;

std::string numbers(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) text += std::to_string(i) + (i < last ? " " : "");
  return text;
}

std::map<std::string, std::string> coefficient_file(const std::string& content) {
  return {{"jast_coeffs.txt", content}};
}

// The number of accepted triples for each three-body order.
class ThreeBodyCount : public CoreTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(ThreeBodyCount, IsTheNumberOfAcceptedTriples) {
  const auto [ncord, count] = GetParam();
  g.system.ncord = ncord;
  tavo::request(g, Provider::dim_cord_vect);
  EXPECT_EQ(g.dim_cord_vect, count);
}

INSTANTIATE_TEST_SUITE_P(, ThreeBodyCount,
                         ::testing::Values(std::pair{0, 0}, std::pair{1, 0}, std::pair{2, 2}, std::pair{3, 6},
                                           std::pair{4, 13}, std::pair{5, 23}, std::pair{6, 37}, std::pair{7, 55},
                                           std::pair{8, 78}),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& test) {
                           return "ncord" + std::to_string(test.param.first);
                         });

using CoefficientFile = CoreTest;

// Six, six and twenty-three numbers, the last group spread over lines with a break inside.
TEST_F(CoefficientFile, ThreeGroupsInFileOrder) {
  InputDirectory directory(coefficient_file(numbers(1, 6) + "\n" + numbers(7, 12) + "\n" + numbers(13, 20) + "\n" +
                                            numbers(21, 30) + "\n" + numbers(31, 35) + "\n"));
  tavo::request(g, Provider::aord_vect);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(g.aord_vect(i, 1), i);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(g.bord_vect(i), 6 + i);
  for (int i = 1; i <= 23; ++i) EXPECT_EQ(g.cord_vect(i, 1), 12 + i);
}

TEST_F(CoefficientFile, TheSeventhNumberOfTheFirstLineIsDiscarded) {
  InputDirectory directory(coefficient_file(numbers(1, 7) + "\n" + numbers(8, 13) + "\n" + numbers(14, 36) + "\n"));
  tavo::request(g, Provider::aord_vect);
  EXPECT_EQ(g.aord_vect(6, 1), 6);
  EXPECT_EQ(g.bord_vect(1), 8);
  EXPECT_EQ(g.cord_vect(1, 1), 14);
  EXPECT_EQ(g.cord_vect(23, 1), 36);
}

struct BadCoefficientFile {
  const char* name;
  std::string content;
  std::string message;
};

void PrintTo(const BadCoefficientFile& c, std::ostream* os) { *os << c.name; }

class BadCoefficients : public CoreTest, public ::testing::WithParamInterface<BadCoefficientFile> {};

TEST_P(BadCoefficients, StopTheBuildWithOneLine) {
  InputDirectory directory(coefficient_file(GetParam().content));
  try {
    tavo::request(g, Provider::cord_vect_lkp);
    FAIL() << "expected: " << GetParam().message;
  } catch (const tavo::InputError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().message);
  }
  EXPECT_FALSE(tavo::is_built(g, Provider::aord_vect));
}

INSTANTIATE_TEST_SUITE_P(, BadCoefficients,
    ::testing::Values(
        BadCoefficientFile{"AllThirtyFiveOnOneLine", numbers(1, 35) + "\n",
                           "jast_coeffs.txt:1: expected electron-electron coefficient 1 of 6, found end of file"},
        BadCoefficientFile{"AnElectronNucleusCoefficientMissing", "1 2 3 4 5\n",
                           "jast_coeffs.txt:1: expected electron-nucleus coefficient 6 of 6, found end of file"},
        BadCoefficientFile{"ThreeBodyGroupShort", numbers(1, 6) + "\n" + numbers(7, 12) + "\n" + numbers(13, 30) + "\n",
                           "jast_coeffs.txt:3: expected three-body coefficient 19 of 23, found end of file"},
        BadCoefficientFile{"ThreeBodyCoefficientEmpty",
                           numbers(1, 6) + "\n" + numbers(7, 12) + "\n" + numbers(13, 28) + "\n29,,30\n",
                           "jast_coeffs.txt:4: expected three-body coefficient 18 of 23, found an empty value between "
                           "two commas"},
        BadCoefficientFile{"FortranNotANumber", numbers(1, 6) + "\n7 8 NaN 10 11 12\n",
                           "jast_coeffs.txt:2: expected electron-electron coefficient 3 of 6, found 'NaN'"},
        BadCoefficientFile{"NoFile", "", "jast_coeffs.txt:1: expected electron-nucleus coefficient 1 of 6, found end of "
                                         "file (the file is empty)"}),
    [](const ::testing::TestParamInfo<BadCoefficientFile>& test) { return std::string(test.param.name); });

// A program stops at the first bad input with the message on standard error, exit status 1
// and no output: gradcheck reads the coefficient file first.
TEST(CoefficientFileInAProgram, ABadFileStopsTheRunWithItsMessage) {
  const testing_support::RunResult run =
      testing_support::run_program(testing_support::gradcheck_path(), {{"jast_coeffs.txt", numbers(1, 35) + "\n"}});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.standard_error,
            "gradcheck: jast_coeffs.txt:1: expected electron-electron coefficient 1 of 6, found end of file\n");
  EXPECT_EQ(run.standard_output, "");
}

// The packed order: row cindex holds the (l, k, p) cell that receives coefficient cindex.
struct PackedRow {
  int cindex, l, k, p;
};
const std::vector<PackedRow> kPackedOrder = {
    {1, 1, 1, 2},  {2, 0, 0, 2},  {3, 1, 2, 3},  {4, 2, 1, 3},  {5, 0, 1, 3},  {6, 1, 0, 3},
    {7, 1, 3, 4},  {8, 2, 2, 4},  {9, 0, 2, 4},  {10, 3, 1, 4}, {11, 1, 1, 4}, {12, 2, 0, 4},
    {13, 0, 0, 4}, {14, 1, 4, 5}, {15, 2, 3, 5}, {16, 0, 3, 5}, {17, 3, 2, 5}, {18, 1, 2, 5},
    {19, 4, 1, 5}, {20, 2, 1, 5}, {21, 0, 1, 5}, {22, 3, 0, 5}, {23, 1, 0, 5},
};

using ThreeBodyTable = CoreTest;

// With the three-body coefficients 1 to 23 in the file, every cell of the table holds the
// number of the coefficient packed for it, and every other cell is 0.
TEST_F(ThreeBodyTable, EachPackedCoefficientLandsInTheCellOfItsTriple) {
  std::string three_body;
  for (int c = 1; c <= 23; ++c) three_body += std::to_string(c) + (c % 5 == 0 ? "\n" : " ");
  InputDirectory directory(coefficient_file("0.5 1 2 3 4 5\n0.25 1 2 3 4 5\n" + three_body + "\n"));
  tavo::request(g, Provider::cord_vect_lkp);

  ASSERT_EQ(g.cord_vect_lkp.size(), 5u * 5u * 4u);
  std::map<std::tuple<int, int, int>, int> packed;
  for (const PackedRow& row : kPackedOrder) packed[{row.l, row.k, row.p}] = row.cindex;
  for (int p = 2; p <= 5; ++p)
    for (int k = 0; k <= 4; ++k)
      for (int l = 0; l <= 4; ++l) {
        const auto cell = packed.find({l, k, p});
        const double expected = cell == packed.end() ? 0.0 : cell->second;
        EXPECT_EQ(g.cord_vect_lkp(l, k, p, 1), expected) << "cell (" << l << "," << k << "," << p << ",1)";
      }
  EXPECT_EQ(g.cord_vect_lkp(1, 1, 2, 1), 1.0) << "the first three-body number";
  EXPECT_EQ(g.cord_vect_lkp(1, 0, 5, 1), 23.0) << "the 23rd three-body number";
  EXPECT_EQ(g.cord_vect_lkp(0, 1, 2, 1), 0.0) << "p - k - l odd";
  EXPECT_EQ(g.cord_vect_lkp(2, 0, 2, 1), 0.0) << "k = 0 and l > p - 2";
  EXPECT_EQ(g.cord_vect_lkp(3, 1, 2, 1), 0.0) << "l > p - k although p - k - l is even";
}

// A table that already held values is cleared before the coefficients are spread: storage
// is not cleared when it is created, so a cell that is not a triple must be set by the build.
TEST_F(ThreeBodyTable, CellsThatAreNotTriplesAreZeroedByTheBuild) {
  InputDirectory directory(coefficient_file(numbers(1, 6) + "\n" + numbers(7, 12) + "\n" + numbers(13, 35) + "\n"));
  tavo::request(g, Provider::aord_vect);
  tavo::provide(g, Provider::cord_vect_lkp);
  g.cord_vect_lkp.fill(-1.0);
  // A second build into the same storage, as after an invalidation.
  g.bld_cord_vect_lkp();
  EXPECT_EQ(g.cord_vect_lkp(0, 1, 2, 1), 0.0);
  EXPECT_EQ(g.cord_vect_lkp(4, 4, 5, 1), 0.0);
  EXPECT_EQ(g.cord_vect_lkp(1, 1, 2, 1), 13.0);
}

}  // namespace
