// The invalidation graph: the touch lists derived from the registry, held against the
// published touch table, row by row.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "entities/touches.hpp"

namespace {

// Checks relations derived from the provider registry against lists written out by hand: what a
// touch clears, which entities can be touched, how rows are ordered and named, and in what order
// arrays are torn down. Names are the common currency, with provider_named turning a table string
// into an id and names_of turning ids back into strings, so a mismatch prints readable names. Two
// tests share kTouchTable, so adding or removing a row affects both the dependents check and the
// set of touchable entities. No provider is requested here; only the teardown test creates a
// graph, to reach its arrays.
struct TouchRow {
  const char* touched;
  // Order is free, since the comparison is unordered, but matching is one to one: a name listed
  // twice fails just as a missing one does. The touched entity itself is not listed.
  std::vector<std::string> cleared;
};

// The published touch table: for each of the 25 touch routines, the flags it clears. The
// coefficients clear every term and nothing of the positions, distances or rescaled tables.
const std::vector<TouchRow> kTouchTable = {
    {"elec_coord",
     {"elec_dist", "elec_dist_deriv_e", "elnuc_dist", "elnuc_dist_deriv_e", "rescale_ee", "rescale_ee_deriv_e",
      "rescale_en", "rescale_en_deriv_e", "rescale_een_e_ij", "rescale_een_e", "rescale_een_e_deriv_e",
      "rescale_een_e_deriv_e_t", "rescale_een_n", "rescale_een_n_deriv_e", "factor_ee", "factor_ee_deriv_e",
      "factor_en", "factor_en_deriv_e", "factor_een", "factor_een_deriv_e", "factor_een_deriv_e_ref",
      "factor_een_blas", "jastrow_full"}},
    {"elec_dist",
     {"elec_dist_deriv_e", "rescale_ee", "rescale_ee_deriv_e", "rescale_een_e_ij", "rescale_een_e",
      "rescale_een_e_deriv_e", "rescale_een_e_deriv_e_t", "factor_ee", "factor_ee_deriv_e", "factor_een",
      "factor_een_deriv_e", "factor_een_deriv_e_ref", "factor_een_blas", "jastrow_full"}},
    {"elnuc_dist",
     {"elnuc_dist_deriv_e", "rescale_en", "rescale_en_deriv_e", "rescale_een_n", "rescale_een_n_deriv_e",
      "factor_en", "factor_en_deriv_e", "factor_een", "factor_een_deriv_e", "factor_een_deriv_e_ref",
      "factor_een_blas", "jastrow_full"}},
    {"elec_dist_deriv_e",
     {"rescale_ee_deriv_e", "rescale_een_e_deriv_e", "rescale_een_e_deriv_e_t", "factor_ee_deriv_e",
      "factor_een_deriv_e", "factor_een_deriv_e_ref", "factor_een_blas"}},
    {"elnuc_dist_deriv_e",
     {"rescale_en_deriv_e", "rescale_een_n_deriv_e", "factor_en_deriv_e", "factor_een_deriv_e",
      "factor_een_deriv_e_ref", "factor_een_blas"}},
    {"rescale_ee", {"rescale_ee_deriv_e", "factor_ee", "factor_ee_deriv_e", "jastrow_full"}},
    {"rescale_ee_deriv_e", {"factor_ee_deriv_e"}},
    {"rescale_en", {"rescale_en_deriv_e", "factor_en", "factor_en_deriv_e", "jastrow_full"}},
    {"rescale_en_deriv_e", {"factor_en_deriv_e"}},
    {"rescale_een_e_ij",
     {"rescale_een_e", "rescale_een_e_deriv_e", "rescale_een_e_deriv_e_t", "factor_een", "factor_een_deriv_e",
      "factor_een_deriv_e_ref", "factor_een_blas", "jastrow_full"}},
    {"rescale_een_e",
     {"rescale_een_e_deriv_e", "rescale_een_e_deriv_e_t", "factor_een", "factor_een_deriv_e",
      "factor_een_deriv_e_ref", "factor_een_blas", "jastrow_full"}},
    {"rescale_een_e_deriv_e",
     {"rescale_een_e_deriv_e_t", "factor_een_deriv_e", "factor_een_deriv_e_ref", "factor_een_blas"}},
    {"rescale_een_e_deriv_e_t", {"factor_een_deriv_e"}},
    {"rescale_een_n",
     {"rescale_een_n_deriv_e", "factor_een", "factor_een_deriv_e", "factor_een_deriv_e_ref", "factor_een_blas",
      "jastrow_full"}},
    {"rescale_een_n_deriv_e", {"factor_een_deriv_e", "factor_een_deriv_e_ref", "factor_een_blas"}},
    {"factor_ee", {"jastrow_full"}},
    {"factor_ee_deriv_e", {}},
    {"factor_en", {"jastrow_full"}},
    {"factor_en_deriv_e", {}},
    {"factor_een", {"jastrow_full"}},
    {"factor_een_deriv_e", {}},
    {"factor_een_deriv_e_ref", {}},
    {"factor_een_blas", {"factor_een_deriv_e"}},
    {"jastrow_full", {}},
    {"aord_vect",
     {"cord_vect_lkp", "asymp_jasb", "factor_ee", "factor_ee_deriv_e", "factor_en", "factor_en_deriv_e",
      "factor_een", "factor_een_deriv_e", "factor_een_deriv_e_ref", "factor_een_blas", "jastrow_full"}},
};

// Searches the registry linearly by name. An unknown name, such as a misspelt table entry, is
// recorded as a failure of the running test.
tavo::Provider provider_named(const std::string& name) {
  for (const tavo::ProviderInfo& row : tavo::registry())
    if (row.name == name) return row.id;
  ADD_FAILURE() << "no provider " << name;
  // ADD_FAILURE does not leave the function, so some id must still be returned; the caller then
  // goes on with the dependents of nelec, and its comparison may add a second failure.
  return tavo::Provider::nelec;
}

// Keeps the order and any duplicates of the input, so a repeated dependent stays visible to the
// matcher.
std::vector<std::string> names_of(std::span<const tavo::Provider> providers) {
  std::vector<std::string> names;
  for (tavo::Provider p : providers) names.emplace_back(tavo::info(p).name);
  return names;
}

// Indirect dependents count too: rescale_ee lists jastrow_full, which it reaches through
// factor_ee.
TEST(TouchTable, EveryRowEqualsTheTransitiveDependentsInTheRegistry) {
  for (const TouchRow& row : kTouchTable) {
    // Puts the touched name into each failure message, as the loop carries on after a mismatch.
    SCOPED_TRACE(row.touched);
    EXPECT_THAT(names_of(tavo::dependents_of(provider_named(row.touched))),
                ::testing::UnorderedElementsAreArray(row.cleared));
  }
}

// Works in both directions: a touch routine without a row fails, and so does a row without a
// routine.
TEST(TouchTable, ExactlyTheTwentyFiveEntitiesOfTheTableHaveATouchRoutine) {
  std::vector<std::string> touchable;
  for (const tavo::ProviderInfo& row : tavo::registry())
    if (tavo::has_touch_routine(row.id)) touchable.emplace_back(row.name);
  std::vector<std::string> table;
  for (const TouchRow& row : kTouchTable) table.emplace_back(row.touched);
  EXPECT_THAT(touchable, ::testing::UnorderedElementsAreArray(table));
  // Catches a routine and its row being removed together, which the comparison above would accept.
  EXPECT_EQ(touchable.size(), 25u);
}

// An id's index must equal its row position, so inserting or moving a row requires the same change
// in the ids. The second check ties the labels together, for example elec_dist with
// provide_elec_dist.
TEST(Registry, RowsAreInRegistryOrderAndNamedAfterTheirProviders) {
  const auto& rows = tavo::registry();
  ASSERT_EQ(rows.size(), 38u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(tavo::index_of(rows[i].id), static_cast<int>(i));
    EXPECT_EQ(rows[i].tavo_here, "provide_" + std::string(rows[i].name));
  }
}

// In a cycle each member is its own transitive dependent, so looking for every row in its own list
// finds cycles of any length. This relies on dependents_of reporting the starting entity when the
// walk returns to it.
TEST(Registry, TheDependencyGraphIsAcyclic) {
  for (const tavo::ProviderInfo& row : tavo::registry()) {
    const auto dependents = tavo::dependents_of(row.id);
    EXPECT_EQ(std::find(dependents.begin(), dependents.end(), row.id), dependents.end()) << row.name;
  }
}

// Unlike the touch lists, this comparison is ordered, so moving an array within the teardown
// sequence fails.
TEST(Teardown, OrderCoversEachOfTheTwentySevenArraysOnce) {
  std::vector<std::string> in_order;
  tavo::Graph g;
  for (const tavo::TornDownArray& array : tavo::teardown_order()) in_order.emplace_back(array.storage(g).name());
  EXPECT_THAT(in_order,
              ::testing::ElementsAre(
                  "factor_een_deriv_e", "factor_een_deriv_e_ref", "factor_een_deriv_e_blas", "elec_coord", "elec_dist",
                  "asymp_jasb", "factor_ee_deriv_e", "typenuc_arr", "nuc_coord", "elnuc_dist", "factor_en_deriv_e",
                  "aord_vect", "bord_vect", "cord_vect", "cord_vect_lkp", "rescale_ee", "rescale_ee_deriv_e",
                  "rescale_en", "rescale_en_deriv_e", "rescale_een_e", "rescale_een_e_ij", "rescale_een_n",
                  "rescale_een_n_deriv_e", "elnuc_dist_deriv_e", "rescale_een_e_deriv_e", "rescale_een_e_deriv_e_t",
                  "elec_dist_deriv_e"));
  // Counts the arrays over all registry rows, so one registered without being added to the
  // teardown list shows up as a total other than 27. Rows may own none: 38 rows share 27 arrays.
  std::size_t registered = 0;
  for (const tavo::ProviderInfo& row : tavo::registry()) registered += row.arrays.size();
  EXPECT_EQ(registered, 27u);
}

}  // namespace
