#pragma once

namespace tavo {
/// Switches the processor to flush subnormal results to zero and to treat subnormal
/// operands as zero (x86-64: MXCSR |= 0x8040; AArch64: FPCR.FZ). Elsewhere it does nothing.
void set_flush_to_zero_mode();

/// The flush-to-zero mode for the lifetime of the object, on the calling thread: the mode
/// the caller had is restored at the end of the scope (a library must not change its
/// caller's arithmetic).
class FlushToZeroScope {
 public:
  FlushToZeroScope();
  ~FlushToZeroScope();
  FlushToZeroScope(const FlushToZeroScope&) = delete;
  FlushToZeroScope& operator=(const FlushToZeroScope&) = delete;

 private:
  unsigned long saved_;
};
}  // namespace tavo
