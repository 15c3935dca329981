// A coefficient file read on its own, under any name, for a description given in code: the
// same numbers as the whole system read from its directory, and the programs' messages
// naming the file by its path.

#include <gtest/gtest.h>

#include <fstream>

#include <jastrow/jastrow.hpp>

#include "fixtures.hpp"

namespace {

TEST(ReadCoefficients, GivesTheCoefficientsThatTheSystemReads) {
  const jastrow::SystemFiles water = jastrow::read_system(JASTROW_EXAMPLES_DIR "/water", "system.toml");
  EXPECT_EQ(jastrow::read_coefficients(JASTROW_EXAMPLES_DIR "/water/jast_coeffs.txt", water.system.description()),
            water.system.coefficients());
}

TEST(ReadCoefficients, RefusesAShortFileAndAMissingOneNamingThePath) {
  testing_support::InputDirectory directory(std::map<std::string, std::string>{{"short.txt", "0.5 1.0\n"}});
  const jastrow::Description fixed;
  try {
    jastrow::read_coefficients("short.txt", fixed);
    FAIL() << "a file of two values was read";
  } catch (const jastrow::InputError& error) {
    EXPECT_STREQ(error.what(), "short.txt:1: expected electron-nucleus coefficient 3 of 6, found end of file");
  }
  try {
    jastrow::read_coefficients("none.txt", fixed);
    FAIL() << "a missing file was read";
  } catch (const jastrow::InputError& error) {
    EXPECT_STREQ(error.what(), "none.txt: expected a readable input file, found no such file (No such file or directory)");
  }
}

}  // namespace
