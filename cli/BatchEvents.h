// What a batch tells its user as it goes: the progress display on stderr, or
// one JSON object a line on stdout for programs that wrap this one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cli/ProgressDisplay.h"

namespace cli {

// One input of the batch and what became of it.
struct TFileRow {
  std::string Input;
  std::string Output;   // the named output; empty when none was made
  std::string Status;   // "Done", "Fail", "Abort", "Skip"; empty until known
  std::string Message;  // why it failed
  // What the user should know of a file that converted all the same (an
  // input that ended short); empty for most.
  std::vector<std::string> Warnings;
  // The output was read back and passed; Device is the player it was
  // checked for (empty for a format without one).
  bool Verified = false;
  std::string VerifiedDevice;
  int VerifiedChecks = 0;
  int64_t OutputSize = -1;
  int DurationMs = -1;  // media time converted
  double ElapsedSeconds = 0;
};

struct TProgressFigures {
  int Frames = 0, Fps = 0, CurrentMs = 0, TotalMs = -1;
  int64_t Size = 0;
};

class IBatchEvents {
 public:
  virtual ~IBatchEvents() = default;
  virtual void Started(int file, const TFileRow& row) = 0;
  // Called on worker threads.
  virtual void Progress(int file, const TFileRow& row, const TProgressFigures& figures) = 0;
  virtual void Ended(int file, const TFileRow& row) = 0;
};

// The progress display on stderr; nothing when quiet.
class TDisplayEvents final : public IBatchEvents {
 public:
  TDisplayEvents(std::vector<std::string> inputs, bool quiet);
  void Started(int file, const TFileRow& row) override;
  void Progress(int file, const TFileRow& row, const TProgressFigures& figures) override;
  void Ended(int file, const TFileRow& row) override;

 private:
  std::unique_ptr<TProgressDisplay> display_;
};

// {"event":"start"|"progress"|"end", ...} a line on Out, flushed at once.
class TJsonEvents final : public IBatchEvents {
 public:
  explicit TJsonEvents(std::FILE* out) : out_(out) {}
  void Started(int file, const TFileRow& row) override;
  void Progress(int file, const TFileRow& row, const TProgressFigures& figures) override;
  void Ended(int file, const TFileRow& row) override;

 private:
  void Write(const std::string& line);
  std::mutex mutex_;
  std::FILE* out_;
};

// Text as a JSON string literal, quotes included; bytes that are not valid
// UTF-8 become U+FFFD.
std::string JsonString(const std::string& text);

// A row's warnings as one text, "; " between them; empty when none.
std::string WarningText(const TFileRow& row);

// "verified:iPod", "verified" for a format without a player; empty when the
// output was not verified.
std::string VerifiedColumn(const TFileRow& row);

}  // namespace cli
