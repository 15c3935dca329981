// The builds that read the position files and the distance tables made from them: what
// they store where, the errors they stop with, and that each file is read only once.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "entities/protocol.hpp"
#include "entities/state.hpp"
#include "entities/touches.hpp"
#include "fixtures.hpp"
#include "system/constants.hpp"
#include "system/input_error.hpp"

namespace {
using tavo::Provider;
using testing_support::CoreTest;
using testing_support::InputDirectory;

using Position = std::array<double, 3>;

// Electron 1 and electron 3 coincide; electron 2 is 5 from them; electron 4 sits on
// nucleus 2; electron 1 is 3 from nucleus 1. The others are plain inexact decimals.
const std::vector<Position> kElectrons = {
    {0.0, 0.0, 0.0},      {3.0, 4.0, 0.0},      {0.0, 0.0, 0.0},     {0.75, -0.25, 1.125},      {-0.41, 0.93, 0.27},
    {0.61, -0.77, -1.3},  {1.9, 0.1, -0.35},    {-1.1, -0.6, 0.85},  {0.05, 2.2, -0.45},    {-0.33, -1.7, 1.6},
};
// Nucleus 1 lies at (1, 2, 2) from electron 1 at the origin, so the squared distance is 1 + 4 + 4
// = 9 and the root is exactly 3. Nucleus 2 repeats electron 4's coordinates, which binary doubles
// hold exactly. That is why the tests may compare these distances with EXPECT_EQ instead of a
// tolerance.
const std::vector<Position> kNuclei = {{1.0, 2.0, 2.0}, {0.75, -0.25, 1.125}};

// Seventeen significant digits are enough for a double to survive the trip through text, so the
// tests can demand exact equality with the arrays above. The longest result, with sign, point and
// a three-digit exponent, takes 24 characters and fits the buffer with its terminator.
std::string decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string position_file(const std::vector<Position>& positions) {
  std::string text;
  for (const Position& p : positions) text += decimal(p[0]) + " " + decimal(p[1]) + " " + decimal(p[2]) + "\n";
  return text;
}

// The three lines hold 6, 6 and 23 values, 35 in all. The tests need them only so that builds
// depending on the coefficients can run; no expectation here looks at the numbers.
std::string coefficient_file() {
  return "1 2 3 4 5 6\n"
         "7 8 9 10 11 12\n"
         "13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35\n";
}

// Each call returns a fresh map, so a test can replace or erase one entry without affecting the
// others.
std::map<std::string, std::string> input_files() {
  return {{"elec_coord.txt", position_file(kElectrons)},
          {"geometry.txt", position_file(kNuclei)},
          {"jast_coeffs.txt", coefficient_file()}};
}

// Iterating over the directory itself takes a descriptor, which shows up in the listing, so the
// count is one too high. It is meaningful only when compared with another count from this
// function. Relies on Linux's /proc.
int open_descriptors() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

using InputFiles = CoreTest;

TEST_F(InputFiles, ElectronCoordinatesAreOneElectronPerLineInElectronOrder) {
  InputDirectory directory(input_files());
  tavo::request(g, Provider::elec_coord);
  for (int i = 1; i <= 10; ++i)
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(g.elec_coord(i, c), kElectrons[i - 1][c - 1]) << "electron " << i << " axis " << c;
  // Column-major: the ten x coordinates first, then the y, then the z.
  EXPECT_EQ(g.elec_coord.data()[1], kElectrons[1][0]);
  // Offset 13 skips the ten x values and lands on the y of electron 4, -0.25.
  EXPECT_EQ(g.elec_coord.data()[10 + 3], kElectrons[3][1]);
}

TEST_F(InputFiles, ElectronDistancesAreExactlySymmetricWithAZeroDiagonal) {
  InputDirectory directory(input_files());
  tavo::request(g, Provider::elec_dist);
  for (int i = 1; i <= 10; ++i) {
    // Comparing bits is stricter than comparing doubles: -0.0 would equal 0.0 as a double but
    // fails here. In the loop below it also demands that (i, j) and (j, i) were rounded
    // identically.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(g.elec_dist(i, i)), 0u) << "diagonal " << i;
    for (int j = 1; j <= 10; ++j)
      EXPECT_EQ(std::bit_cast<std::uint64_t>(g.elec_dist(i, j)), std::bit_cast<std::uint64_t>(g.elec_dist(j, i)))
          << i << "," << j;
  }
  // Differences of 3 and 4 give 9 + 16 = 25, so the root is exact and no tolerance is needed.
  EXPECT_EQ(g.elec_dist(1, 2), 5.0);
  EXPECT_EQ(g.elec_dist(1, 3), 0.0) << "two electrons at the same position";
  // Zero-based entries 5 and 8 are electrons 6 and 9. Their distance is about 3.14, where
  // neighbouring doubles are 4.4e-16 apart, so the tolerance of 1e-15 leaves room for two steps of
  // rounding.
  const Position& a = kElectrons[5];
  const Position& b = kElectrons[8];
  EXPECT_NEAR(g.elec_dist(6, 9), std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]), 1e-15);
}

