// A system description that holds the whole Jastrow factor: the nuclei ([[nucleus]]) and
// the coefficients ([coefficients]) beside the sizes.
//   - the water example in both forms gives the same bytes through both programs and the
//     same system, bit for bit, through read_system; either part may be left to its file;
//   - to_toml writes a system that reads back bit for bit;
//   - the refusals of its counts and values, in one table, each at its line.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "jastrow/jastrow.hpp"
#include "system/input_error.hpp"
#include "system/system_description.hpp"

namespace {

using testing_support::RunResult;

// Held as a std::string, so a test can append a subdirectory with +, as in kExamples + "/water".
const std::string kExamples = JASTROW_EXAMPLES_DIR;

// Returns a new map from file name to contents on each call, so a caller can erase or add entries
// without disturbing another test. It holds the inputs of both forms together: system.toml relies
// on geometry.txt and jast_coeffs.txt beside it, whole.toml on neither, and the electron positions
// stay in elec_coord.txt for both.
std::map<std::string, std::string> water_files() {
  std::map<std::string, std::string> files;
  for (const char* name : {"elec_coord.txt", "geometry.txt", "jast_coeffs.txt", "system.toml", "whole.toml"})
    files[name] = testing_support::example_file(std::string("water/") + name);
  return files;
}

// Any name but "jastrow" gives the gradcheck path, so a third program needs a branch of its own
// here. Callers use the same name for the trace and for the prefix expected in standard error.
std::string program_path(const std::string& program) {
  return program == "jastrow" ? testing_support::jastrow_path() : testing_support::gradcheck_path();
}

/// Bit-for-bit equality of two lists of doubles (-0.0 and 0.0 differ).
void expect_same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  // The assertion ends this helper when the lengths differ, so the loop cannot index past the end
  // of b. It does not end the calling test, which goes on to its next check.
  ASSERT_EQ(a.size(), b.size());
  // == alone takes -0.0 and 0.0 as equal, hence the comparison of sign bits beside it. A NaN fails
  // even against an identical NaN, since NaN == NaN is false, so the lists given here must hold
  // none.
  for (std::size_t n = 0; n < a.size(); ++n)
    EXPECT_TRUE(std::signbit(a[n]) == std::signbit(b[n]) && a[n] == b[n]) << "value " << n << ": " << a[n] << " vs " << b[n];
}

// Compares without tolerance. The orders are not compared by name: they show through the parameter
// count and the length of the coefficient list, for instance orders.electron_nucleus + 1 values
// per nucleus type. Failures are non-fatal, so one run reports all the members that differ.
void expect_same_system(const jastrow::System& a, const jastrow::System& b) {
  EXPECT_EQ(a.electrons(), b.electrons());
  EXPECT_EQ(a.spin_up(), b.spin_up());
  EXPECT_EQ(a.description().nucleus_types, b.description().nucleus_types);
  EXPECT_EQ(a.description().kappa, b.description().kappa);
  EXPECT_EQ(a.description().elements, b.description().elements);
  EXPECT_EQ(a.parameter_count(), b.parameter_count());
  expect_same_bits(a.nuclear_positions(), b.nuclear_positions());
  expect_same_bits(a.coefficients(), b.coefficients());
}

TEST(WholeDescription, WaterInBothFormsIsTheSameSystemBitForBit) {
  const jastrow::SystemFiles text = jastrow::read_system(kExamples + "/water", "system.toml");
  const jastrow::SystemFiles whole = jastrow::read_system(kExamples + "/water", "whole.toml");
  expect_same_system(text.system, whole.system);
  expect_same_bits(text.positions, whole.positions);
  // One evaluator per form, given positions that were just compared bit for bit. Equal inputs take
  // the same arithmetic, so the totals are compared with EXPECT_EQ and not within a tolerance.
  jastrow::Evaluator from_text(text.system), from_whole(whole.system);
  from_text.set_positions(text.positions);
  from_whole.set_positions(whole.positions);
  EXPECT_EQ(from_text.evaluate().total, from_whole.evaluate().total);
}

