#pragma once
// The bodies of the two programs. Each program calls its body `jastrow`.

namespace gradcheck {
/// Checks factor_ee_deriv_e for electron 1 against central finite differences of factor_ee.
void jastrow();
extern const char* const kUsage;
}  // namespace gradcheck

namespace evaluation {
/// Prints the total Jastrow factor and the three forms of the three-body derivatives.
void jastrow();
extern const char* const kUsage;
}  // namespace evaluation
