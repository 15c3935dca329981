#pragma once
// The private working directory of a fuzz target: created once and removed when the
// process ends. Each input of the fuzzer is written into it as the files of one run, which
// runs with it as the current working directory (the readers open their files relative to
// it); between runs the fuzzer's own working directory is back, so relative corpus and
// artifact paths mean what they say.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace fuzzing {

/// Stops the fuzzer with a finding: libFuzzer reports the abort and keeps the input.
[[noreturn]] inline void finding(const std::string& what) {
  std::fprintf(stderr, "fuzz finding: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

inline void remove_workspace();

inline std::filesystem::path& workspace_path() {
  static std::filesystem::path path;
  return path;
}

/// Creates the private directory. Called once, from LLVMFuzzerInitialize.
inline void create_workspace() {
  std::string pattern = (std::filesystem::temp_directory_path() / "jastrow-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) finding("cannot create a private temporary directory");
  workspace_path() = pattern;
  std::atexit(remove_workspace);
}

/// The private directory as the current working directory for the object's lifetime.
class InWorkspace {
 public:
  InWorkspace() : previous_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (previous_ < 0 || ::chdir(workspace_path().c_str()) != 0) finding("cannot enter the private directory");
  }
  ~InWorkspace() {
    if (::fchdir(previous_) != 0) finding("cannot leave the private directory");
    ::close(previous_);
  }
  InWorkspace(const InWorkspace&) = delete;
  InWorkspace& operator=(const InWorkspace&) = delete;

 private:
  int previous_;
};

inline void remove_workspace() {
  std::error_code ignored;
  if (!workspace_path().empty()) std::filesystem::remove_all(workspace_path(), ignored);
}

/// Writes `content` as file `name` of the workspace, or removes the file when there is none.
inline void place_file(const char* name, const std::optional<std::string_view>& content) {
  std::error_code ignored;
  std::filesystem::remove(name, ignored);
  if (!content) return;
  std::ofstream file(name, std::ios::binary);
  file.write(content->data(), static_cast<std::streamsize>(content->size()));
  if (!file) finding(std::string("cannot write ") + name);
}

/// Number of lines of a file's content: a last line without its line end counts.
inline long long line_count(std::string_view content) {
  long long lines = 0;
  for (const char c : content)
    if (c == '\n') ++lines;
  if (!content.empty() && content.back() != '\n') ++lines;
  return lines;
}

}  // namespace fuzzing
