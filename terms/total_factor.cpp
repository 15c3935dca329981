// The total Jastrow factor: the exponential of the sum of the electron-electron, the
// electron-nucleus and the three-body term (its loop form). Its build reports the three
// terms and their sum, the logarithm of the factor, every time it runs.

#include <cmath>

#include "entities/builds.hpp"
#include "entities/records.hpp"
#include "entities/state.hpp"

void jastrow_provider::bld_jastrow_full() {
  using electrons::factor_ee;
  using el_nuc_el::factor_een;
  using nuclei::factor_en;
  tavo::write_labelled("J_ee = ", factor_ee);
  tavo::write_labelled("J_en = ", factor_en);
  tavo::write_labelled("J_een = ", factor_een);
  const double s = (factor_ee + factor_en) + factor_een;
  tavo::write_labelled("J = J_ee + J_en + J_een = ", s);
  jastrow_full = std::exp(s);
}
