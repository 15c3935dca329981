// The size entities and their builds: each assigns the configured system's value.

#include "entities/state.hpp"
#include "system/constants.hpp"

void tavo::Graph::bld_nelec() { nelec = system.nelec; }
void tavo::Graph::bld_nelec_up() { nelec_up = system.nelec_up; }
void tavo::Graph::bld_nnuc() { nnuc = system.nnuc(); }
void tavo::Graph::bld_naord() { naord = system.naord; }
void tavo::Graph::bld_nbord() { nbord = system.nbord; }
void tavo::Graph::bld_ncord() { ncord = system.ncord; }