TEST_F(InputFiles, ElectronNucleusDistancesAreByElectronThenNucleus) {
  InputDirectory directory(input_files());
  tavo::request(g, Provider::elnuc_dist);
  EXPECT_EQ(g.elnuc_dist(1, 1), 3.0);
  EXPECT_EQ(g.elnuc_dist(4, 2), 0.0) << "an electron on a nucleus";
  for (int a = 1; a <= 2; ++a)
    for (int i = 1; i <= 10; ++i) {
      const Position& e = kElectrons[i - 1];
      const Position& n = kNuclei[a - 1];
      EXPECT_NEAR(g.elnuc_dist(i, a), std::hypot(e[0] - n[0], e[1] - n[1], e[2] - n[2]), 1e-15) << i << "," << a;
    }
  // Offset 13 is electron 4 in the second column of ten, the pair at distance zero. With the
  // nucleus index fastest, the same offset would be electron 7 and nucleus 2, which are apart.
  EXPECT_EQ(g.elnuc_dist.data()[10 + 3], 0.0) << "electron index fastest";
}

// A case fills either nuclei or error; the other stays empty, and the test uses that to tell which
// result is due.
struct GeometryCase {
  const char* name;
  std::string content;
  std::optional<std::array<Position, 2>> nuclei;  ///< the coordinates read, or
  std::string error;                              ///< the message the build stops with
};

void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

// CoreTest already brings in the gtest base class, so the parameter comes from WithParamInterface;
// TestWithParam would add a second copy of that base.
class GeometryFile : public CoreTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(GeometryFile, GivesTheNucleiOrStops) {
  const GeometryCase& c = GetParam();
  std::map<std::string, std::string> files = input_files();
  files["geometry.txt"] = c.content;
  InputDirectory directory(files);
  try {
    tavo::request(g, Provider::nuc_coord);
  } catch (const tavo::InputError& error) {
    EXPECT_EQ(std::string(error.what()), c.error);
    EXPECT_FALSE(c.nuclei.has_value());
    return;
  }
  // Reached only when the build did not throw. It has to be an ASSERT because the loop below
  // dereferences the optional.
  ASSERT_TRUE(c.nuclei.has_value()) << "expected: " << c.error;
  for (int a = 1; a <= 2; ++a)
    for (int axis = 1; axis <= 3; ++axis) EXPECT_EQ(g.nuc_coord(a, axis), (*c.nuclei)[a - 1][axis - 1]);
}