TEST(WholeDescription, BothProgramsPrintTheSameBytesForBothForms) {
  // Removing the two text files shows that whole.toml is complete: if a program still opened
  // either of them for this form, its run would fail or print something else. The system.toml left
  // in the map is not the one named by --system.
  auto whole_only = water_files();
  whole_only.erase("geometry.txt");
  whole_only.erase("jast_coeffs.txt");  // a whole description needs neither
  for (const std::string program : {"jastrow", "gradcheck"}) {
    SCOPED_TRACE(program);
    const RunResult text = testing_support::run_program(program_path(program), water_files(), {"--system", "system.toml"});
    const RunResult whole = testing_support::run_program(program_path(program), whole_only, {"--system", "whole.toml"});
    // The text form is the reference, so its failure ends the test. Otherwise two runs that both
    // failed with empty output would pass the comparison of bytes below.
    ASSERT_EQ(text.exit_status, 0) << text.standard_error;
    EXPECT_EQ(whole.exit_status, 0) << whole.standard_error;
    EXPECT_EQ(whole.standard_output, text.standard_output);
  }
}

TEST(WholeDescription, EitherPartMayBeLeftToItsFile) {
  const std::string whole = testing_support::example_file("water/whole.toml");
  // The cuts are made at two comments inside whole.toml, so rewording or reordering those comments
  // in the example changes this test. The assertions below stop it before substr(npos), which
  // would throw std::out_of_range.
  const std::size_t nuclei = whole.find("# The nuclei");
  const std::size_t coefficients = whole.find("# One list per nucleus type");
  ASSERT_NE(nuclei, std::string::npos);
  ASSERT_NE(coefficients, std::string::npos);
  // Without the nuclei (their types then in nucleus_types), and without the coefficients.
  const std::string coefficients_only =
      "nucleus_types = [1, 2, 2]\n" + whole.substr(0, nuclei) + whole.substr(coefficients);
  // Everything from the coefficients' comment onward is dropped, which relies on that part being
  // the last in whole.toml. The other variant puts nucleus_types in front of the text because a
  // top-level TOML key must come before the first table header.
  const std::string nuclei_only = whole.substr(0, coefficients);
  const RunResult text = testing_support::run_program(testing_support::jastrow_path(), water_files(),
                                                      {"--system", "system.toml"});
  for (const std::string& description : {coefficients_only, nuclei_only}) {
    // Starts from the full set of files, so geometry.txt and jast_coeffs.txt are there to supply
    // whichever part the description omits. The output must then equal that of system.toml, which
    // leaves both parts to their files.
    auto files = water_files();
    files["part.toml"] = description;
    const RunResult part = testing_support::run_program(testing_support::jastrow_path(), files, {"--system", "part.toml"});
    EXPECT_EQ(part.exit_status, 0) << part.standard_error << "\n" << description;
    EXPECT_EQ(part.standard_output, text.standard_output);
  }
}

TEST(WholeDescription, ToTomlWritesASystemThatReadsBackBitForBit) {
  // Reals whose shortest forms need care: a negative zero, an integer, extremes, sums
  // that are no short decimal.
  const double awkward[] = {-0.0, 2.0, 1e-300, 0.1 + 0.2, -1.7976931348623157e308, 5e-324, 1.0 / 3.0};
  // The number of spin-up electrons is not set here, so the check at the end covers the default as
  // well as its writing. There are three nuclei but two types, hence two element names and nine
  // coordinates.
  jastrow::Description description;
  description.electrons = 3;
  description.nucleus_types = {2, 1, 2};
  // In double arithmetic this sum is 0.7999999999999999, not 0.8, so a writer that printed too few
  // digits would read back as a different kappa.
  description.kappa = 0.1 + 0.7;
  description.electron_nucleus_order = 2;
  description.electron_electron_order = 3;
  description.three_body_order = 3;
  // Names of the types that need escapes in TOML.
  description.elements = {"Fe \"high spin\"", "C\\13\t"};
  std::vector<double> coefficients(static_cast<std::size_t>(jastrow::parameter_count(description)));
  // Even n flips the sign and odd n keeps it. As the list has seven values, an odd number, an
  // entry returns with the other sign on the next round: n = 0 gives -0.0 * -1 = 0.0, and n = 7
  // gives -0.0. The electron-nucleus and electron-electron terms alone make 2 * 3 + 4 = 10
  // coefficients, enough to reach both. Negation is exact, so no bits are lost.
  for (std::size_t n = 0; n < coefficients.size(); ++n) coefficients[n] = awkward[n % 7] * (n % 2 ? 1 : -1);
  const jastrow::System system(description, {0.0, -0.0, 1e-3, 0.1 + 0.2, 1.4, -2.0, 3.0, 1.0 / 3.0, 7.0},
                               coefficients);
  // No geometry.txt or jast_coeffs.txt is supplied, so the nuclei and coefficients must come from
  // the text to_toml wrote. The positions file has three lines for the three electrons.
  std::map<std::string, std::string> files = {{"system.toml", jastrow::to_toml(system)},
                                              {"elec_coord.txt", "0 0 0\n1 0 0\n0 1 0\n"}};
  // A named object, so that it lasts beyond this statement: the read below is from ".", which has
  // to be the directory that holds these files.
  const testing_support::InputDirectory directory(files);
  const jastrow::SystemFiles read = jastrow::read_system(".", "system.toml");
  expect_same_system(read.system, system);
  EXPECT_EQ(read.system.spin_up(), 2);  // (3 + 1) / 2, written out
}

