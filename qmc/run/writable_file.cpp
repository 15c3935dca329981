/*
 * Probes whether a file can be made at a path, and replaces a file's content in one step. The
 * probe is a forecast: the folder can change after it, so replace_file reports its own failure.
 */
#include "qmc/run/writable_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace qmc {

std::string unwritable_file(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (fs::is_directory(path, error)) return "a folder";
  const fs::path parent = fs::path(path).parent_path();
  // A bare name such as "out.json" has no parent, and means the current folder.
  const fs::path folder = parent.empty() ? fs::path(".") : parent;
  if (!fs::is_directory(folder, error)) return "no folder '" + folder.string() + "'";
  const std::string probe = (folder / (".jastrow-vmc-probe-" + std::to_string(::getpid()))).string();
  // O_EXCL refuses a name that exists, so the unlink below removes just the file made here.
  const int descriptor = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (descriptor < 0)
    return "a folder '" + folder.string() + "' in which no file can be made (" + std::strerror(errno) + ")";
  ::close(descriptor);
  ::unlink(probe.c_str());
  return {};
}

bool replace_file(const std::string& path, const std::string& text) {
  // The temporary shares the target's folder because a rename cannot cross file systems.
  const std::string temporary = path + ".partial-" + std::to_string(::getpid());
  std::FILE* out = std::fopen(temporary.c_str(), "w");
  if (out == nullptr) return false;
  const bool written = std::fputs(text.c_str(), out) >= 0;
  // fclose comes first so that the stream is closed even after a failed write; it also flushes,
  // where a full disk may first show.
  if (std::fclose(out) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace qmc
