// Whole runs with one array's storage request made to fail, for each of the 27 array
// entities and each program. A program that builds the array writes exactly the two
// failure lines of its provider on standard output, one message on standard error, and
// exits 3; a program that never builds it is not affected and prints its normal output.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "entities/run_errors.hpp"
#include "fixtures.hpp"

namespace {

using ::testing::StartsWith;

// Runs the fault program as a child process, once per real program for each array, and judges it
// by exit status and the two output streams. The two flags of a row choose the expectation: either
// the run stops with the provider's failure text, or it must match a run of the real program on
// the same input. A row with a wrong flag therefore fails instead of being passed over. Nothing is
// shared between runs, as each is a process of its own.
struct ArrayCase {
  const char* entity;
  const char* provider;
  const char* size;  ///< the declared bounds as the size line quotes them
  bool built_by_gradcheck;
  bool built_by_jastrow;
};

// All array entities of the system, in teardown order.
constexpr ArrayCase kArrays[] = {
    {"factor_een_deriv_e", "provide_factor_een_deriv_e", "(4,nelec)", false, true},
    {"factor_een_deriv_e_ref", "provide_factor_een_deriv_e_ref", "(4,nelec)", false, true},
    {"factor_een_deriv_e_blas", "provide_factor_een_blas", "(4,nelec)", false, true},
    {"elec_coord", "provide_elec_coord", "(nelec,3)", true, true},
    {"elec_dist", "provide_elec_dist", "(nelec,nelec)", true, true},
    {"asymp_jasb", "provide_asymp_jasb", "(2)", true, true},
    {"factor_ee_deriv_e", "provide_factor_ee_deriv_e", "(4,nelec)", true, false},
    {"typenuc_arr", "provide_typenuc", "(nnuc)", true, true},
    {"nuc_coord", "provide_nuc_coord", "(nnuc,3)", false, true},
    {"elnuc_dist", "provide_elnuc_dist", "(nelec,nnuc)", false, true},
    {"factor_en_deriv_e", "provide_factor_en_deriv_e", "(4,nelec)", false, false},
    {"aord_vect", "provide_aord_vect", "(naord + 1,typenuc)", true, true},
    {"bord_vect", "provide_aord_vect", "(nbord + 1)", true, true},
    {"cord_vect", "provide_aord_vect", "(dim_cord_vect,typenuc)", true, true},
    {"cord_vect_lkp", "provide_cord_vect_lkp", "(0:ncord-1,0:ncord-1,2:ncord,typenuc)", false, true},
    {"rescale_ee", "provide_rescale_ee", "(nelec,nelec)", true, true},
    {"rescale_ee_deriv_e", "provide_rescale_ee_deriv_e", "(4,nelec,nelec)", true, false},
    {"rescale_en", "provide_rescale_en", "(nelec,nnuc)", false, true},
    {"rescale_en_deriv_e", "provide_rescale_en_deriv_e", "(4,nelec,nnuc)", false, false},
    {"rescale_een_e", "provide_rescale_een_e", "(nelec,nelec,0:ncord)", false, true},
    {"rescale_een_e_ij", "provide_rescale_een_e_ij", "(nelec*(nelec-1)/2,0:ncord)", false, true},
    {"rescale_een_n", "provide_rescale_een_n", "(nelec,nnuc,0:ncord)", false, true},
    {"rescale_een_n_deriv_e", "provide_rescale_een_n_deriv_e", "(4,nelec,nnuc,0:ncord)", false, true},
    {"elnuc_dist_deriv_e", "provide_elnuc_dist_deriv_e", "(4,nelec,nnuc)", false, true},
    {"rescale_een_e_deriv_e", "provide_rescale_een_e_deriv_e", "(4,nelec,nelec,0:ncord)", false, true},
    {"rescale_een_e_deriv_e_t", "provide_rescale_een_e_deriv_e_t", "(4,nelec,nelec,0:ncord)", false, true},
    {"elec_dist_deriv_e", "provide_elec_dist_deriv_e", "(4,nelec,nelec)", true, true},
};

// Found by GoogleTest through the argument's namespace; without it a failing case would be shown
// as the raw bytes of the struct.
void PrintTo(const ArrayCase& c, std::ostream* os) { *os << c.entity; }

// Gives the real program, needed for the existence check and the reference run; a name other than
// gradcheck yields the jastrow path.
std::string program_path(const std::string& program) {
  return program == "gradcheck" ? testing_support::gradcheck_path() : testing_support::jastrow_path();
}

class StorageFaultRun : public ::testing::TestWithParam<ArrayCase> {};

TEST_P(StorageFaultRun, TwoLinesAndExit3OrAnUnaffectedRun) {
  const ArrayCase& c = GetParam();
  for (const std::string program : {"gradcheck", "jastrow"}) {
    SCOPED_TRACE(program);
    if (!std::filesystem::exists(program_path(program))) GTEST_SKIP() << program << " is not built";
    const auto run = testing_support::run_program(JASTROW_STORAGE_FAULT_PROGRAM, testing_support::example_inputs(),
                                                  {program, c.entity});
    if (program == "gradcheck" ? c.built_by_gradcheck : c.built_by_jastrow) {
      EXPECT_EQ(run.exit_status, tavo::kExitStorageFailure);
      // Appended piece by piece: GCC 12 warns falsely of overlapping copies in a chain of
      // operator+ that starts from a literal (-Wrestrict).
      std::string failure_lines = " ";
      failure_lines.append(c.provider).append(": Allocation failed: ").append(c.entity);
      failure_lines.append("\n size: ").append(c.size).append("\n");
      EXPECT_EQ(run.standard_output, failure_lines);
      EXPECT_THAT(run.standard_error, StartsWith(program + ": " + c.provider + ": "));
      EXPECT_EQ(run.standard_error.find('\n'), run.standard_error.size() - 1) << run.standard_error;
    } else {
      const auto normal = testing_support::run_program(program_path(program), testing_support::example_inputs());
      EXPECT_EQ(run.exit_status, 0) << run.standard_error;
      EXPECT_EQ(run.standard_error, "");
      EXPECT_EQ(run.standard_output, normal.standard_output);
    }
  }
}

// GoogleTest wants unique names of letters, digits and underscores here, which the entity names
// are; a new row has to keep to that.
std::string case_name(const ::testing::TestParamInfo<ArrayCase>& c) { return c.param.entity; }

INSTANTIATE_TEST_SUITE_P(, StorageFaultRun, ::testing::ValuesIn(kArrays), case_name);

}  // namespace
