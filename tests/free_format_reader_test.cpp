// The reading rules of the free-format input files, as one table of cases: each case is a
// file, a sequence of reads (the number of values of each) and either the values the reads
// return, in order, or the input error that stops them.

#include "system/free_format_reader.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "entities/trace.hpp"
#include "fixtures.hpp"
#include "system/input_error.hpp"

namespace {

using testing_support::InputDirectory;

// A relative name, so it resolves against the working directory that InputDirectory sets up. A
// test must therefore construct its InputDirectory before it opens a reader. The same text is
// expected at the start of the error messages.
constexpr const char* kFile = "input.txt";

// Compared field by field and exactly with the caught InputError, so a change in the reader's
// wording has to be made in the table too.
struct Failure {
  // Counted from 1. At the end of the file it is the last line that exists: "\n \n\n" gives 3,
  // because the final line end starts no further line, and an empty file gives 1.
  int line;
  std::string expected;
  std::string found;
};

// A case fills either values or failure. When failure is set, values is not looked at, so what
// earlier reads returned before the error goes unchecked.
struct ReadCase {
  const char* name;
  std::string content;
  // One entry per call of read, giving the size of the vector passed in. An entry of 0 is allowed
  // and must consume nothing, not even a line.
  std::vector<std::size_t> reads;
  std::vector<double> values;      ///< all values of all reads, in order (when no failure)
  std::optional<Failure> failure;  ///< the error that stops the reads
};

// Test names stand for the cases in test output (the files can be megabytes long).
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// Takes indices from 0 and prints them from 1: value_name(1, 2) is "value 3 of read 2". The table
// and the callback handed to the reader both use it, so the expected texts match by construction.
std::string value_name(std::size_t read, std::size_t index) {
  return "value " + std::to_string(index + 1) + " of read " + std::to_string(read + 1);
}

// Consecutive integers, three to a line, each line ended: a count of 2 gives "1 2 3\n4 5 6\n".
std::string lines_of_three(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::to_string(3 * i + 1) + " " + std::to_string(3 * i + 2) + " " +
                                          std::to_string(3 * i + 3) + "\n";
  return text;
}

// Small integers are exact as doubles, so the results can be compared for equality without a
// tolerance.
std::vector<double> one_to(int n) {
  std::vector<double> values;
  for (int i = 1; i <= n; ++i) values.push_back(i);
  return values;
}

// The separator stands between values and not after the last one, so callers append the line end
// themselves. With "\n" as separator each value gets its own line.
std::string numbers(int first, int last, const char* separator = " ") {
  std::string text;
  for (int i = first; i <= last; ++i) text += std::to_string(i) + (i < last ? separator : "");
  return text;
}

const std::vector<ReadCase>& read_cases() {
  static const std::vector<ReadCase> cases = {
      // What a read takes.
      {"OneParticlePerLine", lines_of_three(10), std::vector<std::size_t>(10, 3), one_to(30), {}},
      {"FourValuesOnALineTheFourthIgnored", "1 2 3 99\n4 5 6\n", {3, 3}, one_to(6), {}},
      {"TwoValuesOnALineTheThirdFromTheNextLine", "1 2\n3 99 98\n4 5 6\n", {3, 3}, one_to(6), {}},
      {"BlankLinesBeforeAndBetweenArePassedOver", "\n   \n\t\n1 2 3\n\n \n4 5 6\n", {3, 3}, one_to(6), {}},
      {"LinesAfterTheLastReadAreNeverRead", "1 2 3\n4 5 6\nabc,,nan 1e999\n,\n\x01\xff", {3, 3}, one_to(6), {}},
      {"RestOfTheLastLineIsNeverParsed", "1 2 3 junk ,, 0x1p3\n", {3}, one_to(3), {}},
      {"NineParticlesWhereTenAreRead", lines_of_three(9), std::vector<std::size_t>(10, 3), {},
       Failure{9, value_name(9, 0), "end of file"}},
      {"ThirtyFiveCoefficientsOnOneLine", numbers(1, 35) + "\n", {6, 6, 23}, {},
       Failure{1, value_name(1, 0), "end of file"}},
      {"SevenOnTheFirstLineTheSeventhDiscarded", numbers(1, 7) + "\n" + numbers(8, 13) + "\n" + numbers(14, 20) +
                                                     "\n" + numbers(21, 36) + "\n",
       {6, 6, 23},
       [] {
         // Value 7 is missing because it ends the first line after the first read is satisfied.
         // The second read takes 8 to 13, and the third takes 14 to 20 and 21 to 36, which is 7 +
         // 16 = 23 values.
         std::vector<double> v = one_to(6);
         for (int i = 8; i <= 36; ++i) v.push_back(i);
         return v;
       }(),
       {}},
      {"GroupsWithLineBreaksAnywhere", "1 2\n3 4 5\n6\n7\n8 9 10 11 12\n" + numbers(13, 20) + "\n" +
                                           numbers(21, 35, "\n") + "\n",
       {6, 6, 23}, one_to(35), {}},
      {"AReadOfNoValuesReadsNothing", "1 2 3\n", {0, 3}, one_to(3), {}},

      // Number forms.
      {"ExponentLettersEAndD", "1.5E+01 -2e-1 3.0D-01 4d2 5D0\n", {5}, {15.0, -0.2, 0.3, 400.0, 5.0}, {}},
      {"IntegersSignsAndBareFractions", "+7 -8 .5 6. -.25E1 +0 -0 007\n", {8}, {7, -8, 0.5, 6, -2.5, 0.0, -0.0, 7}, {}},
      {"TabsSeparate", "1\t2\t\t3\n", {3}, one_to(3), {}},
      {"CommasSeparate", "1,2 , 3\n4 ,5,\n6\n", {3, 3}, one_to(6), {}},
      {"CommaAfterTheLastValueIsDiscarded", "1,2,3,\n4,5,6,,\n", {3, 3}, one_to(6), {}},
      {"WindowsLineEnds", "\r\n1 2 3\r\n\r\n4 5\r\n6\r\n", {3, 3}, one_to(6), {}},
      {"LastValueEndedByTheEndOfTheFile", "1 2\n3", {3}, one_to(3), {}},
      {"LastValueEndedByACarriageReturnAtTheEnd", "1 2 3\r", {3}, one_to(3), {}},
      {"LargestDouble", "1.7976931348623157e308 -1.7976931348623157E+308\n", {2},
       {1.7976931348623157e308, -1.7976931348623157e308}, {}},
      {"TooSmallForADoubleTakesTheNearestDouble", "1e-400 -1e-99999999999999999999 1e-310 4.9e-324\n", {4},
       {0.0, -0.0, 1e-310, 4.9e-324}, {}},
      {"LongDigitStrings", "0." + std::string(1000, '0') + "1e1001 " + std::string(500, '0') + "42\n", {2},
       {1.0, 42.0}, {}},
      {"AMillionBlankLinesBeforeTheValues", std::string(1'000'000, '\n') + "1 2 3\n", {3}, one_to(3), {}},
      {"LinesOfSeveralMegabytes", std::string(4'000'000, ' ') + "1 2" + std::string(4'000'000, '\t') + "3 " +
                                      std::string(4'000'000, 'x') + "\n4 5 6\n",
       {3, 3}, one_to(6), {}},

      // Not a number.
      {"LettersAfterANumber", "1 2 1.0abc\n", {3}, {}, Failure{1, value_name(0, 2), "'1.0abc'"}},
      {"TwoDecimalPoints", "1.0.0 2 3\n", {3}, {}, Failure{1, value_name(0, 0), "'1.0.0'"}},
      {"NotANumber", "1 nan 3\n", {3}, {}, Failure{1, value_name(0, 1), "'nan'"}},
      {"NotANumberCapitalised", "NaN\n", {1}, {}, Failure{1, value_name(0, 0), "'NaN'"}},
      {"Infinity", "inf\n", {1}, {}, Failure{1, value_name(0, 0), "'inf'"}},
      {"InfinitySpelledOut", "-Infinity\n", {1}, {}, Failure{1, value_name(0, 0), "'-Infinity'"}},
      {"InfinityCapitals", "+INF\n", {1}, {}, Failure{1, value_name(0, 0), "'+INF'"}},
      {"HexadecimalFloat", "0x1p3\n", {1}, {}, Failure{1, value_name(0, 0), "'0x1p3'"}},
      {"HexadecimalInteger", "0x10\n", {1}, {}, Failure{1, value_name(0, 0), "'0x10'"}},
      {"LoneMinus", "1 - 3\n", {3}, {}, Failure{1, value_name(0, 1), "'-'"}},
      {"LonePlus", "+\n", {1}, {}, Failure{1, value_name(0, 0), "'+'"}},
      {"LonePoint", ".\n", {1}, {}, Failure{1, value_name(0, 0), "'.'"}},
      {"ExponentWithoutDigits", "1e\n", {1}, {}, Failure{1, value_name(0, 0), "'1e'"}},
      {"ExponentSignWithoutDigits", "1D+\n", {1}, {}, Failure{1, value_name(0, 0), "'1D+'"}},
      {"ExponentWithoutMantissa", "e5\n", {1}, {}, Failure{1, value_name(0, 0), "'e5'"}},
      {"PointAndExponentWithoutDigits", ".e5\n", {1}, {}, Failure{1, value_name(0, 0), "'.e5'"}},
      {"ExponentWithoutLetter", "1.0+5\n", {1}, {}, Failure{1, value_name(0, 0), "'1.0+5'"}},
      {"DoubleSign", "--1\n", {1}, {}, Failure{1, value_name(0, 0), "'--1'"}},
      {"RepeatCount", "3*1.0\n", {3}, {}, Failure{1, value_name(0, 0), "'3*1.0'"}},
      {"Slash", "1 2 /\n", {3}, {}, Failure{1, value_name(0, 2), "'/'"}},
      {"BeyondTheDoubleRange", "1e999\n", {1}, {}, Failure{1, value_name(0, 0), "'1e999' (beyond the range of a double)"}},
      {"BeyondTheDoubleRangeNegative", "-1.8D308\n", {1}, {},
       Failure{1, value_name(0, 0), "'-1.8D308' (beyond the range of a double)"}},
      {"BeyondTheDoubleRangeByAHugeExponent", "1e99999999999999999999\n", {1}, {},
       Failure{1, value_name(0, 0), "'1e99999999999999999999' (beyond the range of a double)"}},
      {"ErrorOnTheLineWhereTheValueStands", "\n\n1 2\n\n3 4 5\n6 x 7\n", {3, 3}, {},
       Failure{6, value_name(1, 1), "'x'"}},
      {"MalformedSecondReadAfterADiscardedRest", "1 2 3 4\n5 6 oops\n", {3, 3}, {},
       Failure{2, value_name(1, 2), "'oops'"}},

      // Empty values.
      {"TwoCommasInARow", "1,,2 3\n", {3}, {}, Failure{1, value_name(0, 1), "an empty value between two commas"}},
      {"TwoCommasWithBlanksBetween", "1, \t ,2 3\n", {3}, {},
       Failure{1, value_name(0, 1), "an empty value between two commas"}},
      {"TwoCommasAcrossALineEnd", "1 2,\n\n,3\n", {3}, {},
       Failure{3, value_name(0, 2), "an empty value between two commas"}},
      {"ACommaBeforeTheFirstValue", ",1 2 3\n", {3}, {}, Failure{1, value_name(0, 0), "an empty value before a comma"}},
      {"ACommaBeforeTheFirstValueOfALaterRead", "1 2 3\n\n  , 4 5 6\n", {3, 3}, {},
       Failure{3, value_name(1, 0), "an empty value before a comma"}},

      // The end of the file.
      {"EmptyFile", "", {3}, {}, Failure{1, value_name(0, 0), "end of file (the file is empty)"}},
      {"OnlyBlankLines", "\n \n\n", {3}, {}, Failure{3, value_name(0, 0), "end of file"}},
      {"EndsInsideARead", "1 2 3\n4 5", {3, 3}, {}, Failure{2, value_name(1, 2), "end of file"}},
      {"EndsInsideAReadAfterBlankLines", "1 2 3\n4 5\n\n\r\n", {3, 3}, {}, Failure{4, value_name(1, 2), "end of file"}},

      // Bytes that are not text.
      {"NulBytes", std::string("1 2 \0\n", 6), {3}, {}, Failure{1, value_name(0, 2), "'\\x00'"}},
      {"BinaryJunk", "1 \xff\xfe\x7f\n", {2}, {}, Failure{1, value_name(0, 1), "'\\xFF\\xFE\\x7F'"}},
      {"ALoneCarriageReturnIsNotASeparator", "1 2\r3\n", {3}, {}, Failure{1, value_name(0, 1), "'2\\x0D3'"}},
      {"OtherWhitespaceIsNotASeparator", "1\f2 3\n", {3}, {}, Failure{1, value_name(0, 0), "'1\\x0C2'"}},
      {"BackslashIsEscaped", "1\\2\n", {1}, {}, Failure{1, value_name(0, 0), "'1\\x5C2'"}},
      {"LongValuesAreCut", "1 " + std::string(100, 'a') + "\n", {2}, {},
       Failure{1, value_name(0, 1), "'" + std::string(40, 'a') + "...'"}},
      {"ALineOfMegabytesOfNulBytes", "1 2\n" + std::string(3'000'000, '\0') + "\n", {3}, {},
       Failure{2, value_name(0, 2), "'" + [] {
                 // The cut counts bytes of the file, not characters shown: 40 NUL bytes become 40
                 // escapes of four characters each, 160 in all, before the dots.
                 std::string shown;
                 for (int i = 0; i < 40; ++i) shown += "\\x00";
                 return shown;
               }() + "...'"}},
  };
  return cases;
}

class ReadingRules : public ::testing::TestWithParam<ReadCase> {};

// Performs the reads of one case in order on a single reader, collecting the values, then checks
// either the error or the values. Both ways a case can go wrong, an unexpected error and an
// unexpected success, end in a fatal assertion.
TEST_P(ReadingRules, ReadOrStopWithTheError) {
  const ReadCase& c = GetParam();
  InputDirectory directory({{kFile, c.content}});
  std::vector<double> values;
  try {
    tavo::FreeFormatReader file(kFile);
    for (std::size_t r = 0; r < c.reads.size(); ++r) {
      // The filler equals no expected value in the table, so an element the reader leaves
      // unwritten shows up as a mismatch.
      std::vector<double> read(c.reads[r], -12345.0);
      file.read(read, [r](std::size_t index) { return value_name(r, index); });
      values.insert(values.end(), read.begin(), read.end());
    }
  } catch (const tavo::InputError& error) {
    // Must be the fatal form: it leaves the test before the lines below dereference an empty
    // optional.
    ASSERT_TRUE(c.failure.has_value()) << "unexpected input error: " << error.what();
    EXPECT_EQ(error.file, kFile);
    EXPECT_EQ(error.line, c.failure->line);
    EXPECT_EQ(error.expected, c.failure->expected);
    EXPECT_EQ(error.found, c.failure->found);
    EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos) << "the message is one line";
    // Without this return an expected error would fall through to the check that no failure was
    // expected.
    return;
  }
  // The message dereferences failure, which is fine because it is evaluated just when the
  // assertion fails, that is, when failure holds a value.
  ASSERT_FALSE(c.failure.has_value()) << "the reads succeeded; expected the error at line " << c.failure->line;
  // Fatal, since the loop below indexes both vectors by the same position.
  ASSERT_EQ(values.size(), c.values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Exact equality, also for decimal fractions: "3.0D-01" has to give the same double as the
    // literal 0.3.
    EXPECT_EQ(values[i], c.values[i]) << "value " << i + 1;
    // 0.0 == -0.0 holds, so the comparison above cannot tell them apart. The sign bit does, for
    // inputs such as "-0" and a negative number that underflows.
    EXPECT_EQ(std::signbit(values[i]), std::signbit(c.values[i])) << "sign of value " << i + 1;
  }
}

