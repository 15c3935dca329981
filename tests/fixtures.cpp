/*
 * Gives tests temporary directories filled with input files, and runs programs in them as child
 * processes. InputDirectory moves the test process itself into such a directory for its lifetime,
 * while run_child leaves the parent where it is and changes directory only in the child.
 * run_program is a shorter way into run_child for files, arguments and an optional output path. A
 * child's streams go to files, read back once it has ended, so a large output cannot block it as a
 * full pipe would.
 */
#include "fixtures.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {
namespace fs = std::filesystem;

namespace {

fs::path make_temporary_directory() {
  // mkdtemp overwrites the six X's in place, so the string must be writable and afterwards holds
  // the real name.
  std::string pattern = (fs::temp_directory_path() / "jastrow-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

void write_files(const fs::path& directory, const std::map<std::string, std::string>& files) {
  for (const auto& [name, content] : files) {
    fs::create_directories((directory / name).parent_path());
    std::ofstream file(directory / name, std::ios::binary);
    file << content;
  }
}


}  // namespace

// A file that cannot be opened reads as an empty string, without an error.
std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string example_file(const std::string& name) { return read_file(fs::path(JASTROW_EXAMPLES_DIR) / name); }

std::map<std::string, std::string> example_inputs() {
  std::map<std::string, std::string> files;
  for (const char* name : {"elec_coord.txt", "geometry.txt", "jast_coeffs.txt"}) files[name] = example_file(name);
  return files;
}

InputDirectory::InputDirectory(const std::map<std::string, std::string>& files)
    : path_(make_temporary_directory()), previous_(fs::current_path()) {
  write_files(path_, files);
  fs::current_path(path_);
}

// Steps back out before deleting the directory. The error codes keep a failure from throwing out
// of the destructor.
InputDirectory::~InputDirectory() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
  fs::remove_all(path_, ignored);
}

RunResult run_child(const std::string& program_path, const ChildRun& run) {
  const fs::path directory = make_temporary_directory();
  const fs::path streams = directory / ".streams";
  fs::create_directory(streams);
  write_files(directory, run.files);
  for (const std::string& name : run.directories) fs::create_directory(directory / name);

  int pipe_ends[2] = {-1, -1};
  if (run.output == ChildOutput::closed_pipe) {
    if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
    // Closed before the fork, so the child inherits no read end either and its writes fail.
    close(pipe_ends[0]);  // nobody will ever read what the child writes
  }
  const fs::path out_path = run.output == ChildOutput::file ? fs::path(run.output_path) : streams / "stdout";
  const fs::path err_path = streams / "stderr";

  const pid_t child = fork();
  if (child == 0) {
    const std::string working = run.working_directory.empty() ? directory.string() : run.working_directory;
    // The output file is opened after this, so a relative output_path is resolved in the child's
    // working directory. A failed setup exits with 127, as a failed execv does.
    if (chdir(working.c_str()) != 0) _exit(127);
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
    // _exit skips the exit handlers and stream buffers copied from the parent test process.
    _exit(127);
  }
  if (pipe_ends[1] >= 0) close(pipe_ends[1]);
  int status = 0;
  waitpid(child, &status, 0);

  RunResult result;
  // A child killed by a signal reports 128 plus its number, as shells do: SIGPIPE, 13, gives 141.
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (run.output == ChildOutput::captured) result.standard_output = read_file(out_path);
  result.standard_error = read_file(err_path);
  std::error_code ignored;
  fs::remove_all(directory, ignored);
  return result;
}

RunResult run_program(const std::string& program_path, const std::map<std::string, std::string>& files,
                      const std::vector<std::string>& arguments, const std::string& standard_output_path) {
  ChildRun run;
  run.files = files;
  run.arguments = arguments;
  if (!standard_output_path.empty()) {
    run.output = ChildOutput::file;
    run.output_path = standard_output_path;
  }
  return run_child(program_path, run);
}

std::string gradcheck_path() { return JASTROW_GRADCHECK_PATH; }
std::string jastrow_path() { return JASTROW_JASTROW_PATH; }

}  // namespace testing_support
