#pragma once
// A record of what the entity core did, for tests: the builds that ran and the input files
// opened, each in order. Nothing is recorded unless a trace is installed, so a run pays
// one pointer test per build.

#include <string>
#include <string_view>
#include <vector>

namespace tavo {

struct Trace {
  std::vector<std::string> builds;        ///< entity names of the builds that ran, in order
  std::vector<std::string> opened_files;  ///< input files opened, in order
};

/// Installs `trace` (nullptr = record nothing).
void set_trace(Trace* trace);
void trace_build(std::string_view provider_name);
void trace_open(std::string_view file_name);

}  // namespace tavo
