#include "qmc/run/writable_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace qmc {

std::string unwritable_file(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (fs::is_directory(path, error)) return "a folder";
  const fs::path parent = fs::path(path).parent_path();
  const fs::path folder = parent.empty() ? fs::path(".") : parent;
  if (!fs::is_directory(folder, error)) return "no folder '" + folder.string() + "'";
  const std::string probe = (folder / (".jastrow-vmc-probe-" + std::to_string(::getpid()))).string();
  const int descriptor = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (descriptor < 0)
    return "a folder '" + folder.string() + "' in which no file can be made (" + std::strerror(errno) + ")";
  ::close(descriptor);
  ::unlink(probe.c_str());
  return {};
}

}  // namespace qmc
