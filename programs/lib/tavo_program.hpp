#pragma once
// The main routine shared by both programs: arguments, floating-point mode, the body,
// the teardown, and the reporting of whatever stopped the run.

namespace tavo {

/// What a program says about itself.
struct ProgramInfo {
  const char* name;   ///< "jastrow" or "gradcheck"
  const char* usage;  ///< the text of --help
  void (*body)();     ///< the program's body routine
};

/// tavo_program: runs `program` and returns the process exit status.
int tavo_program(const ProgramInfo& program, int argc, char** argv);

}  // namespace tavo