// The suite prefix is left empty and the case name becomes the test's suffix, so names in the
// table must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(, ReadingRules, ::testing::ValuesIn(read_cases()),
                         [](const ::testing::TestParamInfo<ReadCase>& test) { return std::string(test.param.name); });

// A file that cannot be opened, whatever the reason, is reported at line 0 with the reason.
TEST(FreeFormatOpen, AMissingFileIsReportedWithTheSystemsReason) {
  InputDirectory directory(std::map<std::string, std::string>{});
  try {
    tavo::FreeFormatReader file(kFile);
    FAIL() << "a missing file was opened";
  } catch (const tavo::InputError& error) {
    EXPECT_EQ(std::string(error.what()),
              "input.txt: expected a readable input file, found no such file (No such file or directory)");
    EXPECT_EQ(error.line, 0);
  }
}

TEST(FreeFormatOpen, ADirectoryIsNotAnInputFile) {
  InputDirectory directory(std::map<std::string, std::string>{});
  // Created relative to the temporary directory, hence after it. On Linux a directory can be
  // opened for reading without an error, so a successful open alone does not prove that there is a
  // file to read.
  std::filesystem::create_directory(kFile);
  try {
    tavo::FreeFormatReader file(kFile);
    FAIL() << "a directory was opened as an input file";
  } catch (const tavo::InputError& error) {
    EXPECT_EQ(std::string(error.what()), "input.txt: expected a readable input file, found a directory");
  }
}

