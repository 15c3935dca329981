#pragma once
// A record of what an entity graph did, for tests: the builds that ran and the input files
// opened, each in order. Nothing is recorded unless the graph has a trace, so a run pays
// one pointer test per build.

#include <string>
#include <vector>

namespace tavo {

struct Trace {
  std::vector<std::string> builds;        ///< entity names of the builds that ran, in order
  std::vector<std::string> opened_files;  ///< input files opened, in order
};

}  // namespace tavo
