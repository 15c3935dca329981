/*
 * Appends copies of build and file names, in call order, to whichever trace is installed; with
 * none, calls do nothing.
 */
#include "entities/trace.hpp"

namespace tavo {
namespace {
Trace* installed = nullptr;
}

// Only the pointer is kept, so the trace must outlive its use here; nullptr stops recording.
void set_trace(Trace* trace) { installed = trace; }
void trace_build(std::string_view provider_name) {
  if (installed != nullptr) installed->builds.emplace_back(provider_name);
}
void trace_open(std::string_view file_name) {
  if (installed != nullptr) installed->opened_files.emplace_back(file_name);
}

}  // namespace tavo
