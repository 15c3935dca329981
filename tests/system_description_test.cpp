// The system description (--system FILE), read in-process and through both programs:
//   - the fixed system however it is given (no description, an empty one, one that spells
//     out every default): both programs print their committed output byte for byte;
//   - good descriptions, with what the reader fills in where they say nothing;
//   - bad descriptions as one table run through the programs: exit status 1, nothing on
//     standard output and the one line "PROGRAM: system.toml:LINE: expected ..., found ..."
//     on standard error; among them the systems refused because their arrays would not fit
//     the 32-bit extents, and, where the machine is small enough to show it, one refused
//     because they would not fit in the memory.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "system/constants.hpp"
#include "system/input_error.hpp"
#include "system/storage_need.hpp"
#include "system/system_description.hpp"

namespace tavo {
// Failure messages show a description by its fields.
void PrintTo(const SystemDescription& s, std::ostream* os) {
  *os << "{nelec " << s.nelec << ", nelec_up " << s.nelec_up << ", nucleus_types [";
  // The separator goes before each type but the first, so {1, 2, 2} is shown as [1, 2, 2] and an
  // empty list as [].
  for (std::size_t a = 0; a < s.nucleus_types.size(); ++a) *os << (a > 0 ? ", " : "") << s.nucleus_types[a];
  *os << "], naord " << s.naord << ", nbord " << s.nbord << ", ncord " << s.ncord << ", kappa " << s.kappa << "}";
}
}  // namespace tavo

