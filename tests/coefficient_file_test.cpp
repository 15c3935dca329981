// Coefficients written by the library: read back by read_system bit for bit (several
// types and orders, three-body order below 2 included), with the same J; a file that
// cannot be written is refused with the project's message, leaving what was there as it
// was and no temporary file behind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "jastrow/jastrow.hpp"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The types are listed per nucleus, so their number is also the number of nuclei; the other three
// are the orders of the expansion.
struct Case {
  std::vector<std::int32_t> types;
  std::int32_t en, ee, een;
};

class CoefficientFile : public ::testing::TestWithParam<Case> {};

TEST_P(CoefficientFile, ReadsBackBitForBitWithTheSameJ) {
  const Case c = GetParam();
  // The same system is described twice, here and in the system.toml text below. The electron
  // count, spin_up, types and orders must agree in both, or the comparison means nothing.
  jastrow::Description d;
  d.electrons = 4;
  d.spin_up = 2;
  d.nucleus_types = c.types;
  d.electron_nucleus_order = c.en;
  d.electron_electron_order = c.ee;
  d.three_body_order = c.een;
  std::mt19937_64 random(8);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> coefficients(static_cast<std::size_t>(jastrow::parameter_count(d)));
  // The second factor runs from 1e-4 to 1e4, so the file has to carry many exponents: draws of 0.5
  // and -0.5 give 0.5 * 10^-2 = 0.005. C++ leaves open which draw is made first, so values may
  // differ between compilers, which does no harm as they are compared only with themselves.
  for (double& v : coefficients) v = uniform(random) * std::pow(10.0, 4 * uniform(random));
  std::vector<double> nuclei(3 * c.types.size()), electrons(12);
  for (double& v : nuclei) v = uniform(random);
  for (double& v : electrons) v = uniform(random);

  std::string types;
  for (std::int32_t t : c.types) types += (types.empty() ? "" : ", ") + std::to_string(t);
  std::string geometry, positions;
  // std::to_string keeps six decimals, so the geometry and positions read back are rounded, unlike
  // the coefficients.
  for (std::size_t k = 0; k < nuclei.size(); ++k) geometry += std::to_string(nuclei[k]) + (k % 3 == 2 ? "\n" : " ");
  for (std::size_t k = 0; k < electrons.size(); ++k) {
    positions += std::to_string(electrons[k]) + (k % 3 == 2 ? "\n" : " ");
  }
  testing_support::InputDirectory dir(
      {{"system.toml", "electrons = 4\nspin_up = 2\nnucleus_types = [" + types + "]\n[orders]\nelectron_nucleus = " +
                           std::to_string(c.en) + "\nelectron_electron = " + std::to_string(c.ee) +
                           "\nthree_body = " + std::to_string(c.een) + "\n"},
       {"geometry.txt", geometry},
       {"elec_coord.txt", positions}});
  // Written once the input directory exists and before read_system, which picks the coefficients
  // up from there.
  jastrow::write_coefficients("jast_coeffs.txt", d, coefficients);
  const jastrow::SystemFiles read = jastrow::read_system(".", "system.toml");
  EXPECT_EQ(read.system.coefficients(), coefficients);

  // Both evaluators take the nuclei and electrons as read from the files, since the values drawn
  // above were rounded on the way. The coefficients are then the only input that reaches them by
  // different routes.
  jastrow::Evaluator from_file(read.system), in_code(jastrow::System(d, read.system.nuclear_positions(), coefficients));
  from_file.set_positions(read.positions);
  in_code.set_positions(read.positions);
  EXPECT_EQ(from_file.evaluate().total, in_code.evaluate().total);
}

// The lists include repeated types, a single nucleus and a first nucleus that is not of type 1.
INSTANTIATE_TEST_SUITE_P(, CoefficientFile,
                         ::testing::Values(Case{{1, 2, 2}, 5, 5, 5}, Case{{1}, 2, 3, 1}, Case{{2, 1}, 1, 1, 8},
                                           Case{{1, 3}, 4, 2, 3}));

// Directory iteration has no fixed order, so callers must compare the names without regard to
// order.
std::vector<std::string> names_in(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  return names;
}

TEST(CoefficientFileRefusal, LeavesWhatWasThereAndNoTemporary) {
  // The default description must have at least four coefficients, because bad[3] is written below.
  const jastrow::Description d;
  const std::vector<double> good(static_cast<std::size_t>(jastrow::parameter_count(d)), 0.25);
  testing_support::InputDirectory dir(std::map<std::string, std::string>{{"jast_coeffs.txt", "what was there\n"}});
  fs::create_directory("a_directory");

  // Only InputError is turned into text; another exception escapes and fails the test, and a write
  // that succeeds gives "no error", which matches none of the expectations.
  auto message = [&](const std::string& path, const std::vector<double>& values) {
    try {
      jastrow::write_coefficients(path, d, values);
    } catch (const jastrow::InputError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message("missing/jast_coeffs.txt", good),
            "missing/jast_coeffs.txt: expected a file that can be written, found No such file or directory");
  // Only the start is compared, as the reason for failing on a directory is left to the system.
  EXPECT_THAT(message("a_directory", good), HasSubstr("a_directory: expected a file that can be written, found "));
  std::vector<double> bad = good;
  bad[3] = std::nan("");
  EXPECT_THAT(message("jast_coeffs.txt", bad), HasSubstr("coefficients[3]"));
  EXPECT_THAT(message("jast_coeffs.txt", std::vector<double>(3, 0.0)), HasSubstr("expected"));
  // Checked after all four refusals, so a temporary file left by one of them would show up as an
  // extra name here or inside a_directory.
  EXPECT_EQ(testing_support::read_file("jast_coeffs.txt"), "what was there\n");
  EXPECT_THAT(names_in("."), ::testing::UnorderedElementsAre("jast_coeffs.txt", "a_directory"));
  EXPECT_TRUE(fs::is_directory("a_directory") && fs::is_empty("a_directory"));

  // Written: the old file replaced whole, readable as any file the user makes.
  jastrow::write_coefficients("jast_coeffs.txt", d, good);
  // Seventeen significant digits are enough to recover any double exactly.
  EXPECT_THAT(testing_support::read_file("jast_coeffs.txt"), HasSubstr(" 2.5000000000000000E-01"));
  // Catches a file left with owner-only permissions, as mkstemp creates them. It relies on a umask
  // that lets others read, such as 022.
  EXPECT_NE(fs::status("jast_coeffs.txt").permissions() & fs::perms::others_read, fs::perms::none);
}

}  // namespace