// The good cases pin down that reading goes on across line ends until a nucleus has three values,
// then drops the rest of that line: in "1 2\n3 99\n5 6 7\n" the 99 is skipped and nucleus 2 starts
// at 5. Where the file ends too early, the message gives the last line present, 2, not the one
// after it.
INSTANTIATE_TEST_SUITE_P(, GeometryFile,
    ::testing::Values(
        GeometryCase{"FourOrMoreNumbersOnALine", "1 2 3 4\n5 6 7 8 9\n", {{{{1, 2, 3}, {5, 6, 7}}}}, ""},
        GeometryCase{"ANucleusSpreadOverTwoLines", "1 2\n3 99\n5 6 7\n", {{{{1, 2, 3}, {5, 6, 7}}}}, ""},
        GeometryCase{"ExtraMalformedLinesAfterTheLastNucleus", "1 2 3\n5 6 7\nnot a nucleus,,\n\x80\n",
                     {{{{1, 2, 3}, {5, 6, 7}}}}, ""},
        GeometryCase{"FewerThanSixNumbers", "1 2 3\n5 6\n", std::nullopt,
                     "geometry.txt:2: expected coordinate z of nucleus 2, found end of file"},
        GeometryCase{"NotANumber", "1 2 3\n5 six 7\n", std::nullopt,
                     "geometry.txt:2: expected coordinate y of nucleus 2, found 'six'"},
        GeometryCase{"EmptyFile", "", std::nullopt,
                     "geometry.txt:1: expected coordinate x of nucleus 1, found end of file (the file is empty)"}),
    [](const ::testing::TestParamInfo<GeometryCase>& test) { return std::string(test.param.name); });

TEST_F(InputFiles, AMissingFileStopsTheBuildThatReadsIt) {
  std::map<std::string, std::string> files = input_files();
  files.erase("geometry.txt");
  InputDirectory directory(files);
  // This build succeeds without the geometry file, so the failure below belongs to the nucleus
  // coordinates alone.
  tavo::request(g, Provider::elec_coord);
  try {
    tavo::request(g, Provider::elnuc_dist);
    FAIL() << "elnuc_dist was built without a geometry file";
  } catch (const tavo::InputError& error) {
    EXPECT_EQ(std::string(error.what()),
              "geometry.txt: expected a readable input file, found no such file (No such file or directory)");
  }
  // Neither the build that threw nor the one that depended on it may count as built, or a later
  // request would hand out unfilled data.
  EXPECT_FALSE(tavo::is_built(g, Provider::nuc_coord));
  EXPECT_FALSE(tavo::is_built(g, Provider::elnuc_dist));
}

struct ElectronFileCase {
  const char* name;
  std::string content;
  std::string error;
};

void PrintTo(const ElectronFileCase& c, std::ostream* os) { *os << c.name; }

class BadElectronFile : public CoreTest, public ::testing::WithParamInterface<ElectronFileCase> {};

// The one-line message names the file, the line, the value the read needed and what stood there.
TEST_P(BadElectronFile, StopsWithAOneLineMessage) {
  InputDirectory directory(std::map<std::string, std::string>{{"elec_coord.txt", GetParam().content}});
  // Counted after the directory is set up, so the comparison at the end sees only what the failed
  // build left behind.
  const int before = open_descriptors();
  try {
    tavo::request(g, Provider::elec_coord);
    FAIL() << "expected: " << GetParam().error;
  } catch (const tavo::InputError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().error);
  }
  EXPECT_FALSE(tavo::is_built(g, Provider::elec_coord));
  EXPECT_EQ(open_descriptors(), before) << "the file was left open";
}

std::string nine_electrons() {
  return position_file({kElectrons.begin(), kElectrons.begin() + 9});
}

// The Junk content passes its length, 13, because a string built from the bare literal would stop
// at the NUL byte and lose the last two characters. The expected text shows that unprintable bytes
// are reported as \x escapes, which keeps the message on one line.
INSTANTIATE_TEST_SUITE_P(, BadElectronFile,
    ::testing::Values(
        ElectronFileCase{"NineElectrons", nine_electrons(),
                         "elec_coord.txt:9: expected coordinate x of electron 10, found end of file"},
        ElectronFileCase{"LettersAfterANumber", "1 2 3\n4 5 6\n7 8 9\n10 11 1.0abc\n",
                         "elec_coord.txt:4: expected coordinate z of electron 4, found '1.0abc'"},
        ElectronFileCase{"TwoCommas", "1,2,3\n4,,5,6\n",
                         "elec_coord.txt:2: expected coordinate y of electron 2, found an empty value between two commas"},
        ElectronFileCase{"Junk", std::string("1 2 3\n\x1b[31m\0\n", 13),
                         "elec_coord.txt:2: expected coordinate x of electron 2, found '\\x1B[31m\\x00'"},
        ElectronFileCase{"Empty", "", "elec_coord.txt:1: expected coordinate x of electron 1, found end of file (the file is empty)"}),
    [](const ::testing::TestParamInfo<ElectronFileCase>& test) { return std::string(test.param.name); });

