#pragma once

namespace tavo {
/// Switches the processor to flush subnormal results to zero and to treat subnormal
/// operands as zero (x86-64: MXCSR |= 0x8040; AArch64: FPCR.FZ). Elsewhere it does nothing.
void set_flush_to_zero_mode();
}  // namespace tavo
