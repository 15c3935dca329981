/*
 * Starts a program with posix_spawn, its output redirected to files, and blocks until it ends, so
 * that a failed start, a failed wait and a wrong exit status all come back as a plain false.
 */
#include "bench/child_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

bool run_to_completion(char* const* argv, const char* output_path, int expected_status, const char* error_path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (error_path != nullptr)
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  // A child killed by a signal has no exit status, so WIFEXITED is tested first.
  return WIFEXITED(status) && WEXITSTATUS(status) == expected_status;
}

}  // namespace bench
