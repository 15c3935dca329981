#pragma once
// The main routine shared by both programs: arguments, floating-point mode, the body,
// the teardown, and the reporting of whatever stopped the run.

#include <cstdio>

namespace tavo {

struct Graph;
class RecordSink;

/// What a program says about itself.
struct ProgramInfo {
  const char* name;   ///< "jastrow" or "gradcheck"
  const char* usage;  ///< the text of --help
  void (*body)(Graph& g, RecordSink& out);  ///< the program's body routine
};

/// What a run takes besides its arguments, for the fuzz targets and the fault program:
/// where its records go (nullptr = standard output), where its messages go (nullptr =
/// standard error) and the storage faults of its graph.
struct RunSettings {
  RecordSink* records = nullptr;
  std::FILE* messages = nullptr;
  const char* fail_allocation_of = "";
};

/// tavo_program: runs `program` on one entity graph and returns the process exit status.
int tavo_program(const ProgramInfo& program, int argc, char** argv, const RunSettings& settings = {});

}  // namespace tavo
