// Starts a program with its standard streams on files.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace clitest {

// Runs Arguments (the program first, looked up on PATH) with standard input
// from StdinPath and output and errors into OutPath and ErrPath (appended
// to when Append, else truncated). The child's id, or -1.
inline pid_t SpawnProcess(std::vector<std::string> arguments, const std::string& stdinPath,
                          const std::string& outPath, const std::string& errPath, bool append = false) {
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int mode = O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), mode, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), mode, 0644);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace clitest