TEST(FreeFormatOpen, AnUnreadableFileCannotBeOpened) {
  // The superuser bypasses permission bits, so the open would succeed and the test would fail for
  // no fault of the reader.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser";
  InputDirectory directory({{std::string(kFile), "1 2 3\n"}});
  // Done after the fixture has written the file. Mode 0 does not hinder the later clean-up,
  // because removing a file needs write permission on its directory, not on the file.
  chmod(kFile, 0);
  try {
    tavo::FreeFormatReader file(kFile);
    FAIL() << "an unreadable file was opened";
  } catch (const tavo::InputError& error) {
    EXPECT_EQ(std::string(error.what()),
              "input.txt: expected a readable input file, found a file that cannot be opened (Permission denied)");
  }
}

// Listing the directory itself takes a descriptor, which is counted too. Each call includes it
// alike, so two counts can be compared, but a single count is one too high.
int open_descriptors() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

// The file is recorded as opened, and closed when the reader goes, also after an error.
TEST(FreeFormatOpen, EveryOpenIsTracedAndNoFileStaysOpen) {
  InputDirectory directory({{std::string(kFile), "1 2 3\nx\n"}});
  tavo::Trace trace;
  // Taken before the first reader exists, as the baseline for the count at the end.
  const int before = open_descriptors();
  {
    // The enclosing braces end the reader's lifetime before the descriptors are counted again.
    tavo::FreeFormatReader file(kFile, &trace);
    std::vector<double> values(3);
    file.read(values, [](std::size_t) { return std::string("a value"); });
    EXPECT_THROW(file.read(values, [](std::size_t) { return std::string("a value"); }), tavo::InputError);
  }
  // Here the constructor itself throws, so the reader's destructor does not run, and the count
  // below also covers this path.
  EXPECT_THROW(tavo::FreeFormatReader("missing.txt", &trace), tavo::InputError);
  EXPECT_EQ(open_descriptors(), before);
  // The failed open is listed as well, so the trace records attempts, in order, and not just
  // successes.
  EXPECT_EQ(trace.opened_files, (std::vector<std::string>{kFile, "missing.txt"}));
}

}  // namespace
