// Electron coordinates, read from "elec_coord.txt", and the electron-electron distances.

#include "entities/builds.hpp"
#include "entities/protocol.hpp"

void electrons::bld_elec_coord() { tavo::build_unavailable("elec_coord"); }
void electrons::bld_elec_dist() { tavo::build_unavailable("elec_dist"); }
