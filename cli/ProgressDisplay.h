// Progress of the files being converted, on stderr: on a terminal one line
// per running file, rewritten in place; otherwise one line per report.
#pragma once

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace cli {

class TProgressDisplay {
 public:
  using TClock = std::chrono::steady_clock;

  TProgressDisplay(std::FILE* out, bool terminal, std::vector<std::string> names);

  void Started(int file);
  void Progress(int file, int frames, int fps, int currentMs, int totalMs);
  // The file's end line: its status, its name, and its warning when it has one.
  void Ended(int file, const std::string& status, const std::string& warning = std::string());

  // The percentage the window's list shows: current*100/total truncated,
  // at most 100; -1 when the total is unknown.
  static int Percent(int currentMs, int totalMs);
  // "mm:ss", or "h:mm:ss" from an hour on.
  static std::string Clock(double seconds);

 private:
  struct TLine {
    bool started = false;
    bool active = false;
    TClock::time_point start;
    std::string text;
  };
  std::string Text(int file, int frames, int fps, int currentMs, int totalMs) const;
  // Terminal mode: rewrites the block of running files below the finished ones.
  void Redraw(const std::vector<std::string>& finishedLines);

  std::mutex mutex_;
  std::FILE* out_;
  bool terminal_;
  std::vector<std::string> names_;
  std::vector<TLine> lines_;
  int drawn_ = 0;  // lines of the running block on the screen
};

}  // namespace cli
