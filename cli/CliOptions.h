// The command line of quorvane-cli.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

// A usage error: the message is shown with the usage, exit status 2.
class TUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TCliOptions {
  bool Help = false;
  bool ListFormats = false;
  bool ListAll = false;
  bool ShowProfile = false;
  bool Version = false;
  bool Quiet = false;    // no progress on stderr
  bool Verbose = false;  // the engine's log on stderr
  bool Json = false;     // events as JSON lines on stdout
  bool Strict = false;   // a warning (an input that ended short) gives exit status 3
  bool Verify = true;    // --no-verify: outputs are not read back
  bool Check = false;    // say which files fit the format's player; convert nothing
  bool CopyFitting = false;  // copy the streams that fit the format's player
  std::optional<std::string> Format;  // a caption, short name, prefix or words of one
  std::string OutputFolder = ".";     // -o: a folder, or the output file of a single input
  bool Overwrite = false;
  bool SkipExisting = false;
  bool LetterBox = false;  // "Video Zoom: LetterBox"
  bool Recursive = false;
  std::vector<std::string> FilesFrom;  // list files ("-" is standard input)
  std::string ExtraOptions;            // --extra lines, "name=value" each
  int Jobs = 0;  // files converted at once; 0: DefaultJobs decides
  // Item texts to select after the profile is applied.
  std::optional<std::string> VideoCodec, VideoSize, VideoBitrate, FrameRate, AudioCodec, AudioBitrate, SamplingRate;
  std::optional<std::string> Channels;  // "Stereo" or "Mono"
  std::optional<std::string> Aspect;    // "Original", "4:3" or "16:9"
  std::optional<int> VolumePercent;     // 0, 20, ..., 200
  std::vector<std::string> Files;
  // --watch: converts what appears in the folder until stopped (cli/WatchFolder.h).
  std::optional<std::string> WatchFolder;
  double SettleSeconds = 2.0;  // --settle: how long a file's size and time must stay unchanged
};

// Raises TUsageError for an unknown option, a missing or malformed value.
TCliOptions ParseCliOptions(const std::vector<std::string>& arguments);

// The files converted at once without --jobs: one per core the process may
// use, no more than there are files, at least 1 and at most 64.
int DefaultJobs(int cores, size_t files);

extern const char* const kUsage;

}  // namespace cli
