// Storage requests that fail: the provider writes its two failure lines, with its own name
// even where it runs as another provider's dependency, and the run stops there.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "entities/protocol.hpp"
#include "entities/run_errors.hpp"
#include "entities/state.hpp"
#include "fixtures.hpp"

namespace {

using tavo::Provider;
using testing_support::CoreTest;
using testing_support::example_inputs;
using testing_support::InputDirectory;

// Makes one named storage request fail through g.storage_faults, requests an entity that needs the
// array, and checks both the exception and the text left in out. The table test covers failures in
// the requested provider itself, the next one failures further down the dependency chain, and the
// last one the order of work inside a provider with several arrays. The input files must be in
// place even so, because dependencies that succeed are built before the failure is reached. The
// loops call restart() before each case, so that flags, storage and text of the previous failure
// do not count.
struct FailureCase {
  const char* array;     // the array whose storage request fails
  Provider requested;    // the entity requested
  // Not derivable from the array name: bord_vect and cord_vect fail under provide_aord_vect, and
  // typenuc_arr under provide_typenuc.
  const char* provider;  // the provider named in the first line
  const char* size;      // the declared bounds of the second line
};

// Every array entity, by module, with the texts its provider writes.
const FailureCase kFailures[] = {
    {"elec_coord", Provider::elec_coord, "provide_elec_coord", "(nelec,3)"},
    {"elec_dist", Provider::elec_dist, "provide_elec_dist", "(nelec,nelec)"},
    {"asymp_jasb", Provider::asymp_jasb, "provide_asymp_jasb", "(2)"},
    {"factor_ee_deriv_e", Provider::factor_ee_deriv_e, "provide_factor_ee_deriv_e", "(4,nelec)"},
    {"typenuc_arr", Provider::typenuc, "provide_typenuc", "(nnuc)"},
    {"nuc_coord", Provider::nuc_coord, "provide_nuc_coord", "(nnuc,3)"},
    {"elnuc_dist", Provider::elnuc_dist, "provide_elnuc_dist", "(nelec,nnuc)"},
    {"factor_en_deriv_e", Provider::factor_en_deriv_e, "provide_factor_en_deriv_e", "(4,nelec)"},
    {"aord_vect", Provider::aord_vect, "provide_aord_vect", "(naord + 1,typenuc)"},
    {"bord_vect", Provider::aord_vect, "provide_aord_vect", "(nbord + 1)"},
    {"cord_vect", Provider::aord_vect, "provide_aord_vect", "(dim_cord_vect,typenuc)"},
    {"cord_vect_lkp", Provider::cord_vect_lkp, "provide_cord_vect_lkp", "(0:ncord-1,0:ncord-1,2:ncord,typenuc)"},
    {"elec_dist_deriv_e", Provider::elec_dist_deriv_e, "provide_elec_dist_deriv_e", "(4,nelec,nelec)"},
    {"elnuc_dist_deriv_e", Provider::elnuc_dist_deriv_e, "provide_elnuc_dist_deriv_e", "(4,nelec,nnuc)"},
    {"rescale_ee", Provider::rescale_ee, "provide_rescale_ee", "(nelec,nelec)"},
    {"rescale_ee_deriv_e", Provider::rescale_ee_deriv_e, "provide_rescale_ee_deriv_e", "(4,nelec,nelec)"},
    {"rescale_en", Provider::rescale_en, "provide_rescale_en", "(nelec,nnuc)"},
    {"rescale_en_deriv_e", Provider::rescale_en_deriv_e, "provide_rescale_en_deriv_e", "(4,nelec,nnuc)"},
    {"rescale_een_e_ij", Provider::rescale_een_e_ij, "provide_rescale_een_e_ij", "(nelec*(nelec-1)/2,0:ncord)"},
    {"rescale_een_e", Provider::rescale_een_e, "provide_rescale_een_e", "(nelec,nelec,0:ncord)"},
    {"rescale_een_n", Provider::rescale_een_n, "provide_rescale_een_n", "(nelec,nnuc,0:ncord)"},
    {"rescale_een_n_deriv_e", Provider::rescale_een_n_deriv_e, "provide_rescale_een_n_deriv_e",
     "(4,nelec,nnuc,0:ncord)"},
    {"rescale_een_e_deriv_e", Provider::rescale_een_e_deriv_e, "provide_rescale_een_e_deriv_e",
     "(4,nelec,nelec,0:ncord)"},
    {"rescale_een_e_deriv_e_t", Provider::rescale_een_e_deriv_e_t, "provide_rescale_een_e_deriv_e_t",
     "(4,nelec,nelec,0:ncord)"},
    {"factor_een_deriv_e", Provider::factor_een_deriv_e, "provide_factor_een_deriv_e", "(4,nelec)"},
    {"factor_een_deriv_e_ref", Provider::factor_een_deriv_e_ref, "provide_factor_een_deriv_e_ref", "(4,nelec)"},
    {"factor_een_deriv_e_blas", Provider::factor_een_blas, "provide_factor_een_blas", "(4,nelec)"},
};

using StorageFailure = CoreTest;

TEST_F(StorageFailure, EveryArrayWritesItsTwoLinesAndStopsTheRun) {
  // Lives outside the loop, so all cases read the same files.
  InputDirectory input(example_inputs());
  for (const FailureCase& failure : kFailures) {
    SCOPED_TRACE(failure.array);
    restart();
    // Set after restart() and before the request, so the fault belongs to this case's graph when
    // storage is first asked for.
    g.storage_faults.fail_allocation_of = failure.array;
    EXPECT_THROW(tavo::request(g, failure.requested), tavo::StorageFailure);
    // For elec_dist this is " provide_elec_dist: Allocation failed: elec_dist" and " size:
    // (nelec,nelec)". The comparison is exact, so the dependencies built before it must have
    // written nothing, and the size line quotes the declared bounds instead of numbers.
    EXPECT_EQ(out.str(), std::string(" ") + failure.provider + ": Allocation failed: " + failure.array + "\n size: " +
                             failure.size + "\n");
    // The failing provider does not build.
    EXPECT_THAT(trace.builds, ::testing::Not(::testing::Contains(tavo::info(failure.requested).name)));
    // The flag stays down after the exception, so the entity does not pass for valid without
    // storage.
    EXPECT_FALSE(tavo::is_built(g, failure.requested));
  }
}

TEST_F(StorageFailure, AProviderRunAsADependencyWritesItsOwnName) {
  InputDirectory input(example_inputs());
  struct Case {
    const char* array;
    Provider requested;
    const char* first_line;
  };
  // Each case requests a different entity from the one that fails. With bord_vect three names
  // differ: factor_ee_deriv_e is requested, provide_aord_vect reports, and bord_vect is the array.
  const Case cases[] = {
      {"nuc_coord", Provider::elnuc_dist, " provide_nuc_coord: Allocation failed: nuc_coord\n"},
      {"asymp_jasb", Provider::factor_ee, " provide_asymp_jasb: Allocation failed: asymp_jasb\n"},
      {"bord_vect", Provider::factor_ee_deriv_e, " provide_aord_vect: Allocation failed: bord_vect\n"},
      {"factor_een_deriv_e_blas", Provider::factor_een_deriv_e,
       " provide_factor_een_blas: Allocation failed: factor_een_deriv_e_blas\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.array);
    restart();
    g.storage_faults.fail_allocation_of = c.array;
    // The exception passes through the providers waiting on the failed one and reaches the caller
    // with its type unchanged.
    EXPECT_THROW(tavo::request(g, c.requested), tavo::StorageFailure);
    // Only the first line matters here; the size line is compared in full by the table test.
    EXPECT_THAT(out.str(), ::testing::StartsWith(c.first_line));
  }
}

TEST_F(StorageFailure, TheCoProvidedArraysArePreparedInOrderBeforeTheFileIsRead) {
  InputDirectory input(example_inputs());
  // The last of the three arrays is chosen, so that the two before it show how far the preparation
  // got.
  g.storage_faults.fail_allocation_of = "cord_vect";
  EXPECT_THROW(tavo::request(g, Provider::aord_vect), tavo::StorageFailure);
  // A failure does not roll back: the arrays prepared earlier keep their storage when the
  // exception leaves the provider.
  EXPECT_TRUE(g.aord_vect.has_storage());
  EXPECT_TRUE(g.bord_vect.has_storage());
  EXPECT_FALSE(g.cord_vect.has_storage());
  // Only the coefficient file is ruled out, since dependencies may have opened other input files
  // before this point. Reading comes after all three arrays are ready, so no values are read for
  // storage that could not be had.
  EXPECT_THAT(trace.opened_files, ::testing::Not(::testing::Contains("jast_coeffs.txt")));
}

}  // namespace
