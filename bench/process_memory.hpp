#pragma once
// The process's own memory figures, as /proc/self/status gives them.

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace bench {

/// A "Vm...:   N kB" line of /proc/self/status (VmRSS: the resident size, VmHWM: its
/// high-water mark), in bytes; -1 when the line is missing.
inline double status_bytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, length, field) == 0) return std::atof(line.c_str() + length + 1) * 1024.0;
  return -1;
}

}  // namespace bench