// The refusals, on a small description of two nucleus types at orders 2.
const std::vector<std::string> kBase = {
    "electrons = 4",                                                   // 1
    "",                                                                // 2
    "[orders]",                                                        // 3
    "electron_nucleus = 2",                                            // 4
    "electron_electron = 2",                                           // 5
    "three_body = 2",                                                  // 6
    "",                                                                // 7
    "[[nucleus]]",                                                     // 8
    "type = 1",                                                        // 9
    "position = [0.0, 0.0, 0.0]",                                      // 10
    "",                                                                // 11
    "[[nucleus]]",                                                     // 12
    "type = 2",                                                        // 13
    "position = [0.0, 0.0, 1.4]",                                      // 14
    "",                                                                // 15
    "[coefficients]",                                                  // 16
    "electron_nucleus = [[-0.9, 0.8, 0.04], [-0.4, 1.1, 0.03]]",       // 17
    "electron_electron = [0.5, 1.05, 0.03]",                           // 18
    "three_body = [[0.02, -0.01], [0.01, 0.005]]",                     // 19
};

/// The base with line `n` (1-based) replaced by `text` (which may hold several lines, or
/// none: the line is removed).
std::string with_line(int n, const std::string& text) {
  std::string description;
  // Counting starts at 1, so n = 0 matches no line and returns the base unchanged; several tests
  // use that. Text of several lines moves the later ones down, and a removal moves them up, which
  // the line numbers in the expected messages must follow.
  for (int line = 1; line <= static_cast<int>(kBase.size()); ++line) {
    const std::string& content = line == n ? text : kBase[static_cast<std::size_t>(line - 1)];
    // Only an empty replacement is skipped. The blank lines of the base are kept, since dropping
    // them would shift the line numbers noted beside kBase.
    if (line != n || !text.empty()) description += content + "\n";
  }
  return description;
}

/// A description without its [coefficients] table and what follows it.
std::string before_coefficients(const std::string& description) {
  // Needed where a case writes coefficients as a plain key, because a table of the same name
  // further down would be a duplicate key in TOML. The search includes the brackets, so
  // "coefficients = [1]" does not match; without a match the whole text is returned.
  return description.substr(0, description.find("[coefficients]"));
}