namespace {

using ::testing::EndsWith;
using ::testing::StartsWith;
using testing_support::RunResult;

// One name serves as the key under which the description is written, as the argument of --system
// and as the file name passed to the parser. The expected messages below spell it out as
// "system.toml", so a change here has to be made in them too.
constexpr const char* kDescriptionFile = "system.toml";

// Only "gradcheck" is told apart; any other name gives the jastrow program, so callers must pass
// one of the two names exactly.
std::string program_path(const std::string& program) {
  return program == "gradcheck" ? testing_support::gradcheck_path() : testing_support::jastrow_path();
}

/// The committed output of `program` on the example input.
std::string expected_output(const std::string& program) {
  // Binary mode keeps the line ends as they are stored, which a comparison byte for byte needs. A
  // file that cannot be opened gives an empty string, not an error; the caller has to check for
  // that.
  std::ifstream file(std::string(JASTROW_EXPECTED_OUTPUT_DIR) + "/" + program + ".out", std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

/// Runs `program` on the example input, with `description` as --system system.toml when
/// there is one.
RunResult run_with_description(const std::string& program, const std::optional<std::string>& description) {
  // An absent description and an empty one are different runs: std::nullopt adds neither the file
  // nor the option, while "" writes an empty system.toml and passes --system. The remaining input
  // files are the example's in both cases.
  auto files = testing_support::example_inputs();
  std::vector<std::string> arguments;
  if (description) {
    files[kDescriptionFile] = *description;
    arguments = {"--system", kDescriptionFile};
  }
  return testing_support::run_program(program_path(program), files, arguments);
}

// Counts line ends, not lines: "a\nb" gives 1, since its last line is not ended. An expected count
// of 1 therefore also says that the message ends its line.
std::size_t line_count(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// These values must stay equal to the defaults of tavo::SystemDescription. Two tests rest on that:
// the EveryDefault case expects this text to parse to {}, and FixedSystem expects it to give the
// same output as no description at all.
const std::string kEveryDefault =
    "electrons = 10\n"
    "spin_up = 5\n"
    "nucleus_types = [1, 1]\n"
    "kappa = 0.6\n"
    "\n"
    "[orders]\n"
    "electron_nucleus = 5\n"
    "electron_electron = 5\n"
    "three_body = 5\n";

// The fixed system, however it is given.

class FixedSystem : public ::testing::TestWithParam<std::string> {};

// The parameter is the program's name. It picks both the executable and the committed file
// NAME.out, so the three ways of giving the system are all held against one text.
TEST_P(FixedSystem, CommittedOutputWithNoEmptyOrAllDefaultDescription) {
  const std::string expected = expected_output(GetParam());
  // expected_output() returns an empty text when the file is missing. Stopping here reports that
  // cause, where going on would report three differing outputs instead.
  ASSERT_FALSE(expected.empty()) << "no committed output for " << GetParam();
  for (const std::optional<std::string>& description : {std::optional<std::string>(), std::optional<std::string>(""),
                                                        std::optional<std::string>(kEveryDefault)}) {
    // Both branches must have one type: the first is a std::string, to which the literal of the
    // second converts. The trace tells which of the three descriptions failed, as the expectations
    // below are the same for each.
    SCOPED_TRACE(description ? "description '" + *description + "'" : "no description");
    const RunResult result = run_with_description(GetParam(), description);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.standard_error, "");
    // The comparison is made inside EXPECT_TRUE, so a failure prints the program's output once,
    // through the message, where EXPECT_EQ would print both whole texts.
    EXPECT_TRUE(result.standard_output == expected) << "the output differs from tests/expected/" << GetParam()
                                                    << ".out:\n" << result.standard_output;
  }
}

// The prefix is empty, so the suite keeps its bare name and a test is called
// FixedSystem.TEST/NAME, with NAME made by program_name. The other instantiations in this file
// follow the same pattern.
INSTANTIATE_TEST_SUITE_P(, FixedSystem, testing_support::both_programs, testing_support::program_name);

// Good descriptions, read in-process.

struct GoodCase {
  // Becomes the last part of the test's name, so it must be unique in the list and hold only
  // letters, digits and underscores, as GoogleTest requires.
  const char* name;
  std::string text;
  // Fields left out of a case's initialiser take the defaults of SystemDescription, so a case
  // names just what its text changes or what the reader derives from it. {.nelec = 7, .nelec_up =
  // 4} still expects two nuclei of type 1 and orders 5, 5, 5.
  tavo::SystemDescription expected;
};

// GoogleTest finds this by the argument's type and shows the case by its name; without it the
// parameter would be printed as raw bytes.
void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

// The derived spin count uses integer division: 7 electrons give 8 / 2 = 4 up, 1 gives 2 / 2 = 1,
// and 6 give 7 / 2 = 3. The order of the keys must not matter, so SpinUpBeforeElectrons gives
// spin_up first. KappaSmallestNormal is the accepted side of a limit whose refused side is
// SubnormalKappa in bad_cases().
const std::vector<GoodCase>& good_cases() {
  // Built at the first call and kept for the whole run, so the reference returned stays valid.
  // ValuesIn makes its own copy of the cases.
  static const std::vector<GoodCase> cases = {
      {"Empty", "", {}},
      {"EveryDefault", kEveryDefault, {}},
      // spin_up defaults to (electrons + 1) / 2.
      {"TenElectronsFiveUp", "electrons = 10\nnucleus_types = [1, 2, 2]\n", {.nucleus_types = {1, 2, 2}}},
      {"SevenElectronsFourUp", "electrons = 7\n", {.nelec = 7, .nelec_up = 4}},
      {"OneElectronOneUp", "electrons = 1\n", {.nelec = 1, .nelec_up = 1}},
      {"NoElectronUp", "electrons = 3\nspin_up = 0\n", {.nelec = 3, .nelec_up = 0}},
      {"EveryElectronUp", "electrons = 3\nspin_up = 3\n", {.nelec = 3, .nelec_up = 3}},
      {"SpinUpBeforeElectrons", "spin_up = 7\nelectrons = 7\n", {.nelec = 7, .nelec_up = 7}},
      {"KappaAsAnInteger", "kappa = 2\n", {.kappa = 2.0}},
      {"KappaSmallestNormal", "kappa = 2.2250738585072014e-308\n", {.kappa = 2.2250738585072014e-308}},
      // Type 2 is had by no nucleus: typenuc is 3 all the same.
      {"ATypeNoNucleusHas", "nucleus_types = [1, 3]\n", {.nucleus_types = {1, 3}}},
      {"OrdersAsAnInlineTable", "orders = { electron_nucleus = 3, electron_electron = 4, three_body = 1 }\n",
       {.naord = 3, .nbord = 4, .ncord = 1}},
      {"ElementsNameTheTypes", "nucleus_types = [1, 2, 2]\nelements = [\"O\", \"H\"]\n",
       {.nucleus_types = {1, 2, 2}, .elements = {"O", "H"}}},
      {"OrdersAsDottedKeys", "orders.three_body = 0\n", {.ncord = 0}},
      {"OneOrderGiven", "[orders]\nelectron_electron = 2\n", {.nbord = 2}},
      {"CommentsAndBlankLines",
       "# A system of my own\n\n"
       "electrons = 6   # three of each spin\n"
       "\n\n"
       "nucleus_types = [2, 1]  # the heavier first\n"
       "   kappa = 1.5\n"
       "# no spin_up: half of them\n"
       "[orders]  # below\n"
       "\n"
       "three_body = 2\n"
       "# the end, without a line end",
       {.nelec = 6, .nelec_up = 3, .nucleus_types = {2, 1}, .ncord = 2, .kappa = 1.5}},
      {"WindowsLineEnds", "electrons = 4\r\nspin_up = 1\r\n[orders]\r\nthree_body = 3\r\n",
       {.nelec = 4, .nelec_up = 1, .ncord = 3}},
  };
  return cases;
}

class GoodDescription : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodDescription, IsReadWithTheDefaultsItLeaves) {
  // The text goes straight to the parser, with no file and no child process. The comparison covers
  // the whole description, so a default filled in wrongly fails a case that is about another key;
  // the PrintTo in namespace tavo shows both sides.
  const GoodCase& c = GetParam();
  EXPECT_EQ(tavo::parse_system_description(c.text, kDescriptionFile), c.expected);
}

INSTANTIATE_TEST_SUITE_P(, GoodDescription, ::testing::ValuesIn(good_cases()),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// Bad descriptions, through the programs.

struct BadCase {
  // As in GoodCase, this ends up in the test's name and must be unique and made of letters, digits
  // and underscores.
  const char* name;
  std::string text;
  // expect_refusal() puts "PROGRAM: " before this text and a line end after it, so neither belongs
  // here. That lets one case serve both programs.
  std::string message;  ///< standard error without the program's name: "system.toml:LINE: expected ..., found ..."
  // Every case runs through jastrow; true adds a second run through gradcheck. It comes last and
  // defaults to false, so most cases can leave it out.
  bool gradcheck_too = false;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// The strings from here to kArraysOf32Bits are the middle of a message: a case puts
// "system.toml:LINE: " before and ", found ..." after. The key lists are compared word for word,
// so a key added to the description, or a new order of the list, has to be entered here as well.
const std::string kKeys =
    "expected a key of the system description (electrons, spin_up, nucleus_types, kappa, elements, [orders], [[nucleus]], "
    "[coefficients])";
const std::string kOrderKeys = "expected a key of [orders] (electron_nucleus, electron_electron, three_body)";
const std::string kKappa = "expected kappa as a finite number > 0";
// 2147483647 is the largest 32-bit signed integer. The sizes in the cases follow from array
// bounds. 100000000 electrons give 4 * 1e8 * 1e8 * 6 = 2.4e17 for bounds (4,nelec,nelec,0:ncord).
// For (0:ncord-1,0:ncord-1,2:ncord,typenuc), order 3000 gives 3000 * 3000 * 2999 = 26991000000,
// and 2147483647 types at order 5 give 5 * 5 * 4 * 2147483647 = 214748364700.
const std::string kArraysOf32Bits = "expected a system whose arrays each have at most 2147483647 elements";

const std::vector<BadCase>& bad_cases() {
  static const std::vector<BadCase> cases = {
      // Keys and tables that the description does not have.
      {"UnknownKey", "electrons = 10\ncolour = 3\n", "system.toml:2: " + kKeys + ", found the key 'colour'", true},
      {"MisspeltKey", "electron = 10\n", "system.toml:1: " + kKeys + ", found the key 'electron'"},
      {"UnknownTable", "[order]\nthree_body = 2\n", "system.toml:1: " + kKeys + ", found the table 'order'"},
      {"UnknownKeyOfOrders", "[orders]\nelectron_nucleus = 5\nthree_bodies = 5\n",
       "system.toml:3: " + kOrderKeys + ", found the key 'three_bodies'"},
      {"UnknownTableInOrders", "[orders.more]\nx = 1\n", "system.toml:1: " + kOrderKeys + ", found the table 'more'"},
      {"KeyWithAControlCharacter", "\"ka\\tppa\" = 1\n", "system.toml:1: " + kKeys + ", found the key 'ka\\x09ppa'"},
      {"OrdersAsANumber", "orders = 5\n",
       "system.toml:1: expected orders as a table of the expansion orders, found the integer 5"},
      {"OrdersAsAnArrayOfTables", "[[orders]]\nthree_body = 2\n",
       "system.toml:1: expected orders as a table of the expansion orders, found an array"},

      // Values of the wrong kind.
      {"StringForAnInteger", "electrons = \"10\"\n",
       "system.toml:1: expected electrons as an integer >= 1, found the string '10'"},
      {"RealForAnInteger", "electrons = 10.0\n",
       "system.toml:1: expected electrons as an integer >= 1, found the real 10.0"},
      {"ArrayForANumber", "kappa = [0.6]\n", "system.toml:1: " + kKappa + ", found an array"},
      {"Boolean", "spin_up = true\n", "system.toml:1: expected spin_up as an integer from 0 to 10 (the electrons), "
                                      "found the boolean true"},
      {"Date", "[orders]\nthree_body = 2024-01-01\n",
       "system.toml:2: expected orders.three_body as an integer >= 0, found a date"},

      // Values out of range.
      {"NoElectron", "electrons = 0\n", "system.toml:1: expected electrons as an integer >= 1, found the integer 0",
       true},
      {"ElectronNucleusOrderZero", "[orders]\nelectron_nucleus = 0\n",
       "system.toml:2: expected orders.electron_nucleus as an integer >= 1, found the integer 0"},
      {"ElectronElectronOrderZero", "[orders]\nelectron_electron = 0\n",
       "system.toml:2: expected orders.electron_electron as an integer >= 1, found the integer 0", true},
      {"NegativeThreeBodyOrder", "[orders]\nthree_body = -1\n",
       "system.toml:2: expected orders.three_body as an integer >= 0, found the integer -1"},
      {"ElectronsBeyond32Bits", "electrons = 3000000000\n",
       "system.toml:1: expected electrons as an integer from 1 to 2147483647, found the integer 3000000000"},
      {"ThreeBodyOrderBeyond32Bits", "[orders]\nthree_body = 3000000000\n",
       "system.toml:2: expected orders.three_body as an integer from 0 to 2147483647, found the integer 3000000000"},
      {"SpinUpAboveElectrons", "electrons = 4\nspin_up = 5\n",
       "system.toml:2: expected spin_up as an integer from 0 to 4 (the electrons), found the integer 5"},
      {"SpinUpAboveElectronsGivenAfter", "spin_up = 5\nelectrons = 4\n",
       "system.toml:1: expected spin_up as an integer from 0 to 4 (the electrons), found the integer 5"},
      {"SpinUpAboveTheDefaultElectrons", "spin_up = 11\n",
       "system.toml:1: expected spin_up as an integer from 0 to 10 (the electrons), found the integer 11"},
      {"SpinUpBeyond32Bits", "electrons = 4\nspin_up = 3000000000\n",
       "system.toml:2: expected spin_up as an integer from 0 to 4 (the electrons), found the integer 3000000000"},
      {"NegativeSpinUp", "spin_up = -1\n",
       "system.toml:1: expected spin_up as an integer from 0 to 10 (the electrons), found the integer -1"},
      {"EmptyTypeList", "nucleus_types = []\n",
       "system.toml:1: expected nucleus_types as a non-empty array of integers >= 1, found an empty array"},
      {"TypeListAsANumber", "nucleus_types = 1\n",
       "system.toml:1: expected nucleus_types as a non-empty array of integers >= 1, found the integer 1"},
      {"RealType", "nucleus_types = [1, 2.0]\n",
       "system.toml:1: expected the type of nucleus 2 as an integer >= 1, found the real 2.0"},
      {"NestedType", "nucleus_types = [[1], 1]\n",
       "system.toml:1: expected the type of nucleus 1 as an integer >= 1, found an array"},
      {"TypeZero", "nucleus_types = [2, 0, 1]\n",
       "system.toml:1: expected the type of nucleus 2 as an integer >= 1, found the integer 0"},
      {"AnElementTooMany", "nucleus_types = [1, 1]\nelements = [\"O\", \"H\"]\n",
       "system.toml:2: expected elements as a list of 1 non-empty name (one per nucleus type), found 2 names"},
      {"AnElementAsANumber", "nucleus_types = [1, 2]\nelements = [\"O\", 1]\n",
       "system.toml:2: expected the name of nucleus type 2 as a non-empty string, found the integer 1"},
      {"AnEmptyElement", "elements = [\"\"]\n",
       "system.toml:1: expected the name of nucleus type 1 as a non-empty string, found the string ''"},
      {"ElementsAsAString", "elements = \"O\"\n",
       "system.toml:1: expected elements as a non-empty list of names (one per nucleus type), found the string 'O'"},
      {"KappaZero", "kappa = 0\n", "system.toml:1: " + kKappa + ", found the integer 0"},
      {"NegativeKappa", "kappa = -0.6\n", "system.toml:1: " + kKappa + ", found the real -0.6"},
      {"KappaNan", "kappa = nan\n", "system.toml:1: " + kKappa + ", found the real nan", true},
      {"KappaInfinite", "kappa = inf\n", "system.toml:1: " + kKappa + ", found the real inf"},
      {"KappaAsAString", "kappa = \"0.6\"\n", "system.toml:1: " + kKappa + ", found the string '0.6'"},
      // The programs evaluate in flush-to-zero mode, where this kappa would be 0.
      {"SubnormalKappa", "kappa = 1e-320\n",
       "system.toml:1: " + kKappa + ", found the real 1e-320, a subnormal number that the evaluation takes as 0",
       true},

      // TOML syntax, at the line that toml++ gives.
      {"KeyWithoutValue", "electrons = 10\nspin_up = 5\nkappa =\n",
       "system.toml:3: expected a TOML document, found a syntax error (Error while parsing key-value pair: "
       "expected value, saw '\\n')",
       true},
      {"DuplicateKey", "electrons = 10\nelectrons = 12\n",
       "system.toml:2: expected a TOML document, found a syntax error (Error while parsing key-value pair: "
       "cannot redefine existing integer 'electrons')"},
      {"IntegerBeyond64Bits", "electrons = 9223372036854775808\n",
       "system.toml:1: expected a TOML document, found a syntax error (Error while parsing decimal integer: "
       "'9223372036854775808' is not representable in 64 bits)"},

      // Text on which toml++ 3.3 itself fails: a table header without a key (an assertion),
      // letters outside ASCII where it asks whether they are blanks (undefined behaviour).
      {"TableHeaderWithoutAKey", "electrons = 10\n[!]\n",
       "system.toml:2: expected a TOML document, found a syntax error (Error while parsing key: "
       "expected bare key starting character or string delimiter, saw '!')",
       true},
      {"LetterOutsideASCIIInAKey", "# \u00e9 in a comment is fine\n\u00e9lectrons = 10\n",
       "system.toml:2: expected a TOML document, found a syntax error (Error while parsing root table: "
       "expected keys, tables, whitespace or comments, saw '\\xC3\\xA9')",
       true},
      {"NonASCIIAfterALineEndingBackslash", "kappa = \"\"\"0.6\\\n  \u00e9\"\"\"\n",
       "system.toml:1: " + kKappa + ", found the string '0.6\\xC3\\xA9'"},

      // Two problems: the first in the file is reported, not the first of the reading.
      {"FirstLineOfTwoProblems", "zeta = 1\nkappa = 0\n", "system.toml:1: " + kKeys + ", found the key 'zeta'"},
      {"EarlierLineOfTwoProblems", "electrons = 4\nkappa = 0\nspin_up = 9\n",
       "system.toml:2: " + kKappa + ", found the integer 0"},
      {"FirstOfTwoProblemsOnOneLine", "orders = { three_body = -1, electron_nucleus = 0 }\n",
       "system.toml:1: expected orders.three_body as an integer >= 0, found the integer -1"},

      // Systems whose arrays would not fit the 32-bit extents and element counts.
      {"ElectronsOverflowTheArrays", "electrons = 100000000\n",
       "system.toml:1: " + kArraysOf32Bits + ", found 100000000 electrons, 2 nuclei of 1 type and orders 5, 5, 5 "
       "(electron-nucleus, electron-electron, three-body), whose largest array would have 2.4e+17 elements",
       true},
      {"ThreeBodyOrderOverflowsTheArrays", "[orders]\nthree_body = 3000\n",
       "system.toml:1: " + kArraysOf32Bits + ", found 10 electrons, 2 nuclei of 1 type and orders 5, 5, 3000 "
       "(electron-nucleus, electron-electron, three-body), whose largest array would have 26991000000 elements"},
      {"NucleusTypesOverflowTheArrays", "nucleus_types = [1, 2147483647]\n",
       "system.toml:1: " + kArraysOf32Bits + ", found 10 electrons, 2 nuclei of 2147483647 types and orders 5, 5, 5 "
       "(electron-nucleus, electron-electron, three-body), whose largest array would have 214748364700 elements"},
  };
  return cases;
}

class BadDescription : public ::testing::TestWithParam<BadCase> {};

// The whole of standard error is compared, so a second message or a missing line end fails too.
// Empty standard output shows that the description is refused before the program prints a result.
void expect_refusal(const std::string& program, const BadCase& c) {
  const RunResult result = run_with_description(program, c.text);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.standard_error, program + ": " + c.message + "\n");
}

TEST_P(BadDescription, IsRefusedWithOneMessage) {
  expect_refusal("jastrow", GetParam());
  // The second run checks that gradcheck gives the same message under its own name.
  if (GetParam().gradcheck_too) expect_refusal("gradcheck", GetParam());
}

INSTANTIATE_TEST_SUITE_P(, BadDescription, ::testing::ValuesIn(bad_cases()),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// Other systems through the programs: jastrow prints one line per electron in each
// derivative array; gradcheck still checks electron 1, and with a single electron every
// derivative it prints is 0.
TEST(SystemDescriptionPrograms, EachDerivativeArrayHasOneLinePerElectron) {
  // The complete input is given here, as the example's files have other sizes. The numbers of
  // values must agree with the description: 7 positions, 3 nuclei, then (3 + 1) * 2 = 8
  // electron-nucleus coefficients for two types, 3 + 1 = 4 electron-electron ones and 12
  // three-body ones, 6 for each type.
  const std::map<std::string, std::string> files = {
      {"elec_coord.txt", "0.1 0.2 0.3\n-0.4 0.5 0.6\n0.7 -0.8 0.9\n1.0 1.1 -1.2\n-1.3 -0.4 0.5\n0.6 0.7 0.8\n-0.9 1.0 1.1\n"},
      {"geometry.txt", "0 0 0\n0 1.4 1.0\n0 -1.4 1.0\n"},
      {"jast_coeffs.txt", "-0.9 0.8 0.04 -0.02 -0.4 1.1 0.03 -0.01\n0.5 1.05 0.03 -0.008\n0.02 -0.01 0.01 0.005 "
                          "-0.008 0.004 0.009 -0.006 0.004 0.002 -0.003 0.001\n"},
      {kDescriptionFile, "electrons = 7\nnucleus_types = [1, 2, 2]\n[orders]\nelectron_nucleus = 3\n"
                         "electron_electron = 3\nthree_body = 3\n"}};
  const RunResult result = testing_support::run_program(testing_support::jastrow_path(), files,
                                                        {"--system", kDescriptionFile});
  // A refused input would leave no output to take apart, so the test stops here and shows the
  // program's message.
  ASSERT_EQ(result.exit_status, 0) << result.standard_error;
  std::vector<std::string> lines;
  std::istringstream text(result.standard_output);
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  // 4 term records, the factor's two, then three labelled arrays of 7 lines each.
  ASSERT_EQ(lines.size(), 4u + 2u + 3u * (1u + 7u));
  // The labels stand 8 lines apart, one label and 7 electrons: 4 + 2 = 6, then 14, then 22. The
  // ASSERT on the 30 lines must come first, as these indices are not checked.
  EXPECT_EQ(lines[6], " REF");
  EXPECT_EQ(lines[14], " X");
  EXPECT_EQ(lines[22], " BLAS");
}

TEST(SystemDescriptionPrograms, GradcheckOnASingleElectronPrintsZeroDerivatives) {
  // No geometry.txt is given, since gradcheck does not build the nuclear coordinates. With the
  // orders not named left at 5, one type needs 5 + 1 = 6 electron-nucleus coefficients, then 6
  // electron-electron ones and, at three-body order 2, 2 more.
  const std::map<std::string, std::string> files = {
      {"elec_coord.txt", "0.3 -0.2 0.5\n"},
      {"jast_coeffs.txt", "-0.9 0.8 0.04 -0.02 0.004 -0.001\n0.5 1.05 0.03 -0.008 0.002 -0.0005\n0.01 0.02\n"},
      {kDescriptionFile, "electrons = 1\nnucleus_types = [1]\n[orders]\nthree_body = 2\n"}};
  const RunResult result = testing_support::run_program(testing_support::gradcheck_path(), files,
                                                        {"--system", kDescriptionFile});
  ASSERT_EQ(result.exit_status, 0) << result.standard_error;
  EXPECT_EQ(line_count(result.standard_output), 17u);
  std::istringstream text(result.standard_output);
  int values = 0;
  for (std::string line; std::getline(text, line);) {
    char* end = nullptr;
    const double value = std::strtod(line.c_str(), &end);
    // A line counts as a value only if strtod read something and stopped at the line's end. The
    // first condition drops blank lines and labels, for which end stays at the start; the second
    // drops lines where text follows a number.
    if (end != line.c_str() && *end == '\0') {
      // The comparison is exact, with no tolerance; a printed -0 passes, since -0.0 == 0.0.
      EXPECT_EQ(value, 0.0) << line;
      ++values;
    }
  }
  EXPECT_EQ(values, 8);
}

TEST(SystemDescriptionMemory, ASystemWhoseArraysFit32BitsButNotTheMemoryIsRefused) {
  // Chosen just under the 32-bit limit: bounds (4,nelec,nelec,0:ncord) give 4 * 9000 * 9000 * 6 =
  // 1944000000 elements, below 2147483647. The 4500 is what the reader derives from electrons =
  // 9000, as 9001 / 2 = 4500, so this description is the one the program gets below.
  const tavo::SystemDescription system{.nelec = 9000, .nelec_up = 4500};
  const tavo::StorageNeed need = tavo::storage_need(system);
  // If either limit were passed, the program would refuse the system for its 32-bit extents, with
  // another message, and the test would not reach the memory check.
  ASSERT_LE(need.largest_elements, INT32_MAX);
  ASSERT_LE(need.largest_extent, INT32_MAX);
  const std::optional<double> available = tavo::memory_available();
  // The test is skipped when the available memory is not known, or when it is enough. The order
  // matters, as *available may be read only once it is known to be there. Going on with enough
  // memory would start a real run of 9000 electrons on input files made for ten.
  if (!available || *available >= need.bytes)
    GTEST_SKIP() << "the machine has the memory for " << need.bytes << " bytes of arrays";
  // The unit and the single decimal must match the program's message, because this text is
  // compared as part of it.
  char need_text[64];
  std::snprintf(need_text, sizeof need_text, "%.1f GiB", need.bytes / (1024.0 * 1024.0 * 1024.0));

  const RunResult result = run_with_description("jastrow", "electrons = 9000\n");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.standard_output, "");
  // The message is checked from both ends, leaving out the figure for the available memory, which
  // can change between the reading above and the program's own.
  EXPECT_THAT(result.standard_error,
              StartsWith("jastrow: system.toml:1: expected a system whose arrays fit in the available memory ("));
  EXPECT_THAT(result.standard_error, EndsWith(" GiB), found 9000 electrons, 2 nuclei of 1 type and orders 5, 5, 5 (electron-nucleus, "
                       "electron-electron, three-body), whose arrays need " + std::string(need_text) + "\n"));
  // The two ends alone would also match a message broken over several lines; one line end rules
  // that out.
  EXPECT_EQ(line_count(result.standard_error), 1u);
}

// The description file itself.

class DescriptionFile : public ::testing::TestWithParam<std::string> {};

TEST_P(DescriptionFile, MissingOrADirectoryIsReportedAsAMissingInputFileIs) {
  // The example's files do not include system.toml, so the option names a file that is not there.
  // ChildRun is used instead of run_with_description() because the second half needs a directory
  // among the inputs.
  testing_support::ChildRun run;
  run.files = testing_support::example_inputs();
  run.arguments = {"--system", kDescriptionFile};
  const RunResult missing = testing_support::run_child(program_path(GetParam()), run);
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_EQ(missing.standard_output, "");
  EXPECT_EQ(missing.standard_error, GetParam() +
                                        ": system.toml: expected a readable input file, found no such file "
                                        "(No such file or directory)\n");

  // The same run is used again with one change: the name now belongs to a directory. The message
  // must say so, not report a missing file or a syntax error.
  run.directories = {kDescriptionFile};
  const RunResult directory = testing_support::run_child(program_path(GetParam()), run);
  EXPECT_EQ(directory.exit_status, 1);
  EXPECT_EQ(directory.standard_output, "");
  EXPECT_EQ(directory.standard_error,
            GetParam() + ": system.toml: expected a readable input file, found a directory\n");
}

TEST_P(DescriptionFile, SystemWithoutAFileNameIsAUsageError) {
  // --system is the last argument, so nothing follows that could be taken as its value. The status
  // is 2, for a wrong command line, where a description that cannot be read gives 1; the message
  // has no file or line to name.
  const RunResult result = testing_support::run_program(program_path(GetParam()), testing_support::example_inputs(),
                                                        {"--system"});
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.standard_error,
            GetParam() + ": option '--system' needs the name of a system description (see --help)\n");
}

INSTANTIATE_TEST_SUITE_P(, DescriptionFile, testing_support::both_programs, testing_support::program_name);

}  // namespace
