// The data files held to the system of a description (--system, and the library's
// read_system): a file written for other sizes is refused at the line of its first value
// too many, or at its end with where the reads before it stood, through both programs and
// read_system with the same message; the same files still read as before in a default
// run. And with --system FILE the files are read from FILE's folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "jastrow/jastrow.hpp"

namespace {

using testing_support::RunResult;

/// The water example's files by name, the description as system.toml.
std::map<std::string, std::string> water_files(const std::string& description) {
  std::map<std::string, std::string> files;
  for (const char* name : {"elec_coord.txt", "geometry.txt", "jast_coeffs.txt"})
    files[name] = testing_support::example_file(std::string("water/") + name);
  files["system.toml"] = description;
  return files;
}

const std::string kWater = testing_support::example_file("water/system.toml");

/// Line `n` (1-based) of `text` changed by `change`.
std::string with_line(const std::string& text, int n, const std::function<std::string(std::string)>& change) {
  std::string result;
  int line = 1;
  for (std::size_t start = 0; start < text.size(); ++line) {
    const std::size_t end = text.find('\n', start);
    const std::string content = text.substr(start, end - start);
    const std::string changed = line == n ? change(content) : content + "\n";
    result += changed;
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return result;
}
std::string without_line(const std::string& text, int n) {
  return with_line(text, n, [](const std::string&) { return std::string(); });
}
std::string with_appended(const std::string& text, int n, const std::string& more) {
  return with_line(text, n, [&](const std::string& line) { return line + more + "\n"; });
}

struct Mistake {
  const char* name;
  std::string description;
  const char* file;      ///< the file changed
  std::string contents;  ///< its contents
  std::string message;   ///< standard error after "PROGRAM: "
  bool gradcheck_reads_it = true;
};

void PrintTo(const Mistake& m, std::ostream* os) { *os << m.name; }

const std::string kGeometry = testing_support::example_file("water/geometry.txt");
const std::string kElectrons = testing_support::example_file("water/elec_coord.txt");
const std::string kCoefficients = testing_support::example_file("water/jast_coeffs.txt");
const std::string kOrders4 =
    "nucleus_types = [1, 2, 2]\n[orders]\nelectron_nucleus = 4\nelectron_electron = 4\nthree_body = 4\n";

const std::vector<Mistake>& mistakes() {
  static const std::vector<Mistake> cases = {
      {"TwoTypesThreeNuclei", "nucleus_types = [1, 2]\n", "geometry.txt", kGeometry,
       "geometry.txt:3: expected the end of the file after nucleus 2 (the system has 2 nuclei), found '0.0000'", false},
      {"EightElectronsTenLines", "electrons = 8\nnucleus_types = [1, 2, 2]\n", "elec_coord.txt", kElectrons,
       "elec_coord.txt:9: expected the end of the file after electron 8 (the system has 8 electrons), found '-0.1410'"},
      {"Orders4FileFor5", kOrders4, "jast_coeffs.txt", kCoefficients,
       "jast_coeffs.txt:2: expected the end of the electron-nucleus coefficients (5 per type, 2 types), found an "
       "11th value"},
      // The read of both types takes line 1 and line 2: the value too many is the 13th, on line 2.
      {"ValueMoreOnLine1", kWater, "jast_coeffs.txt", with_appended(kCoefficients, 1, " 0.5"),
       "jast_coeffs.txt:2: expected the end of the electron-nucleus coefficients (6 per type, 2 types), found a "
       "13th value"},
      {"BothTypesAndOneMoreOnLine1", kWater, "jast_coeffs.txt",
       "-0.92 0.781 0.041 -0.0172 0.0046 -0.0007 -0.387 1.124 0.0263 -0.0095 0.0021 -0.0003 0.1\n" +
           without_line(without_line(kCoefficients, 1), 1),
       "jast_coeffs.txt:1: expected the end of the electron-nucleus coefficients (6 per type, 2 types), found a "
       "13th value"},
      {"EeLineTooLong", kWater, "jast_coeffs.txt", with_appended(kCoefficients, 3, ", 0.1"),
       "jast_coeffs.txt:3: expected the end of the electron-electron coefficients (6), found a 7th value"},
      {"MissingLine2", kWater, "jast_coeffs.txt", without_line(kCoefficients, 2),
       "jast_coeffs.txt:10: expected three-body coefficient 18 of 23 of nucleus type 2, found end of file (read "
       "before it: the electron-nucleus coefficients from lines 1-2, the electron-electron coefficients from line 3)"},
      {"ValuesAfterThreeBody", kWater, "jast_coeffs.txt", kCoefficients + "\n0.01 0.02\n",
       "jast_coeffs.txt:13: expected the end of the file after the three-body coefficients (23 per type, 2 types), "
       "found '0.01'"},
      {"CommentAfterLastElectron", kWater, "elec_coord.txt", kElectrons + "# ten electrons\n",
       "elec_coord.txt:11: expected the end of the file after electron 10 (the system has 10 electrons), found '#'"},
      {"FourElectronCoordinates", kWater, "elec_coord.txt", with_appended(kElectrons, 3, " 1.0"),
       "elec_coord.txt:3: expected the end of the coordinates of electron 3, found a 4th value"},
      {"FourNucleusCoordinates", kWater, "geometry.txt", with_appended(kGeometry, 2, " 1.0"),
       "geometry.txt:2: expected the end of the coordinates of nucleus 2, found a 4th value", false},
  };
  return cases;
}

class HeldReads : public ::testing::TestWithParam<Mistake> {
 protected:
  std::map<std::string, std::string> files() const {
    auto files = water_files(GetParam().description);
    files[GetParam().file] = GetParam().contents;
    return files;
  }
};

TEST_P(HeldReads, ProgramsRefuseAtTheLine) {
  for (const std::string program : {"jastrow", "gradcheck"}) {
    if (program == "gradcheck" && !GetParam().gradcheck_reads_it) continue;
    SCOPED_TRACE(program);
    const RunResult result = testing_support::run_program(
        program == "jastrow" ? testing_support::jastrow_path() : testing_support::gradcheck_path(), files(),
        {"--system", "system.toml"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(result.standard_error, program + ": " + GetParam().message + "\n");
  }
}

TEST_P(HeldReads, ReadSystemRefusesAlike) {
  const testing_support::InputDirectory directory(files());
  try {
    jastrow::read_system(".", "system.toml");
    ADD_FAILURE() << "read_system took the files";
  } catch (const jastrow::InputError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().message);
  }
}

TEST_P(HeldReads, DefaultRunReadsAsBefore) {
  // The fixed system's sizes differ from water's: the changed file alone is the test.
  auto files = testing_support::example_inputs();
  files[GetParam().file] = GetParam().contents;
  const RunResult result = testing_support::run_program(testing_support::jastrow_path(), files);
  EXPECT_EQ(result.exit_status, 0) << result.standard_error;
  EXPECT_EQ(result.standard_error, "");
}

INSTANTIATE_TEST_SUITE_P(, HeldReads, ::testing::ValuesIn(mistakes()),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(HeldReadsAccept, BlankLinesTrailingBlanksAndCommas) {
  auto files = water_files(kWater);
  files["elec_coord.txt"] = with_appended(kElectrons, 4, " ,  \t") + "\n\n   \n";
  files["jast_coeffs.txt"] = with_line(kCoefficients, 11, [](const std::string& line) { return line + ",\r\n"; });
  const RunResult held = testing_support::run_program(testing_support::jastrow_path(), files, {"--system", "system.toml"});
  const RunResult plain = testing_support::run_program(testing_support::jastrow_path(), water_files(kWater),
                                                       {"--system", "system.toml"});
  EXPECT_EQ(held.exit_status, 0) << held.standard_error;
  EXPECT_EQ(held.standard_output, plain.standard_output);
}

// From the repository's root, the example's description names the folder of its files.
TEST(SystemFolder, ExampleFromTheRootPrintsWhatItPrintsInItsFolder) {
  const std::string examples = JASTROW_EXAMPLES_DIR;
  for (const std::string program : {"jastrow", "gradcheck"}) {
    SCOPED_TRACE(program);
    const std::string path = program == "jastrow" ? testing_support::jastrow_path() : testing_support::gradcheck_path();
    for (const char* description : {"system.toml", "whole.toml"}) {
      testing_support::ChildRun from_root, in_folder;
      from_root.working_directory = examples + "/..";
      from_root.arguments = {"--system", std::string("examples/water/") + description};
      in_folder.working_directory = examples + "/water";
      in_folder.arguments = {"--system", description};
      const RunResult a = testing_support::run_child(path, from_root);
      const RunResult b = testing_support::run_child(path, in_folder);
      EXPECT_EQ(a.exit_status, 0) << a.standard_error;
      EXPECT_EQ(b.exit_status, 0) << b.standard_error;
      EXPECT_EQ(a.standard_output, b.standard_output);
      EXPECT_NE(a.standard_output, "");
    }
  }
}

TEST(SystemFolder, AFileMissingThereIsNamedByItsPath) {
  std::map<std::string, std::string> tree;
  for (const auto& [name, contents] : water_files(kWater))
    if (name != "geometry.txt") tree["examples/water/" + name] = contents;
  tree["geometry.txt"] = kGeometry;  // beside the program's directory: not looked at
  const RunResult result =
      testing_support::run_program(testing_support::jastrow_path(), tree, {"--system", "examples/water/system.toml"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.standard_error,
            "jastrow: examples/water/geometry.txt: expected a readable input file, found no such file (No such file or "
            "directory)\n");
}

}  // namespace
