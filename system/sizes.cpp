// The size entities and their builds: each assigns its constant.

#include "entities/builds.hpp"
#include "entities/state.hpp"
#include "system/constants.hpp"

tavo::SystemSizes& tavo::configured_sizes() {
  static SystemSizes sizes = kSystemSizes;
  return sizes;
}

void electrons::bld_nelec() { nelec = tavo::configured_sizes().nelec; }
void electrons::bld_nelec_up() { nelec_up = tavo::configured_sizes().nelec_up; }
void nuclei::bld_nnuc() { nnuc = tavo::configured_sizes().nnuc; }
void orders::bld_naord() { naord = tavo::configured_sizes().naord; }
void orders::bld_nbord() { nbord = tavo::configured_sizes().nbord; }
void orders::bld_ncord() { ncord = tavo::configured_sizes().ncord; }