// The types come from the configured system, never from a file: the fixed system's two
// nuclei of one type, or a description's list (typenuc the largest entry, a type that no
// nucleus has included).
TEST_F(InputFiles, NucleusTypesAreTheConfiguredListWhateverTheFilesHold) {
  // The directory holds no input at all, so a build that tried to read one could not succeed.
  InputDirectory directory(std::map<std::string, std::string>{});
  struct Case {
    std::vector<std::int32_t> types;
    std::int32_t typenuc;
  };
  for (const Case& c : {Case{{1, 1}, 1}, Case{{2, 1, 2}, 2}, Case{{3}, 3}, Case{{1, 4, 1, 1, 2}, 4}}) {
    // The same state serves every list, so it is restarted first, then given its types, and only
    // then asked for the build. In the last list type 3 has no nucleus, yet typenuc is 4, the
    // largest entry.
    restart();
    g.system.nucleus_types = c.types;
    tavo::request(g, Provider::typenuc);
    EXPECT_EQ(g.nnuc, static_cast<std::int32_t>(c.types.size()));
    EXPECT_EQ(g.typenuc, c.typenuc);
    ASSERT_EQ(g.typenuc_arr.size(), c.types.size());
    for (std::size_t a = 1; a <= c.types.size(); ++a) EXPECT_EQ(g.typenuc_arr(a), c.types[a - 1]);
    EXPECT_TRUE(trace.opened_files.empty());
  }
}

// Moving an electron and touching the coordinates rebuilds the distances from the moved
// configuration; no file is opened a second time and none stays open.
TEST_F(InputFiles, EachFileIsOpenedOnceAcrossTouchesAndNewRequests) {
  InputDirectory directory(input_files());
  const int before = open_descriptors();
  tavo::request(g, Provider::elnuc_dist);
  tavo::request(g, Provider::elec_dist);
  // Brings in the coefficient file, the third name in the list of opened files checked at the end.
  tavo::request(g, Provider::cord_vect_lkp);
  EXPECT_EQ(open_descriptors(), before);

  for (int move = 1; move <= 3; ++move) {
    // The shifts add up: z goes from 1.125 to 2.125, 3.125 and 4.125, so after each move the
    // distance to nucleus 2 equals the move number exactly. The touch must follow the write, since
    // it is what makes the next requests rebuild the tables.
    g.elec_coord(4, 3) += 1.0;
    tavo::touch_elec_coord(g);
    tavo::request(g, Provider::elnuc_dist);
    tavo::request(g, Provider::elec_dist);
    tavo::request(g, Provider::cord_vect_lkp);
    EXPECT_EQ(g.elnuc_dist(4, 2), static_cast<double>(move)) << "electron 4 moved off nucleus 2 along z";
    EXPECT_EQ(g.elec_dist(4, 4), 0.0);
  }
  EXPECT_EQ(trace.opened_files, (std::vector<std::string>{"elec_coord.txt", "geometry.txt", "jast_coeffs.txt"}));
  // One build before the loop plus one for each of the three moves.
  EXPECT_EQ(std::count(trace.builds.begin(), trace.builds.end(), "elnuc_dist"), 4);
  // The touched coordinates must not be built again themselves: that would put the file's values
  // back over the moved electron.
  EXPECT_EQ(std::count(trace.builds.begin(), trace.builds.end(), "elec_coord"), 1);
  EXPECT_EQ(std::count(trace.builds.begin(), trace.builds.end(), "nuc_coord"), 1);
  EXPECT_EQ(std::count(trace.builds.begin(), trace.builds.end(), "aord_vect"), 1);
  EXPECT_EQ(open_descriptors(), before);
}

}  // namespace
