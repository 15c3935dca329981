// The start-up floating-point mode: subnormal results flush to zero and subnormal
// operands read as zero.

#include <gtest/gtest.h>

#include <cfloat>

#include "entities/floating_point_mode.hpp"

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

TEST(FloatingPointMode, FlushesSubnormalsToZero) {
#if defined(__x86_64__)
  const unsigned saved = _mm_getcsr();
  tavo::set_flush_to_zero_mode();
  EXPECT_EQ(_mm_getcsr() & 0x8040u, 0x8040u);
  volatile double smallest_normal = DBL_MIN;
  volatile double half = 0.5;
  EXPECT_EQ(smallest_normal * half, 0.0);  // would be the subnormal DBL_MIN / 2
  _mm_setcsr(saved);
#else
  GTEST_SKIP() << "the mode is set only on x86-64 and AArch64";
#endif
}

}  // namespace
