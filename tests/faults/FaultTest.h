// Shared helpers of the fault tests: a watchdog that ends a hung test, the
// process's own resource counts, file digests that prove an input untouched,
// and a quorvane-cli child run with a file-size limit.
#pragma once

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/CliRunner.h"

// QUORVANE_ASAN: built with AddressSanitizer (gcc or clang).
#if defined(__SANITIZE_ADDRESS__)
#define QUORVANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVANE_ASAN 1
#endif
#endif

// QUORVANE_TSAN: built with ThreadSanitizer (gcc or clang).
#if defined(__SANITIZE_THREAD__)
#define QUORVANE_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUORVANE_TSAN 1
#endif
#endif

namespace faulttest {

namespace fs = std::filesystem;

// Ends the whole test process when a case runs longer than its bound, so a
// hang shows as a failure with the case's name instead of a stuck run.
class Watchdog {
 public:
  Watchdog(std::chrono::seconds bound, std::string what) : what_(std::move(what)) {
    thread_ = std::thread([this, bound] {
      std::unique_lock lock(mutex_);
      if (!done_.wait_for(lock, bound, [this] { return finished_; })) {
        std::fprintf(stderr, "watchdog: %s still running after %lld s\n", what_.c_str(),
                     static_cast<long long>(bound.count()));
        std::fflush(stderr);
        std::_Exit(3);
      }
    });
  }
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_all();
    thread_.join();
  }

 private:
  std::string what_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

// What this process holds: open descriptors, threads, resident memory, and
// the heap bytes its allocations hold (every arena of the allocator; exact
// to the byte, where the resident size moves in pages and arenas).
struct ProcessCounts {
  int fds = 0;
  int threads = 0;
  long rssKb = 0;
  long heapBytes = 0;
};

// Free heap pages go back to the system first (malloc_trim), so that the
// resident size follows live memory rather than the allocator's arenas.
inline ProcessCounts CountProcess() {
  ::malloc_trim(0);
  ProcessCounts counts;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++counts.fds;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Threads:", 0) == 0) counts.threads = std::stoi(line.substr(8));
    if (line.rfind("VmRSS:", 0) == 0) counts.rssKb = std::stol(line.substr(6));
  }
  const struct mallinfo2 heap = ::mallinfo2();
  counts.heapBytes = static_cast<long>(heap.uordblks + heap.hblkhd);
  return counts;
}

inline std::string Contents(const fs::path& path) { return clitest::ReadFile(path); }

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// quorvane-cli as a child whose files may grow to at most FileSizeLimit bytes
// (RLIMIT_FSIZE); SIGXFSZ is ignored, so a write past the limit fails with
// EFBIG instead of killing the child. Its stdout and stderr go to files in
// Dir (small; well under any limit the tests use).
inline clitest::CliResult RunCliWithFileSizeLimit(const std::vector<std::string>& arguments, const fs::path& dir,
                                                  rlim_t fileSizeLimit) {
  const std::string outPath = (dir / "cli.out").string(), errPath = (dir / "cli.err").string();
  std::vector<std::string> all = {QUORVANE_CLI_PATH};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec: the parent has threads.
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(120);
    ::signal(SIGXFSZ, SIG_IGN);  // kept across exec
    const rlimit limit{fileSizeLimit, fileSizeLimit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(121);
    ::execv(argv[0], argv.data());
    ::_exit(122);
  }
  clitest::CliResult result;
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid)
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = clitest::ReadFile(outPath);
  result.err = clitest::ReadFile(errPath);
  return result;
}

}  // namespace faulttest
