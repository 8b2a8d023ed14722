/*
 * Polls a folder and converts, as one batch, each group of media files whose size and modification
 * time have stayed the same for the settle time, until a stop signal. ListFolder takes one
 * snapshot, TSettledFiles::Update compares snapshots over time, and WatchFolder builds a TBatch
 * for each non-empty ready list. TWatchEvents wraps the display or JSON events: it numbers files
 * on from earlier batches and deletes the output of an aborted file before reporting it.
 * WatchFolderProblem rejects a setup whose output folder lies inside the watched one.
 */
#include "cli/WatchFolder.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "cli/CliOptions.h"
#include "cli/InputList.h"
#include "cli/StopSignals.h"
#include "cli/UnfinishedMark.h"
#include "platform/Cores.h"

namespace cli {

namespace fs = std::filesystem;

namespace {

// The batch's events with the watch's running file numbers; a file stopped
// mid-way loses its unfinished output before it is reported.
class TWatchEvents final : public IBatchEvents {
 public:
  // FirstFile is added to every file index, so events from several batches can share one
  // numbering.
  TWatchEvents(IBatchEvents& inner, int firstFile) : inner_(inner), first_(firstFile) {}
  void Started(int file, const TFileRow& row) override { inner_.Started(first_ + file, row); }
  void Progress(int file, const TFileRow& row, const TProgressFigures& figures) override {
    inner_.Progress(first_ + file, row, figures);
  }
  void Ended(int file, const TFileRow& row) override {
    // Only an aborted row that names an output is changed. Its output and mark are deleted, and
    // the row is reported with no output and OutputSize -1.
    if (row.Status != "Abort" || row.Output.empty()) return inner_.Ended(first_ + file, row);
    std::error_code ignored;
    fs::remove(row.Output, ignored);
    RemoveUnfinishedMark(row.Output);
    TFileRow stopped = row;
    stopped.Output.clear();
    stopped.OutputSize = -1;
    inner_.Ended(first_ + file, stopped);
  }

 private:
  IBatchEvents& inner_;
  int first_;
};

std::map<std::string, TFileLook> ListFolder(const TWatchSettings& watch) {
  std::map<std::string, TFileLook> listing;
  std::vector<std::string> unreadable;
  for (const std::string& file : MediaFilesIn(watch.Folder, watch.Recursive, unreadable)) {
    struct stat info {};
    // Gone since the folder was read, or no plain file: not a candidate.
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // ModifiedNs is seconds times 1e9 plus nanoseconds: 12 s and 5 ns gives 12000000005.
    listing[file] = {static_cast<int64_t>(info.st_size),
                     static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
  }
  return listing;
}

// Sleeps for Duration, or less when a stop signal comes.
void Pause(std::chrono::milliseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  // Wakes every 20 ms to check the stop signal, so a stop cuts the poll wait short.
  while (!StopSignal() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

bool Inside(const fs::path& path, const fs::path& folder) {
  // Compares path components, not characters: "/a/b/c" is inside "/a/b", "/a/bc" is not, and the
  // folder itself counts as inside.
  auto [end, at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end();
}

}  // namespace

std::vector<std::string> TSettledFiles::Update(const std::map<std::string, TFileLook>& listing,
                                               TClock::time_point now) {
  // A file missing from this listing is forgotten; if it comes back, its settle time starts again.
  for (auto it = seen_.begin(); it != seen_.end();)
    it = listing.count(it->first) ? std::next(it) : seen_.erase(it);
  std::vector<std::string> ready;
  for (const auto& [file, look] : listing) {
    auto [it, added] = seen_.try_emplace(file, TSeen{look, now, false});
    TSeen& seen = it->second;
    // A changed look restarts the clock and clears HandedOut, so a file rewritten after its
    // conversion is handed out again once it settles.
    if (!added && seen.Look != look) seen = TSeen{look, now, false};
    // With a 2000 ms settle and a file first seen at t=0, the same look at 1.5 s is not ready and
    // at 2.0 s it is; later listings with that look do not return it again.
    if (!seen.HandedOut && now - seen.Since >= settle_) {
      seen.HandedOut = true;
      ready.push_back(file);
    }
  }
  return ready;
}

std::string WatchFolderProblem(const std::string& folder, const std::string& outputFolder) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) return "The watched folder \"" + folder + "\" does not exist";
  // Each canonical call resets Error, so the check below reflects the output folder; the watched
  // folder has already passed is_directory.
  const fs::path watched = fs::canonical(folder, error);
  const fs::path output = fs::canonical(outputFolder, error);
  if (error) return "The output folder \"" + outputFolder + "\" does not exist";
  // Both paths are canonical, so an output folder reached through a link or ".." into the watched
  // folder is still caught.
  if (Inside(output, watched))
    return "The output folder \"" + outputFolder + "\" is inside the watched folder; its outputs would be "
           "converted again. Choose a folder outside \"" + folder + "\"";
  return std::string();
}

int WatchFolder(const TWatchSettings& watch, const profiles::TProfileControls& controls,
                const TBatchSettings& settings, const std::function<void(const TFileRow&)>& rowReported) {
  TSettledFiles settled(watch.Settle);
  TJsonEvents json(stdout);
  int filesSoFar = 0;
  if (!watch.Json && !watch.Quiet)
    std::fprintf(stderr, "quorvane-cli: watching %s (Ctrl-C to stop)\n", watch.Folder.c_str());
  while (!StopSignal()) {
    std::vector<std::string> ready = settled.Update(ListFolder(watch), std::chrono::steady_clock::now());
    if (ready.empty()) {
      Pause(watch.Poll);
      continue;
    }
    TBatchSettings batchSettings = settings;
    // Jobs 0 means DefaultJobs chooses from the usable cores and the number of ready files.
    batchSettings.Jobs = watch.Jobs > 0 ? watch.Jobs : DefaultJobs(platform::UsableCores(), ready.size());
    const int count = static_cast<int>(ready.size());
    TDisplayEvents display(ready, watch.Quiet);
    // JSON numbering continues across batches through filesSoFar; the display is created for each
    // batch and numbered from 0. The cast gives both branches one type.
    TWatchEvents events(watch.Json ? static_cast<IBatchEvents&>(json) : display, watch.Json ? filesSoFar : 0);
    TBatch batch(controls, std::move(batchSettings), std::move(ready), events);
    // Libraries are loaded for each batch; a failure ends the whole watch with status 1.
    if (std::string error; !batch.LoadLibraries(watch.LibraryFolder, error)) {
      std::fprintf(stderr, "Some files are missing. Please re-install this software\n%s\n", error.c_str());
      return 1;
    }
    // Matches TWatchEvents: an aborted row is passed on with its Output cleared, since that file
    // has been deleted.
    batch.RowReported = [&](const TFileRow& row) {
      if (!rowReported) return;
      if (row.Status != "Abort") return rowReported(row);
      TFileRow stopped = row;  // its unfinished output is gone
      stopped.Output.clear();
      rowReported(stopped);
    };
    batch.Run();
    // Counted after the run, so the next batch's JSON numbers follow on from this one.
    filesSoFar += count;
  }
  return 0;
}

}  // namespace cli
