// Hostile input against both programs, as one table of cases: truncated files, files from
// Windows, binary junk, the wrong file under the right name, numbers that are not numbers,
// huge lines and files, coincident particles. For every case and program the test checks
// the exit status, standard error and standard output:
//   - a run stopped by bad input exits 1, writes nothing to standard output and exactly the
//     one line "PROGRAM: FILE:LINE: expected ..., found ..." to standard error;
//   - a run that goes through exits 0, writes nothing to standard error and its full
//     output: byte for byte that of the example input where the case only changes how the
//     same numbers are written, else the same records with other values.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.hpp"

namespace {

using Files = std::map<std::string, std::string>;
using testing_support::RunResult;

constexpr const char* kElectrons = "elec_coord.txt";
constexpr const char* kGeometry = "geometry.txt";
constexpr const char* kCoefficients = "jast_coeffs.txt";

/// What one program must do with a case's files.
struct Outcome {
  enum Kind { same_as_example, full_output, input_error } kind;
  std::string file;  ///< for an input error: the file, line, expected and found of the message
  int line = 0;
  std::string expected;
  std::string found;
};

Outcome same_as_example() { return {Outcome::same_as_example, "", 0, "", ""}; }
Outcome full_output() { return {Outcome::full_output, "", 0, "", ""}; }
Outcome input_error(std::string file, int line, std::string expected, std::string found) {
  return {Outcome::input_error, std::move(file), line, std::move(expected), std::move(found)};
}

struct HostileCase {
  const char* name;
  Files files;
  Outcome gradcheck;
  Outcome jastrow;
};

// Test output names the cases; their files can be megabytes long.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

// Building the files of a case from the example input.

Files example() { return testing_support::example_inputs(); }

Files with(Files files, const std::string& name, std::string content) {
  files[name] = std::move(content);
  return files;
}

Files without(Files files, const std::string& name) {
  files.erase(name);
  return files;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::string join_lines(const std::vector<std::string>& lines, const std::string& line_end = "\n") {
  std::string text;
  for (const std::string& line : lines) text += line + line_end;
  return text;
}

/// The example file `name` with its line `number` (1-based) replaced.
std::string example_with_line(const std::string& name, std::size_t number, const std::string& line) {
  std::vector<std::string> lines = split_lines(testing_support::example_file(name));
  lines.at(number - 1) = line;
  return join_lines(lines);
}

/// The first `count` lines of the example file `name`.
std::string example_first_lines(const std::string& name, std::size_t count) {
  std::vector<std::string> lines = split_lines(testing_support::example_file(name));
  lines.resize(count);
  return join_lines(lines);
}

/// The example file `name` with `from` replaced by `to` everywhere.
std::string example_replacing(const std::string& name, const std::string& from, const std::string& to) {
  std::string text = testing_support::example_file(name);
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

Files every_file_replacing(const std::string& from, const std::string& to) {
  Files files;
  for (const char* name : {kElectrons, kGeometry, kCoefficients}) files[name] = example_replacing(name, from, to);
  return files;
}

/// The example electron file with every electron at `position`.
std::string electrons_all_at(const std::string& position) {
  std::string text;
  for (int i = 0; i < 10; ++i) text += position + "\n";
  return text;
}

const std::string kMegabytes(4 << 20, '7');

const std::vector<HostileCase>& hostile_cases() {
  static const std::vector<HostileCase> cases = {
      // Empty and missing files.
      {"EmptyElectronFile", with(example(), kElectrons, ""),
       input_error(kElectrons, 1, "coordinate x of electron 1", "end of file (the file is empty)"),
       input_error(kElectrons, 1, "coordinate x of electron 1", "end of file (the file is empty)")},
      {"EmptyGeometryFile", with(example(), kGeometry, ""), same_as_example(),
       input_error(kGeometry, 1, "coordinate x of nucleus 1", "end of file (the file is empty)")},
      {"EmptyCoefficientFile", with(example(), kCoefficients, ""),
       input_error(kCoefficients, 1, "electron-nucleus coefficient 1 of 6", "end of file (the file is empty)"),
       input_error(kCoefficients, 1, "electron-nucleus coefficient 1 of 6", "end of file (the file is empty)")},
      {"NoGeometryFile", without(example(), kGeometry), same_as_example(),
       input_error(kGeometry, 0, "a readable input file", "no such file (No such file or directory)")},
      // Each program reports the first file it reads: gradcheck reads the coefficients first.
      {"NoInputFileAtAll", {},
       input_error(kCoefficients, 0, "a readable input file", "no such file (No such file or directory)"),
       input_error(kElectrons, 0, "a readable input file", "no such file (No such file or directory)")},

      // Binary bytes.
      {"BinaryJunkAsElectronFile", with(example(), kElectrons, std::string("\x7f" "ELF\x02\x01\x01\0\0\0\0\0", 12)),
       input_error(kElectrons, 1, "coordinate x of electron 1", "'\\x7FELF\\x02\\x01\\x01\\x00\\x00\\x00\\x00\\x00'"),
       input_error(kElectrons, 1, "coordinate x of electron 1", "'\\x7FELF\\x02\\x01\\x01\\x00\\x00\\x00\\x00\\x00'")},
      {"NulByteInsideAValue",
       with(example(), kElectrons, example_with_line(kElectrons, 3, std::string("0.1296 0.0451\0 0.9876", 21))),
       input_error(kElectrons, 3, "coordinate y of electron 3", "'0.0451\\x00'"),
       input_error(kElectrons, 3, "coordinate y of electron 3", "'0.0451\\x00'")},
      {"NulBytesAfterTheValuesOfALine",
       with(example(), kElectrons,
            example_with_line(kElectrons, 3, std::string("  0.1296   0.0451   0.9876 \0\0\xff junk", 35))),
       same_as_example(), same_as_example()},
      {"UnicodeByteOrderMark", with(example(), kCoefficients, "\xEF\xBB\xBF" + example().at(kCoefficients)),
       input_error(kCoefficients, 1, "electron-nucleus coefficient 1 of 6", "'\\xEF\\xBB\\xBF'"),
       input_error(kCoefficients, 1, "electron-nucleus coefficient 1 of 6", "'\\xEF\\xBB\\xBF'")},

      // Huge lines and files.
      {"LineOfMegabytesAfterTheValues",
       with(example(), kElectrons, example_with_line(kElectrons, 1, "0.3521 -0.2157 -1.3104 " + kMegabytes)),
       same_as_example(), same_as_example()},
      {"MegabytesOfBlanksBeforeTheValues",
       with(example(), kGeometry, std::string(4 << 20, ' ') + example().at(kGeometry)), same_as_example(),
       same_as_example()},
      {"ValueOfMegabytes", with(example(), kElectrons, example_with_line(kElectrons, 2, kMegabytes)),
       input_error(kElectrons, 2, "coordinate x of electron 2",
                   "'" + kMegabytes.substr(0, 40) + "...' (beyond the range of a double)"),
       input_error(kElectrons, 2, "coordinate x of electron 2",
                   "'" + kMegabytes.substr(0, 40) + "...' (beyond the range of a double)")},
      {"MillionBlankLinesBeforeTheValues",
       with(example(), kCoefficients, std::string(1'000'000, '\n') + example().at(kCoefficients)),
       same_as_example(), same_as_example()},
      {"MillionBlankLinesThenJunk", with(example(), kElectrons, std::string(1'000'000, '\n') + "junk\n"),
       input_error(kElectrons, 1'000'001, "coordinate x of electron 1", "'junk'"),
       input_error(kElectrons, 1'000'001, "coordinate x of electron 1", "'junk'")},

      // Other ways of writing the same numbers.
      {"WindowsLineEnds", every_file_replacing("\n", "\r\n"), same_as_example(), same_as_example()},
      {"TabsForBlanks", every_file_replacing(" ", "\t"), same_as_example(), same_as_example()},
      {"CommasForBlanks", every_file_replacing("   ", ","), same_as_example(), same_as_example()},
      {"NoLineEndAfterTheLastLine",
       with(example(), kElectrons, example().at(kElectrons).substr(0, example().at(kElectrons).size() - 1)),
       same_as_example(), same_as_example()},
      {"FortranExponents", with(example(), kGeometry, "0D0 0.0d+00 -1.0372D0\n0E0 0 10.372e-1\n"), same_as_example(),
       same_as_example()},

      // Text where a number is expected.
      {"TrailingLetters", with(example(), kElectrons, example_with_line(kElectrons, 2, "1.0abc 0.5873 -0.6219")),
       input_error(kElectrons, 2, "coordinate x of electron 2", "'1.0abc'"),
       input_error(kElectrons, 2, "coordinate x of electron 2", "'1.0abc'")},
      {"TwoDecimalPoints",
       with(example(), kCoefficients, example_with_line(kCoefficients, 2, "0.5000 1.0.0 0.0342 -0.0061 0.0012 0.0002")),
       input_error(kCoefficients, 2, "electron-electron coefficient 2 of 6", "'1.0.0'"),
       input_error(kCoefficients, 2, "electron-electron coefficient 2 of 6", "'1.0.0'")},
      {"LoneMinus", with(example(), kGeometry, example_with_line(kGeometry, 2, "0.0 0.0 -")), same_as_example(),
       input_error(kGeometry, 2, "coordinate z of nucleus 2", "'-'")},
      {"ExponentWithoutDigits", with(example(), kElectrons, example_with_line(kElectrons, 7, "0.41 0.77 1e")),
       input_error(kElectrons, 7, "coordinate z of electron 7", "'1e'"),
       input_error(kElectrons, 7, "coordinate z of electron 7", "'1e'")},
      {"NotANumber", with(example(), kElectrons, example_with_line(kElectrons, 5, "nan 0.9318 0.2083")),
       input_error(kElectrons, 5, "coordinate x of electron 5", "'nan'"),
       input_error(kElectrons, 5, "coordinate x of electron 5", "'nan'")},
      {"Infinity",
       with(example(), kCoefficients, example_with_line(kCoefficients, 6, "0.0004 -0.0003 inf 0.0002 -0.0001")),
       input_error(kCoefficients, 6, "three-body coefficient 21 of 23", "'inf'"),
       input_error(kCoefficients, 6, "three-body coefficient 21 of 23", "'inf'")},
      {"HexadecimalFloat", with(example(), kGeometry, example_with_line(kGeometry, 1, "0x0p0 0 -0x1.098p0")),
       same_as_example(), input_error(kGeometry, 1, "coordinate x of nucleus 1", "'0x0p0'")},
      {"BeyondTheRangeOfADouble", with(example(), kElectrons, example_with_line(kElectrons, 10, "1e999 0 0")),
       input_error(kElectrons, 10, "coordinate x of electron 10", "'1e999' (beyond the range of a double)"),
       input_error(kElectrons, 10, "coordinate x of electron 10", "'1e999' (beyond the range of a double)")},
      {"DecimalCommaMakesTwoValues", with(example(), kGeometry, "0,0 0,0 -1,0372\n0,0 0,0 1,0372\n"),
       same_as_example(), full_output()},
      {"BelowTheRangeOfADoubleIsZero", with(example(), kElectrons, example_with_line(kElectrons, 1, "1e-999 0 0")),
       full_output(), full_output()},

      // Files that end in the middle of a read, and the wrong file under the right name.
      {"ElectronFileEndsInsideTheLastElectron",
       with(example(), kElectrons, example_with_line(kElectrons, 10, " -0.7281  -0.1093")),
       input_error(kElectrons, 10, "coordinate z of electron 10", "end of file"),
       input_error(kElectrons, 10, "coordinate z of electron 10", "end of file")},
      {"CoefficientsEndInTheThreeBodyGroup",
       with(example(), kCoefficients, example_first_lines(kCoefficients, 5)),
       input_error(kCoefficients, 5, "three-body coefficient 19 of 23", "end of file"),
       input_error(kCoefficients, 5, "three-body coefficient 19 of 23", "end of file")},
      {"AllCoefficientsOnOneLine",
       with(example(), kCoefficients, example_replacing(kCoefficients, "\n", " ") + "\n"),
       input_error(kCoefficients, 1, "electron-electron coefficient 1 of 6", "end of file"),
       input_error(kCoefficients, 1, "electron-electron coefficient 1 of 6", "end of file")},
      {"GeometryUnderTheElectronFileName", with(example(), kElectrons, example().at(kGeometry)),
       input_error(kElectrons, 2, "coordinate x of electron 3", "end of file"),
       input_error(kElectrons, 2, "coordinate x of electron 3", "end of file")},

      // Coincident particles: non-finite values may propagate, nothing stops the run.
      {"AllElectronsOnOneNucleus", with(example(), kElectrons, electrons_all_at("0.0 0.0 -1.0372")), full_output(),
       full_output()},
      {"TwoElectronsAtTheSamePlace",
       with(example(), kElectrons, example_with_line(kElectrons, 2, "0.3521  -0.2157  -1.3104")), full_output(),
       full_output()},
      {"EveryParticleAtTheOrigin",
       with(with(example(), kElectrons, electrons_all_at("0 0 0")), kGeometry, "0 0 0\n0 0 0\n"), full_output(),
       full_output()},
  };
  return cases;
}

std::string program_path(const std::string& program) {
  return program == "gradcheck" ? testing_support::gradcheck_path() : testing_support::jastrow_path();
}

/// The output of a run on the example input, once per program.
const std::string& example_output(const std::string& program) {
  static std::map<std::string, std::string> outputs;
  auto found = outputs.find(program);
  if (found == outputs.end()) {
    const RunResult run = testing_support::run_program(program_path(program), example());
    EXPECT_EQ(run.exit_status, 0) << run.standard_error;
    found = outputs.emplace(program, run.standard_output).first;
  }
  return found->second;
}

/// The records with every value replaced by '#': what two full outputs share whatever
/// their numbers.
std::string record_layout(const std::string& output) {
  std::string layout;
  for (const std::string& line : split_lines(output)) {
    std::istringstream items(line);
    layout += '|';
    for (std::string item; items >> item;) {
      char* end = nullptr;
      std::strtod(item.c_str(), &end);
      layout += (end != item.c_str() && *end == '\0') ? "#" : item;
      layout += ' ';
    }
    layout += '\n';
  }
  return layout;
}

void check_outcome(const std::string& program, const Outcome& outcome, const RunResult& run) {
  switch (outcome.kind) {
    case Outcome::same_as_example:
      EXPECT_EQ(run.exit_status, 0) << run.standard_error;
      EXPECT_EQ(run.standard_error, "");
      EXPECT_TRUE(run.standard_output == example_output(program)) << "the output differs from the example's";
      break;
    case Outcome::full_output:
      EXPECT_EQ(run.exit_status, 0) << run.standard_error;
      EXPECT_EQ(run.standard_error, "");
      EXPECT_EQ(record_layout(run.standard_output), record_layout(example_output(program)));
      break;
    case Outcome::input_error: {
      const std::string where = outcome.file + (outcome.line > 0 ? ":" + std::to_string(outcome.line) : "");
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(run.standard_error,
                program + ": " + where + ": expected " + outcome.expected + ", found " + outcome.found + "\n");
      EXPECT_EQ(run.standard_output, "");
      break;
    }
  }
}

class HostileCases : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileCases, RunsOrStopsWithOneMessage) {
  for (const std::string program : {"gradcheck", "jastrow"}) {
    SCOPED_TRACE(program);
    if (!std::filesystem::exists(program_path(program))) GTEST_SKIP() << program << " is not built";
    const HostileCase& c = GetParam();
    check_outcome(program, program == "gradcheck" ? c.gradcheck : c.jastrow,
                  testing_support::run_program(program_path(program), c.files));
  }
}

std::string case_name(const ::testing::TestParamInfo<HostileCase>& c) { return c.param.name; }

INSTANTIATE_TEST_SUITE_P(, HostileCases, ::testing::ValuesIn(hostile_cases()), case_name);

// A directory where an input file should be: each program names it and stops.
TEST(HostileInput, DirectoryWhereAFileShouldBe) {
  const struct {
    const char* program;
    const char* file;
    bool read;  ///< the program reads this file
  } cases[] = {
      {"gradcheck", kElectrons, true}, {"gradcheck", kCoefficients, true}, {"gradcheck", kGeometry, false},
      {"jastrow", kElectrons, true},   {"jastrow", kCoefficients, true},   {"jastrow", kGeometry, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " with a directory " + c.file);
    if (!std::filesystem::exists(program_path(c.program))) GTEST_SKIP() << c.program << " is not built";
    testing_support::ChildRun run;
    run.files = without(example(), c.file);
    run.directories = {c.file};
    const RunResult result = testing_support::run_child(program_path(c.program), run);
    if (c.read) {
      check_outcome(c.program, input_error(c.file, 0, "a readable input file", "a directory"), result);
    } else {
      check_outcome(c.program, same_as_example(), result);
    }
  }
}

}  // namespace
