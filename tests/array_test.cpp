// Column-major arrays with declared lower bounds: the mapping, the storage requests and
// the index checks of the test build.

#include <gtest/gtest.h>

#include "entities/array.hpp"

namespace {

using tavo::Array;
using tavo::Bound;

TEST(Array, MapsDeclaredIndicesColumnMajorWithLowerBounds) {
  // The shape of the three-body coefficient table: (0:4,0:4,2:5,1).
  Array<double, 4> table("table");
  const Bound bounds[] = {{0, 4}, {0, 4}, {2, 5}, {1, 1}};
  ASSERT_EQ(table.allocate(bounds), 0);
  EXPECT_EQ(table.size(), 5u * 5u * 4u);
  EXPECT_EQ(table.at(0, 0, 2, 1), table.data());
  EXPECT_EQ(table.at(1, 0, 2, 1) - table.data(), 1);   // first index fastest
  EXPECT_EQ(table.at(0, 1, 2, 1) - table.data(), 5);
  EXPECT_EQ(table.at(0, 0, 3, 1) - table.data(), 25);
  EXPECT_EQ(table.at(4, 4, 5, 1) - table.data(), 99);  // last element
  EXPECT_EQ(table.leading_dimension(), 5);
  table.fill(0.5);
  table(3, 2, 4, 1) = 7;
  EXPECT_EQ(table.data()[3 + 2 * 5 + 2 * 25], 7);
  table.release();
  EXPECT_FALSE(table.has_storage());
}

TEST(Array, ComparesExtentsNotLowerBounds) {
  Array<double, 2> a("a");
  const Bound declared[] = {{1, 10}, {0, 5}};
  ASSERT_EQ(a.allocate(declared), 0);
  const Bound shifted[] = {{0, 9}, {1, 6}};
  const Bound wider[] = {{1, 11}, {0, 5}};
  EXPECT_TRUE(a.extents_equal(declared));
  EXPECT_TRUE(a.extents_equal(shifted));
  EXPECT_FALSE(a.extents_equal(wider));
}

// Debug builds (the test build) check indices; release builds do not, unless the
// JASTROW_BOUNDS_CHECKS option says otherwise.
TEST(ArrayIndexChecks, FollowTheBuildType) {
#ifdef NDEBUG
  EXPECT_FALSE(tavo::kBoundsChecked);
#else
  EXPECT_TRUE(tavo::kBoundsChecked);
#endif
}

TEST(ArrayIndexChecksDeathTest, AnIndexOutsideItsBoundsStopsTheProcess) {
  if (!tavo::kBoundsChecked) GTEST_SKIP() << "index checks are off in this build";
  Array<double, 3> a("rescale_een_e");
  const Bound bounds[] = {{1, 10}, {1, 10}, {0, 5}};
  ASSERT_EQ(a.allocate(bounds), 0);
  a.fill(0);
  EXPECT_DEATH(a(1, 1, 6), "index 6 of dimension 3 of rescale_een_e is outside its bounds 0:5");
  EXPECT_DEATH(a(0, 1, 0), "index 0 of dimension 1 of rescale_een_e is outside its bounds 1:10");
  EXPECT_DEATH(a(11, 1, 0), "outside its bounds 1:10");
  Array<double, 1> absent("absent");
  EXPECT_DEATH(absent(1), "absent is indexed without storage");
}

}  // namespace
