// Runs quorvane-cli as a child process with its output captured.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Spawn.h"

namespace clitest {

struct CliResult {
  int exitCode = -1;
  std::string out;
  std::string err;
  // Stdout lines split at tabs, as the summary was before the read-back's
  // column: a line's fifth column ("verified:iPod") and the empty warning
  // column before it are left out (Verified() has them).
  std::vector<std::vector<std::string>> Lines() const;
  // The fifth column of each stdout line; empty where there is none.
  std::vector<std::string> Verified() const;

 private:
  std::vector<std::vector<std::string>> AllFields() const;
};

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::vector<std::string>> CliResult::Lines() const {
  std::vector<std::vector<std::string>> lines = AllFields();
  for (auto& fields : lines) {
    if (fields.size() != 5) continue;
    fields.pop_back();
    if (fields.back().empty()) fields.pop_back();
  }
  return lines;
}

inline std::vector<std::string> CliResult::Verified() const {
  std::vector<std::string> columns;
  for (const auto& fields : AllFields()) columns.push_back(fields.size() == 5 ? fields[4] : std::string());
  return columns;
}

inline std::vector<std::vector<std::string>> CliResult::AllFields() const {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    lines.push_back(fields);
  }
  return lines;
}

// A running quorvane-cli whose stdout and stderr go to files in Dir.
class CliProcess {
 public:
  // Standard input comes from StdinPath when given, else from /dev/null.
  CliProcess(const std::vector<std::string>& arguments, const std::filesystem::path& dir,
             const std::filesystem::path& stdinPath = "/dev/null")
      : outPath_(dir / "cli.out"), errPath_(dir / "cli.err") {
    std::vector<std::string> all = {QUORVANE_CLI_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    pid_ = SpawnProcess(all, stdinPath.string(), outPath_.string(), errPath_.string());
  }

  std::string Err() const { return ReadFile(errPath_); }
  void Signal(int signal) const { ::kill(pid_, signal); }

  CliResult Wait() {
    CliResult result;
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_)
      result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadFile(outPath_);
    result.err = ReadFile(errPath_);
    return result;
  }

 private:
  std::filesystem::path outPath_, errPath_;
  pid_t pid_ = -1;
};

inline CliResult RunCli(const std::vector<std::string>& arguments, const std::filesystem::path& dir,
                        const std::filesystem::path& stdinPath = "/dev/null") {
  return CliProcess(arguments, dir, stdinPath).Wait();
}

}  // namespace clitest
