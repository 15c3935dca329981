// The total Jastrow factor.

#include "entities/builds.hpp"
#include "entities/protocol.hpp"

void jastrow_provider::bld_jastrow_full() { tavo::build_unavailable("jastrow_full"); }
