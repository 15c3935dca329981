// The size entities and their builds: each assigns the configured system's value.

#include "entities/builds.hpp"
#include "entities/state.hpp"
#include "system/constants.hpp"

tavo::SystemDescription& tavo::configured_system() {
  static SystemDescription system;
  return system;
}

void electrons::bld_nelec() { nelec = tavo::configured_system().nelec; }
void electrons::bld_nelec_up() { nelec_up = tavo::configured_system().nelec_up; }
void nuclei::bld_nnuc() { nnuc = tavo::configured_system().nnuc(); }
void orders::bld_naord() { naord = tavo::configured_system().naord; }
void orders::bld_nbord() { nbord = tavo::configured_system().nbord; }
void orders::bld_ncord() { ncord = tavo::configured_system().ncord; }
