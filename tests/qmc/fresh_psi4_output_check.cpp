// The reader on psi4's fresh output: the Molden files and orbital values that
// make-molden-files.py has just written into the folder QMC_FRESH_PSI4_DIR (run by
// read-fresh-psi4-output.sh, where psi4 is installed).

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "molecule_files.hpp"
#include "qmc/molden/read_molden.hpp"

namespace {

TEST(FreshPsi4Output, OrbitalsAgreeWithPsi4sValues) {
  const char* folder = std::getenv("QMC_FRESH_PSI4_DIR");
  ASSERT_NE(folder, nullptr) << "QMC_FRESH_PSI4_DIR names no folder";
  std::map<std::string, qmc::Molecule> read;
  const auto compared = qmc_testing::expect_psi4_values(
      std::string(folder) + "/psi4-orbital-values.txt", [&](const std::string& name) -> const qmc::Molecule& {
        auto found = read.find(name);
        if (found == read.end())
          found = read.emplace(name, qmc::read_molden(std::string(folder) + "/" + name + ".molden")).first;
        return found->second;
      });
  EXPECT_EQ(compared.size(), 2u);
}

}  // namespace
