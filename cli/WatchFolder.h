// quorvane-cli --watch FOLDER: converts each media file that appears in the
// folder (and each one there at start) once it has stopped growing, until
// a stop signal. The folder is looked at twice a second; a file is ready
// once its size and modification time have stayed the same for the settle
// time, which a file still being copied or written in pieces does not pass.
// A file deleted or renamed while it waits is simply no longer there; one
// that changes after its conversion is converted again once it settles.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cli/Batch.h"
#include "profiles/Controls.h"

namespace cli {

// What a file looked like when the folder was listed.
struct TFileLook {
  int64_t Size = -1;
  int64_t ModifiedNs = 0;
  bool operator==(const TFileLook&) const = default;
};

// Which files of the listings have settled. Time comes in from outside, so
// the rule is the same for the program and its tests.
class TSettledFiles {
 public:
  using TClock = std::chrono::steady_clock;
  explicit TSettledFiles(TClock::duration settle) : settle_(settle) {}

  // One listing of the folder taken at Now: the files that are ready, in
  // name order. Each file is handed out once for each look it settles at;
  // files missing from the listing are forgotten.
  std::vector<std::string> Update(const std::map<std::string, TFileLook>& listing, TClock::time_point now);

 private:
  struct TSeen {
    TFileLook Look;
    TClock::time_point Since;
    bool HandedOut = false;
  };
  TClock::duration settle_;
  std::map<std::string, TSeen> seen_;
};

struct TWatchSettings {
  std::string Folder;
  bool Recursive = false;
  std::chrono::milliseconds Settle{2000};
  std::chrono::milliseconds Poll{500};
  std::string LibraryFolder;  // where the media libraries are loaded from
  int Jobs = 0;               // 0: one per core, no more than the files ready together
  bool Json = false;          // events as JSON lines on stdout
  bool Quiet = false;
};

// The usage error of a watch that cannot work (a folder that is none, an
// output folder inside the watched one, whose outputs would be taken as
// new files); empty when fine.
std::string WatchFolderProblem(const std::string& folder, const std::string& outputFolder);

// Watches until StopSignal(): files ready together are converted as one
// batch with Settings. Each ended file goes to RowReported (and to the
// JSON events); a file stopped mid-way is "Abort" and its unfinished output
// is removed. Returns the exit status: 0 once stopped, 1 when the libraries
// cannot be loaded.
int WatchFolder(const TWatchSettings& watch, const profiles::TProfileControls& controls,
                const TBatchSettings& settings, const std::function<void(const TFileRow&)>& rowReported);

}  // namespace cli
