/*
 * Makes the calling thread's floating-point unit treat subnormal numbers as zero, either until
 * further notice or for the lifetime of a FlushToZeroScope, which puts the earlier mode back when
 * it ends. On processors other than x86-64 and AArch64 none of this has any effect.
 */
#include "entities/floating_point_mode.hpp"

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

void tavo::set_flush_to_zero_mode() {
#if defined(__x86_64__) || defined(_M_X64)
  constexpr unsigned kFlushToZero = 0x8000;      // FTZ: subnormal results become zero
  constexpr unsigned kDenormalsAreZero = 0x0040;  // DAZ: subnormal operands read as zero
  // Or-ing into the current value leaves the rounding mode and exception masks as they were.
  _mm_setcsr(_mm_getcsr() | kFlushToZero | kDenormalsAreZero);
#elif defined(__aarch64__)
  unsigned long fpcr;
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
  fpcr |= 1UL << 24;  // FZ: flush subnormal inputs and results to zero
  __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr));
#endif
}

namespace {
unsigned long current_mode() {
#if defined(__x86_64__) || defined(_M_X64)
  return _mm_getcsr();
#elif defined(__aarch64__)
  unsigned long fpcr;
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
  return fpcr;
#else
  return 0;
#endif
}
}  // namespace

// The member initialiser runs before the body, so saved_ holds the mode from before the change.
tavo::FlushToZeroScope::FlushToZeroScope() : saved_(current_mode()) { set_flush_to_zero_mode(); }

// Writes back the whole saved register, so nested scopes unwind correctly in reverse order.
tavo::FlushToZeroScope::~FlushToZeroScope() {
#if defined(__x86_64__) || defined(_M_X64)
  _mm_setcsr(static_cast<unsigned>(saved_));
#elif defined(__aarch64__)
  __asm__ __volatile__("msr fpcr, %0" : : "r"(saved_));
#endif
}
