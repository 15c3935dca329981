// The provider protocol: once-only builds in dependency order, storage kept across
// rebuilds, storage re-created on a changed shape, touches and the teardown.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "entities/protocol.hpp"
#include "entities/state.hpp"
#include "entities/touches.hpp"
#include "fixtures.hpp"
#include "system/constants.hpp"


namespace {

using ::testing::ElementsAre;
using tavo::Provider;
using testing_support::CoreTest;
using testing_support::example_inputs;
using testing_support::InputDirectory;

// Checks how a graph of providers builds, invalidates and releases its entities, seen through the
// recorded builds, the opened files, the text written, the validity flags and the storage
// addresses. The tests work on the fixture's graph g and put an InputDirectory in place first,
// because building elec_coord opens elec_coord.txt. A request builds what is invalid, while a
// touch marks an entity valid and its dependents invalid. The helpers list flags or addresses in
// registry order, so that two states can be compared whole.
std::vector<bool> all_flags(tavo::Graph& g) {
  std::vector<bool> flags;
  for (const tavo::ProviderInfo& row : tavo::registry()) flags.push_back(tavo::is_built(g, row.id));
  return flags;
}

using ProviderProtocol = CoreTest;

TEST_F(ProviderProtocol, ASecondRequestBuildsNothingReadsNothingWritesNothing) {
  InputDirectory input(example_inputs());
  tavo::request(g, Provider::elec_dist);
  EXPECT_THAT(trace.builds, ElementsAre("nelec", "elec_coord", "elec_dist"));
  const std::string records = out.str();
  tavo::request(g, Provider::elec_dist);
  tavo::provide(g, Provider::elec_dist);  // entered directly: the flag test of its last step holds it back
  EXPECT_THAT(trace.builds, ElementsAre("nelec", "elec_coord", "elec_dist"));
  EXPECT_THAT(trace.opened_files, ElementsAre("elec_coord.txt"));
  EXPECT_EQ(out.str(), records);
}

TEST_F(ProviderProtocol, OnlyInvalidDependenciesBuildInRegistryOrder) {
  InputDirectory input(example_inputs());
  tavo::request(g, Provider::nnuc);
  tavo::request(g, Provider::elec_coord);
  // Dropping the earlier records leaves only the third request's builds. nnuc and elec_coord are
  // valid by then, so of what elnuc_dist needs only nuc_coord is still to be built.
  trace.builds.clear();
  tavo::request(g, Provider::elnuc_dist);
  EXPECT_THAT(trace.builds, ElementsAre("nuc_coord", "elnuc_dist"));
}

/// The address of every array entity's storage, in registry order.
std::vector<const void*> storage_addresses(tavo::Graph& g) {
  std::vector<const void*> addresses;
  for (const tavo::ProviderInfo& row : tavo::registry())
    for (const tavo::ArrayEntity& array : row.arrays) addresses.push_back(array.storage(g).address());
  return addresses;
}

/// Every entity the two programs request, but the total factor (whose build writes records).
void request_every_term_and_derivative(tavo::Graph& g) {
  tavo::request(g, Provider::factor_een_blas);
  tavo::request(g, Provider::factor_een_deriv_e);
  tavo::request(g, Provider::factor_een_deriv_e_ref);
  tavo::request(g, Provider::factor_een);
  tavo::request(g, Provider::factor_ee);
  tavo::request(g, Provider::factor_en);
  tavo::request(g, Provider::factor_ee_deriv_e);
  tavo::request(g, Provider::factor_en_deriv_e);
}

// (That the rebuild allocates nothing at all is tests/rebuild_allocation_test.cpp's.)
TEST_F(ProviderProtocol, ARebuildAfterATouchKeepsEveryArrayAtItsAddress) {
  InputDirectory input(example_inputs());
  request_every_term_and_derivative(g);
  const std::vector<const void*> before = storage_addresses(g);
  // Null addresses would compare equal later without proving anything, so every array must have
  // storage before the rebuild.
  for (const void* address : before) ASSERT_NE(address, nullptr);

  g.trace = nullptr;
  g.elec_coord(1, 1) += 0.125;
  // The touch keeps the edited coordinates and invalidates what was computed from them, so the
  // requests below recompute into the existing arrays.
  tavo::touch_elec_coord(g);
  request_every_term_and_derivative(g);
  EXPECT_EQ(storage_addresses(g), before);
  for (const tavo::ProviderInfo& row : tavo::registry()) EXPECT_TRUE(tavo::is_built(g, row.id) || row.id == Provider::jastrow_full) << row.name;
}

TEST_F(ProviderProtocol, AChangedShapeReleasesAndRecreatesTheStorage) {
  InputDirectory input(example_inputs());
  tavo::request(g, Provider::elec_coord);
  ASSERT_EQ(g.elec_coord.extent(0), 10);
  // Sizes never change in a run; a test changes one to see the protocol's other branch.
  g.system.nelec = 4;
  // Both flags must go: with nelec still valid its old value of 10 would stand, and with
  // elec_coord still valid the request would build nothing.
  g.flags[tavo::index_of(Provider::nelec)] = false;
  g.flags[tavo::index_of(Provider::elec_coord)] = false;
  // The release is made to fail, which is reported in the output but does not stop the array from
  // being created again with 4 rows.
  g.storage_faults.fail_release_of = "elec_coord";
  tavo::request(g, Provider::elec_coord);
  EXPECT_EQ(out.str(),
            " provide_elec_coord: Deallocation failed: elec_coord\n"
            " size: (nelec,3)\n");
  EXPECT_EQ(g.elec_coord.extent(0), 4);
  EXPECT_EQ(g.elec_coord.extent(1), 3);
  EXPECT_DOUBLE_EQ(g.elec_coord(4, 1), 0.7634);
}

TEST_F(ProviderProtocol, AnArrayWithANonPositiveExtentGetsNoStorage) {
  InputDirectory input(std::map<std::string, std::string>{{"elec_coord.txt", ""}});
  g.system.nelec = 0;
  tavo::request(g, Provider::elec_coord);
  EXPECT_FALSE(g.elec_coord.has_storage());
  // The flag is set even though there is no storage, so a valid flag alone does not prove that an
  // array can be read.
  EXPECT_TRUE(tavo::is_built(g, Provider::elec_coord));
}

TEST_F(ProviderProtocol, ATouchedArrayKeepsTheCallersValues) {
  InputDirectory input(example_inputs());
  tavo::request(g, Provider::elec_dist);
  g.elec_dist(1, 2) = 42;
  g.elec_dist(2, 1) = 42;
  tavo::touch(g, Provider::elec_dist);
  trace.builds.clear();
  tavo::request(g, Provider::elec_dist);
  EXPECT_TRUE(trace.builds.empty());
  EXPECT_EQ(g.elec_dist(1, 2), 42);
  tavo::request(g, Provider::rescale_ee);
  EXPECT_THAT(trace.builds, ElementsAre("kappa", "kappa_inv", "rescale_ee"));
  // The value comes from the caller's 42, not from the coordinates: 0.6 * 42 = 25.2 and exp(-25.2)
  // is about 1e-11, so the result is just under 1 / 0.6, about 1.667.
  EXPECT_DOUBLE_EQ(g.rescale_ee(1, 2), (1 - std::exp(-0.6 * 42)) / 0.6);
}

TEST_F(ProviderProtocol, TouchingTwiceLeavesTheStateOfOneTouch) {
  InputDirectory input(example_inputs());
  request_every_term_and_derivative(g);
  tavo::touch_elec_coord(g);
  const std::vector<bool> once = all_flags(g);
  tavo::touch_elec_coord(g);
  EXPECT_EQ(all_flags(g), once);
  // Its dependents are already invalid: touching elec_dist changes only its own flag.
  tavo::touch(g, Provider::elec_dist);
  std::vector<bool> expected = once;
  // The touch is accepted although elec_dist is invalid at this point: having been provided once
  // is enough.
  expected[tavo::index_of(Provider::elec_dist)] = true;
  EXPECT_EQ(all_flags(g), expected);
}

TEST_F(ProviderProtocol, ATouchIsRefusedWithoutRoutineOrProvision) {
  InputDirectory input(example_inputs());
  tavo::request(g, Provider::elnuc_dist);
  // nuc_coord was built on the way to elnuc_dist, so it is refused for want of a touch routine,
  // not for want of a value.
  EXPECT_THROW(tavo::touch(g, Provider::nuc_coord), std::logic_error);
  EXPECT_THROW(tavo::touch(g, Provider::kappa), std::logic_error);
  EXPECT_THROW(tavo::touch(g, Provider::elec_dist_deriv_e), std::logic_error);  // never provided
  EXPECT_FALSE(tavo::is_built(g, Provider::elec_dist_deriv_e));
}

TEST_F(ProviderProtocol, TeardownReleasesStorageAndClearsOnlyArrayFlags) {
  InputDirectory input(example_inputs());
  tavo::request(g, Provider::factor_ee_deriv_e);
  tavo::request(g, Provider::factor_ee);
  tavo::tavo_finalize_4175714921(g);
  for (const tavo::TornDownArray& array : tavo::teardown_order())
    EXPECT_FALSE(array.storage(g).has_storage()) << array.storage(g).name();
  // factor_ee is a scalar and keeps its flag with its value. An array's flag has to fall with its
  // storage, or a later request would build nothing and leave nothing to read.
  EXPECT_TRUE(tavo::is_built(g, Provider::factor_ee));
  EXPECT_FALSE(tavo::is_built(g, Provider::factor_ee_deriv_e));
  for (Provider p : {Provider::nelec, Provider::nbord, Provider::kappa, Provider::kappa_inv, Provider::dim_cord_vect})
    EXPECT_TRUE(tavo::is_built(g, p)) << tavo::info(p).name;
  for (Provider p : {Provider::elec_coord, Provider::typenuc, Provider::aord_vect, Provider::asymp_jasb,
                     Provider::rescale_ee, Provider::rescale_ee_deriv_e, Provider::elec_dist_deriv_e})
    EXPECT_FALSE(tavo::is_built(g, p)) << tavo::info(p).name;
  EXPECT_TRUE(out.str().empty());
}

TEST_F(ProviderProtocol, TheResetReturnsToTheInitialState) {
  InputDirectory input(example_inputs());
  request_every_term_and_derivative(g);
  tavo::reset_core(g);
  // Unlike the teardown, the reset clears the flags of scalars too, and the scalars checked below
  // go back to zero.
  for (const tavo::ProviderInfo& row : tavo::registry()) EXPECT_FALSE(tavo::is_built(g, row.id)) << row.name;
  for (const void* address : storage_addresses(g)) EXPECT_EQ(address, nullptr);
  EXPECT_EQ(g.nelec, 0);
  EXPECT_EQ(g.factor_ee, 0.0);
  EXPECT_EQ(g.factor_een_blas, 0.0);
}

}  // namespace
