#pragma once
// Whether a file can be written where a run will write it, found out before the run spends
// its time and without touching a file that is already there: the file is replaced by a
// rename of a temporary beside it (jastrow::write_coefficients), so what it needs is a
// folder in which a new file can be made, and no folder of its own name.

#include <string>

namespace qmc {

/// Empty when `path` can be written so; else what stands in the way, as a message's
/// "found" says it: "a folder", "no folder 'out'", "a folder 'out' in which no file can be
/// made (Permission denied)".
std::string unwritable_file(const std::string& path);

/// Writes `text` to `path` through a temporary beside it renamed over it, so that the file
/// is either as it was or whole; false when it could not be written (the temporary is then
/// removed).
bool replace_file(const std::string& path, const std::string& text);

}  // namespace qmc
