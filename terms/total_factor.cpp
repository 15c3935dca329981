// The total Jastrow factor: the exponential of the sum of the electron-electron, the
// electron-nucleus and the three-body term (its loop form). Its build reports the three
// terms and their sum, the logarithm of the factor, to the graph's record sink every
// time it runs.

#include <cmath>

#include "entities/records.hpp"
#include "entities/state.hpp"

void tavo::Graph::bld_jastrow_full() {
  const double s = (factor_ee + factor_en) + factor_een;
  if (records != nullptr) {
    tavo::write_labelled(*records, "J_ee = ", factor_ee);
    tavo::write_labelled(*records, "J_en = ", factor_en);
    tavo::write_labelled(*records, "J_een = ", factor_een);
    tavo::write_labelled(*records, "J = J_ee + J_en + J_een = ", s);
  }
  jastrow_full = std::exp(s);
}
