/*
 * Keeps one line of state per input file and prints it under a mutex, so conversions on several
 * threads can report at once. Started, Progress and Ended update a line's text and active flag. On
 * a terminal each then calls Redraw, which rewrites the whole block of active lines. Otherwise
 * Progress and Ended print one plain line each, and Started prints nothing.
 */
#include "cli/ProgressDisplay.h"

#include <cmath>

#include "profiles/OutputName.h"

namespace cli {

TProgressDisplay::TProgressDisplay(std::FILE* out, bool terminal, std::vector<std::string> names)
    : out_(out), terminal_(terminal), names_(std::move(names)), lines_(names_.size()) {}

int TProgressDisplay::Percent(int currentMs, int totalMs) {
  if (totalMs <= 0) return -1;
  // The product is taken in long long so that 100 times a large millisecond count cannot overflow
  // int; 2999 of 3000 gives 99.
  const long long p = static_cast<long long>(currentMs) * 100 / totalMs;
  return p >= 100 ? 100 : static_cast<int>(p);
}

std::string TProgressDisplay::Clock(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) return "--:--";
  // Rounded to the nearest second: 59.6 gives "01:00" and 3725 gives "1:02:05".
  const long long s = std::llround(seconds);
  char text[48];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%02lld:%02lld", s / 60, s % 60);
  return text;
}

std::string TProgressDisplay::Text(int file, int frames, int fps, int currentMs, int totalMs) const {
  const TLine& line = lines_[static_cast<size_t>(file)];
  const double elapsed = std::chrono::duration<double>(TClock::now() - line.start).count();
  const int percent = Percent(currentMs, totalMs);
  std::string left = "--:--";
  // Time left assumes the rest goes at the speed so far: 30 s elapsed at 1000 of 4000 ms gives
  // 30*3000/1000 = 90 s, shown as "01:30".
  if (percent >= 0 && currentMs > 0 && totalMs > currentMs)
    left = Clock(elapsed * (totalMs - currentMs) / currentMs);
  else if (percent >= 100)
    left = Clock(0);
  char text[160];
  std::snprintf(text, sizeof text, "%4s  frames %-6s fps %-4d elapsed %s  left %s  ",
                percent < 0 ? "--%" : (std::to_string(percent) + "%").c_str(),
                frames < 0 ? " " : std::to_string(frames).c_str(), fps, Clock(elapsed).c_str(), left.c_str());
  return text + profiles::NamePart(names_[static_cast<size_t>(file)]);
}

void TProgressDisplay::Started(int file) {
  std::lock_guard lock(mutex_);
  TLine& line = lines_[static_cast<size_t>(file)];
  // A second Started for the same file leaves its start time alone.
  if (line.started) return;
  line.started = true;
  line.active = true;
  line.start = TClock::now();
  line.text = Text(file, -1, 0, 0, -1);
  if (terminal_) Redraw({});
}

void TProgressDisplay::Progress(int file, int frames, int fps, int currentMs, int totalMs) {
  std::lock_guard lock(mutex_);
  TLine& line = lines_[static_cast<size_t>(file)];
  // Progress without a prior Started still sets the start, so elapsed time never counts from a
  // default time point.
  if (!line.started) {
    line.started = true;
    line.start = TClock::now();
  }
  line.active = true;
  line.text = Text(file, frames, fps, currentMs, totalMs);
  if (terminal_) {
    Redraw({});
  } else {
    std::fprintf(out_, "%s\n", line.text.c_str());
    std::fflush(out_);
  }
}

void TProgressDisplay::Ended(int file, const std::string& status, const std::string& warning) {
  std::lock_guard lock(mutex_);
  TLine& line = lines_[static_cast<size_t>(file)];
  line.active = false;
  std::string().swap(line.text);  // a long batch keeps no text of its ended files
  std::string text = status + "  " + names_[static_cast<size_t>(file)];
  if (!warning.empty()) text += "  warning: " + warning;
  if (terminal_) {
    Redraw({text});
  } else {
    std::fprintf(out_, "%s\n", text.c_str());
    std::fflush(out_);
  }
}

void TProgressDisplay::Redraw(const std::vector<std::string>& finishedLines) {
  std::string screen;
  // ESC[nF moves to the start of the line n lines up. Finished lines are written there first, so
  // they stay above and the running block is drawn after them.
  if (drawn_ > 0) screen += "\x1b[" + std::to_string(drawn_) + "F";  // to the block's first line
  for (const auto& text : finishedLines) screen += "\x1b[2K" + text + "\n";
  drawn_ = 0;
  for (const auto& line : lines_) {
    if (!line.active) continue;
    screen += "\x1b[2K" + line.text + "\n";
    ++drawn_;
  }
  screen += "\x1b[J";  // clears what an earlier, longer block left below
  std::fputs(screen.c_str(), out_);
  std::fflush(out_);
}

}  // namespace cli
