// The release build of the arrays: compiled with index checks off, this executable shows
// that indexing is the bare column-major formula with no check left in.

#include <gtest/gtest.h>

#include "entities/array.hpp"

namespace {

static_assert(!tavo::kBoundsChecked, "this test is compiled with index checks off");

TEST(ArrayIndexChecks, AreOffInTheReleaseBuild) {
  tavo::Array<double, 2> a("a");
  const tavo::Bound bounds[] = {{1, 2}, {1, 2}};
  ASSERT_EQ(a.allocate(bounds), 0);
  a.fill(1);
  // One past the first dimension's upper bound is the first element of the next column:
  // with checks off nothing stops the access; it lands where the formula says.
  a(3, 1) = 5;
  EXPECT_EQ(a(1, 2), 5);
  a.release();
}

}  // namespace
