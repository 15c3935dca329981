// Nucleus types, nuclear coordinates read from "geometry.txt", electron-nucleus distances.

#include "entities/builds.hpp"
#include "entities/protocol.hpp"

void nuclei::bld_typenuc() { tavo::build_unavailable("typenuc"); }
void nuclei::bld_nuc_coord() { tavo::build_unavailable("nuc_coord"); }
void nuclei::bld_elnuc_dist() { tavo::build_unavailable("elnuc_dist"); }
