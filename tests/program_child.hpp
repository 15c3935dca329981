#pragma once
// A built program started as a child process in a directory prepared by the test, for the
// runs that tests/fixtures.hpp's run_program cannot set up: a directory where an input
// file should be, standard output a pipe whose read end is closed, an environment
// variable such as LC_ALL set for the child.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures.hpp"

namespace testing_support {

/// Where the child's standard output goes.
enum class ChildOutput { captured, closed_pipe };

struct ChildRun {
  std::map<std::string, std::string> files;   ///< input files by name
  std::vector<std::string> directories;       ///< directories made under these names
  std::vector<std::string> arguments;
  std::map<std::string, std::string> environment;  ///< variables set (or replaced) for the child
  ChildOutput output = ChildOutput::captured;
};

inline RunResult run_child(const std::string& program_path, const ChildRun& run) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "jastrow-child-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  const fs::path directory = pattern;
  const fs::path streams = directory / ".streams";
  fs::create_directory(streams);
  for (const auto& [name, content] : run.files) std::ofstream(directory / name, std::ios::binary) << content;
  for (const std::string& name : run.directories) fs::create_directory(directory / name);

  int pipe_ends[2] = {-1, -1};
  if (run.output == ChildOutput::closed_pipe) {
    if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
    close(pipe_ends[0]);  // nobody will ever read what the child writes
  }
  const fs::path out_path = streams / "stdout";
  const fs::path err_path = streams / "stderr";
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(directory.c_str()) != 0) _exit(127);
    for (const auto& [name, value] : run.environment) setenv(name.c_str(), value.c_str(), 1);
    const int out = run.output == ChildOutput::closed_pipe ? pipe_ends[1]
                                                           : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv{const_cast<char*>(program_path.c_str())};
    for (const std::string& argument : run.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program_path.c_str(), argv.data());
    _exit(127);
  }
  if (pipe_ends[1] >= 0) close(pipe_ends[1]);
  int status = 0;
  waitpid(child, &status, 0);

  const auto read_file = [](const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  };
  RunResult result;
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (run.output == ChildOutput::captured) result.standard_output = read_file(out_path);
  result.standard_error = read_file(err_path);
  std::error_code ignored;
  fs::remove_all(directory, ignored);
  return result;
}

}  // namespace testing_support