TEST(WholeDescription, TheBaseOfTheRefusalsIsReadInFileOrder) {
  const tavo::DescribedSystem d = tavo::parse_described_system(with_line(0, ""), "system.toml");
  EXPECT_EQ(d.system.nucleus_types, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(d.nuclear_positions, (std::vector<double>{0.0, 0.0, 0.0, 0.0, 0.0, 1.4}));
  // The flat order is electron-nucleus type by type, then electron-electron, then three-body type
  // by type: 2 * 3 + 3 + 2 * 2 = 13 values.
  EXPECT_EQ(d.coefficients, (std::vector<double>{-0.9, 0.8, 0.04, -0.4, 1.1, 0.03, 0.5, 1.05, 0.03, 0.02, -0.01, 0.01,
                                                 0.005}));
  // Below order 2 there are no three-body coefficients, and their key may be left out.
  const std::string order_1 = with_line(6, "three_body = 1");
  // Searching for "[[" after the equals sign skips "three_body = 1" under [orders] and finds the
  // list on the last line, which is cut off. What remains is 2 * 3 + 3 = 9 coefficients.
  const tavo::DescribedSystem without = tavo::parse_described_system(
      order_1.substr(0, order_1.find("three_body = [[")), "system.toml");
  EXPECT_EQ(without.coefficients->size(), 9u);
}

// The tests of the ensembles have a Refusal of their own with other members; both sit in unnamed
// namespaces, so they stay distinct types. The name becomes part of a test's name, so it must be
// unique and made of letters, digits or underscores.
struct Refusal {
  const char* name;
  std::string description;
  std::string message;  ///< "system.toml:LINE: expected ..., found ..."
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it, a
// parameter would be shown as raw bytes.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

const std::vector<Refusal>& refusals() {
  // The numbers follow from kBase: two nucleus types, and orders.electron_nucleus = 2 gives 2 + 1
  // = 3 numbers for each.
  const std::string en_lists = "expected coefficients.electron_nucleus as 2 lists (one per nucleus type) of 3 numbers";
  static const std::vector<Refusal> cases = {
      // Counts of the coefficients, at the line where they are written.
      {"ShortList", with_line(17, "electron_nucleus = [[-0.9, 0.8, 0.04], [-0.4, 1.1]]"),
       "system.toml:17: expected 3 electron-nucleus coefficients of nucleus type 2 (orders.electron_nucleus + 1), "
       "found 2"},
      {"LongList", with_line(18, "electron_electron = [0.5, 1.05, 0.03, 0.1]"),
       "system.toml:18: expected 3 electron-electron coefficients (orders.electron_electron + 1), found a 4th"},
      {"LongListOverTwoLines", with_line(19, "three_body = [[0.02, -0.01],\n  [0.01, 0.005,\n   0.7]]"),
       "system.toml:21: expected 2 three-body coefficients of nucleus type 2 (for orders.three_body = 2), found a 3rd"},
      {"CountsFollowTheOrders", with_line(5, "electron_electron = 3"),
       "system.toml:18: expected 4 electron-electron coefficients (orders.electron_electron + 1), found 3"},
      {"TypeWithoutCoefficients", with_line(19, "three_body = [[0.02, -0.01]]"),
       "system.toml:19: expected coefficients.three_body as 2 lists (one per nucleus type) of 2 numbers, found 1 "
       "list: nucleus type 2 has no three-body coefficients"},
      {"ListOfATypeNoNucleusHas", with_line(17, "electron_nucleus = [[-0.9, 0.8, 0.04], [-0.4, 1.1, 0.03], [1, 2, 3]]"),
       "system.toml:17: " + en_lists + ", found a 3rd list: no nucleus has type 3"},
      {"NucleusOfAnUnknownType", with_line(13, "type = 3"),
       "system.toml:13: expected the type of nucleus 2 as an integer from 1 to 2 (the nucleus types of "
       "[coefficients]), found the integer 3"},
      {"NucleusTypesOfAnUnknownType", "nucleus_types = [1, 3]\n" + with_line(0, "").substr(with_line(0, "").find("[coefficients]")),
       "system.toml:1: expected the type of nucleus 2 as an integer from 1 to 2 (the nucleus types of "
       "[coefficients]), found the integer 3"},
      {"OneListWhereTheTypesHaveOneEach", with_line(19, "three_body = [0.02, -0.01]"),
       "system.toml:19: expected the three-body coefficients of nucleus type 1 as a list of 2 numbers, found the real "
       "0.02"},
      {"TermLeftOut", with_line(18, ""),
       "system.toml:16: expected coefficients.electron_electron as a list of 3 numbers, found nothing"},
      {"ThreeBodyLeftOut", with_line(19, ""),
       "system.toml:16: expected coefficients.three_body as 2 lists (one per nucleus type) of 2 numbers, found "
       "nothing"},
      {"UnknownTerm", with_line(19, kBase[18] + "\nelectron_electron_nucleus = [1]"),
       "system.toml:20: expected a key of [coefficients] (electron_nucleus, electron_electron, three_body), found the "
       "key 'electron_electron_nucleus'"},
      {"CoefficientsAsAList", before_coefficients(with_line(2, "coefficients = [1]")),
       "system.toml:2: expected coefficients as a table of the Jastrow coefficients (electron_nucleus, "
       "electron_electron, three_body), found an array"},

      // An order whose coefficients could not be held: refused for its size, at once.
      {"ThreeBodyOrderBeyondTheArrays", with_line(6, "three_body = 2000000000"),
       "system.toml:1: expected a system whose arrays each have at most 2147483647 elements, found 4 electrons, 2 "
       "nuclei of 2 types and orders 2, 2, 2000000000 (electron-nucleus, electron-electron, three-body), whose "
       "largest array would have 1.6e+28 elements"},

      // Values.
      {"CoefficientAsAString", with_line(18, "electron_electron = [0.5, \"1.05\", 0.03]"),
       "system.toml:18: expected electron-electron coefficient 2 of 3 as a finite number, found the string '1.05'"},
      {"CoefficientNan", with_line(17, "electron_nucleus = [[-0.9, nan, 0.04], [-0.4, 1.1, 0.03]]"),
       "system.toml:17: expected electron-nucleus coefficient 2 of 3 of nucleus type 1 as a finite number, found the "
       "real nan"},

      // The nuclei.
      {"NucleusWithoutType", with_line(9, ""),
       "system.toml:8: expected the type of nucleus 1 as an integer >= 1, found nothing"},
      {"NucleusWithoutPosition", with_line(14, ""),
       "system.toml:12: expected the position of nucleus 2 as a list of 3 numbers, found nothing"},
      {"PositionOfTwoValues", with_line(10, "position = [0.0, 0.0]"),
       "system.toml:10: expected 3 coordinates of nucleus 1 (x, y, z), found 2"},
      {"PositionOfFourValues", with_line(14, "position = [0.0, 0.0,\n  1.4, 0.0]"),
       "system.toml:15: expected 3 coordinates of nucleus 2 (x, y, z), found a 4th"},
      {"CoordinateInfinite", with_line(10, "position = [0.0, inf, 0.0]"),
       "system.toml:10: expected coordinate y of nucleus 1 as a finite number, found the real inf"},
      {"TypeZero", with_line(9, "type = 0"), "system.toml:9: expected the type of nucleus 1 as an integer >= 1, found the integer 0"},
      {"UnknownKeyOfANucleus", with_line(9, "type = 1\ncharge = 8"),
       "system.toml:10: expected a key of [[nucleus]] (type, position), found the key 'charge'"},
      {"NucleusAsANumber", "nucleus = 3\n",
       "system.toml:1: expected nucleus as an array of tables ([[nucleus]], each with a type and a position), found "
       "the integer 3"},
      {"NucleusTypesBesideTheNuclei", with_line(2, "nucleus_types = [1, 2]"),
       "system.toml:2: expected the nuclei either in nucleus_types or in [[nucleus]], found both"},
  };
  return cases;
}

class WholeDescriptionRefusal : public ::testing::TestWithParam<Refusal> {};

// The parser takes the text itself, and the name passed with it is what the messages begin with.
// The whole message is compared, so a change of wording in the parser needs the same change in the
// table. An exception of another type is not caught here and fails the test through GoogleTest.
TEST_P(WholeDescriptionRefusal, NamesTheLine) {
  try {
    tavo::parse_described_system(GetParam().description, "system.toml");
    ADD_FAILURE() << "accepted:\n" << GetParam().description;
  } catch (const tavo::InputError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().message) << GetParam().description;
  }
}

INSTANTIATE_TEST_SUITE_P(, WholeDescriptionRefusal, ::testing::ValuesIn(refusals()),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// Carries one refusal through the real programs: exit status 1, nothing on standard output, and
// the parser's message behind the program's name. Description and message come from the same
// entry, so the table may be reordered. The positions file has one electron where the description
// says four, so the description must be refused first.
TEST(WholeDescriptionPrograms, GiveTheRefusalsMessage) {
  const Refusal& refusal = refusals().front();
  for (const std::string program : {"jastrow", "gradcheck"}) {
    const RunResult result = testing_support::run_program(
        program_path(program), {{"system.toml", refusal.description}, {"elec_coord.txt", "0 0 0\n"}},
        {"--system", "system.toml"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(result.standard_error, program + ": " + refusal.message + "\n");
  }
}

}  // namespace
