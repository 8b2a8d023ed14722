// quorvane-cli: converts files from a terminal as the window would: the
// output format's profile fills an in-memory set of the window's combo boxes,
// the chosen items are selected in them, and each file becomes one task of
// the converter component, built by the window's task builder.
//
//   quorvane-cli [options] FILE...      (quorvane-cli --help lists the options)
//
// Progress goes to stderr; at the end one line per file goes to stdout:
// status, tab, input, tab, output (empty when none was made). Exit status:
// 0 all "Done", 1 any "Fail", 2 usage error, 130 after Ctrl-C.
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/ProgressDisplay.h"
#include "component/MediaConverter.h"
#include "profiles/FillComboOutputFormat.h"
#include "profiles/OutputFormats.h"
#include "profiles/OutputName.h"
#include "profiles/RowTexts.h"
#include "profiles/TaskBuilder.h"
#include "profiles/Volume.h"

namespace {

volatile std::sig_atomic_t gInterrupted = 0;

void OnInterrupt(int) { gInterrupted = 1; }

void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  // Once only: a second Ctrl-C ends the program at once.
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

std::string ProgramFolder() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(".") : self.parent_path().string();
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "quorvane-cli: %s\nTry 'quorvane-cli --help'.\n", message.c_str());
  return 2;
}

void ListFormats(bool all) {
  for (const auto& caption : profiles::CatalogueCaptions()) std::printf("%s\n", caption.c_str());
  if (!all) return;
  const auto catalogue = profiles::CatalogueCaptions();
  for (const auto& row : profiles::OutputFormats()) {
    bool offered = false;
    for (const auto& caption : catalogue) offered = offered || caption == row.Caption;
    if (!offered) std::printf("%s\n", row.Caption);
  }
}

struct TComboChoice {
  const char* label;
  const char* option;
  profiles::IComboBox* combo;
  const std::optional<std::string>* choice;
};

std::string ItemList(const profiles::IComboBox& combo, bool markSelected) {
  if (combo.Count() == 0) return "(no items)";
  std::string text;
  for (int i = 0; i < combo.Count(); ++i) {
    if (i > 0) text += " | ";
    const bool selected = markSelected && i == combo.ItemIndex();
    text += selected ? "[" + combo.Item(i) + "]" : "\"" + combo.Item(i) + "\"";
  }
  return text;
}

// The format's profile with the user's choices selected; a usage error text
// when a choice is not an item of its list.
std::string ApplyChoices(profiles::TMemoryControls& controls, const cli::TCliOptions& options,
                         std::vector<TComboChoice>& combos) {
  const std::string caption = options.Format.value_or(profiles::CatalogueCaptions().front());
  int index = controls.OutputFormat.IndexOf(caption);
  if (index < 0 || profiles::IsSeparator(caption)) {
    const profiles::TheAVCodec* row = profiles::FindOutputFormat(caption);
    if (!row) return "Unknown output format \"" + caption + "\" (see --list-formats)";
    if (!options.ListAll)
      return "\"" + caption + "\" is in the format table but not offered by the catalogue (add --all)";
    if (!profiles::HasProfileRoutine(row->Profile))
      return "\"" + caption + "\" has no profile in this build";
    // A further row of the table: this run's own list offers it after the
    // catalogue (the window's catalogue is unchanged).
    controls.OutputFormat.Add(caption);
    index = controls.OutputFormat.IndexOf(caption);
  }
  controls.OutputFormat.SetItemIndex(index);
  profiles::ComboOutputFormatChange(controls);

  for (auto& entry : combos) {
    if (!*entry.choice) continue;
    const int item = entry.combo->IndexOf(**entry.choice);
    if (item < 0)
      return "\"" + **entry.choice + "\" is not offered for " + entry.option + " by \"" + caption +
             "\"; valid items: " + ItemList(*entry.combo, false);
    entry.combo->SetItemIndex(item);
  }
  if (options.Aspect) {
    const std::string& aspect = *options.Aspect;
    int item = controls.AspectRatio.IndexOf(aspect);
    if (aspect == "Original") item = 0;
    else if (aspect == "4:3") item = 1;
    else if (aspect == "16:9") item = 2;
    if (item < 0) return "\"" + aspect + "\" is not a valid --aspect; valid: Original, 4:3, 16:9";
    controls.AspectRatio.SetItemIndex(item);
  }
  return std::string();
}

void ShowProfile(const profiles::TMemoryControls& controls, const std::vector<TComboChoice>& combos) {
  std::printf("Output Format: %s\n", controls.OutputFormat.Text().c_str());
  std::printf("Container: %s\n", controls.OutputContainer.c_str());
  for (const auto& entry : combos)
    std::printf("%s (%s): %s\n", entry.label, entry.option, ItemList(*entry.combo, true).c_str());
  std::printf("Aspect Ratio (--aspect): %s\n", ItemList(controls.AspectRatio, true).c_str());
}

struct TFileRow {
  std::string input;
  std::string output;
  std::string status;   // "Done", "Fail", "Abort"; empty until known
  std::string message;  // why it failed
};

}  // namespace

int main(int argc, char** argv) {
  cli::TCliOptions options;
  try {
    options = cli::ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const cli::TUsageError& error) {
    return UsageError(error.what());
  }
  if (options.Help) {
    std::fputs(cli::kUsage, stdout);
    return 0;
  }
  if (options.ListFormats) {
    ListFormats(options.ListAll);
    return 0;
  }

  profiles::TMemoryControls controls;
  std::vector<TComboChoice> combos = {
      {"Video Codec", "--video-codec", &controls.VideoCodec, &options.VideoCodec},
      {"Video Size", "--video-size", &controls.VideoSize, &options.VideoSize},
      {"Video Bitrate", "--video-bitrate", &controls.VideoBitrate, &options.VideoBitrate},
      {"Video Framerate", "--frame-rate", &controls.VideoFramerate, &options.FrameRate},
      {"Audio Codec", "--audio-codec", &controls.AudioCodec, &options.AudioCodec},
      {"Audio Bitrate", "--audio-bitrate", &controls.AudioBitrate, &options.AudioBitrate},
      {"Audio Channels", "--channels", &controls.AudioChannels, &options.Channels},
      {"Sampling Rate", "--sampling-rate", &controls.SamplingRate, &options.SamplingRate},
  };
  if (const std::string error = ApplyChoices(controls, options, combos); !error.empty()) return UsageError(error);

  int volumePosition = 5;
  if (options.VolumePercent) {
    volumePosition = profiles::VolumePositionOfPercent(*options.VolumePercent);
    if (volumePosition < 0) return UsageError("--volume takes 0, 20, 40, ..., 200");
  }
  if (options.ShowProfile) {
    ShowProfile(controls, combos);
    std::printf("Volume (--volume): %s\n", profiles::VolumeForPosition(volumePosition).Label.c_str());
    return 0;
  }
  if (options.Files.empty()) return UsageError("No input files");
  std::error_code folderError;
  if (!std::filesystem::is_directory(profiles::Trim(options.OutputFolder), folderError))
    return UsageError("The output folder \"" + options.OutputFolder + "\" does not exist");

  component::TMediaConverter converter;
  if (!converter.LoadLibraries(ProgramFolder() + "/Common Files", true)) {
    std::fprintf(stderr, "Some files are missing. Please re-install this software\n%s\n",
                 converter.LastErrMsg().c_str());
    return 1;
  }
  InstallInterruptHandler();

  std::vector<TFileRow> rows;
  for (const auto& file : options.Files) rows.push_back({file, "", "", ""});
  cli::TProgressDisplay display(stderr, ::isatty(STDERR_FILENO) != 0, options.Files);

  // Each row's task, in list order; tasks run in queue order.
  std::vector<int> taskRows;
  component::TOutputOptions outputOptions;
  const profiles::TTaskSettings settings{profiles::Trim(options.OutputFolder), options.Overwrite,
                                         profiles::VolumeForPosition(volumePosition).Level};
  for (size_t i = 0; i < rows.size() && !gInterrupted; ++i) {
    TFileRow& row = rows[i];
    const profiles::TRowTexts texts = profiles::ProbeRow(converter.Probe(), row.input);
    const profiles::TBuiltTask built =
        profiles::BuildConversionTask(converter, controls, {row.input, texts.VideoSize}, settings, outputOptions);
    row.output = built.OutputFile;
    for (const std::string& note : built.Notes) std::fprintf(stderr, "%s: %s\n", row.input.c_str(), note.c_str());
    if (built.Result == profiles::TBuildResult::Added) {
      taskRows.push_back(static_cast<int>(i));
      continue;
    }
    // A task made before a building error has no output: it is not run.
    if (built.Result == profiles::TBuildResult::BuildError && built.TaskIndex >= 0)
      converter.DeleteTask(built.TaskIndex);
    row.status = "Fail";
    row.message = built.Message;
    display.Ended(static_cast<int>(i), row.status);
  }

  std::mutex mutex;
  std::condition_variable allEnded;
  bool ended = taskRows.empty() || gInterrupted;
  bool userStopped = gInterrupted != 0;
  size_t nextToStart = 0;

  converter.OnProgress = [&](int index, int frames, int fps, int currentMs, float, float, int64_t, int totalMs) {
    if (index >= 0 && index < static_cast<int>(taskRows.size()))
      display.Progress(taskRows[static_cast<size_t>(index)], frames, fps, currentMs, totalMs);
  };
  converter.OnTerminate = [&](int index, bool, bool exception, const std::string& message) {
    std::lock_guard lock(mutex);
    if (index < 0) {
      ended = true;
      allEnded.notify_all();
      return;
    }
    if (index >= static_cast<int>(taskRows.size())) return;
    TFileRow& row = rows[static_cast<size_t>(taskRows[static_cast<size_t>(index)])];
    row.status = exception ? "Fail" : userStopped ? "Abort" : "Done";
    row.message = message;
    display.Ended(taskRows[static_cast<size_t>(index)], row.status);
    // The queue starts the next task as this one ends.
    if (!userStopped && nextToStart < taskRows.size()) display.Started(taskRows[nextToStart++]);
  };

  if (!ended) {
    {
      std::lock_guard lock(mutex);
      for (int n = 0; n < options.Jobs && nextToStart < taskRows.size(); ++n) display.Started(taskRows[nextToStart++]);
    }
    converter.RunTasks(options.Jobs);
    std::unique_lock lock(mutex);
    bool stopAsked = false;
    while (!ended) {
      allEnded.wait_for(lock, std::chrono::milliseconds(100));
      if (gInterrupted && !stopAsked) {
        stopAsked = true;
        userStopped = true;
        lock.unlock();
        converter.StopAllTasks();
        lock.lock();
      }
    }
  }
  converter.OnProgress = nullptr;
  converter.OnTerminate = nullptr;
  // Frees the engines: their files are closed (an empty output is removed).
  converter.ClearTaskList();

  bool anyFailed = false;
  for (auto& row : rows) {
    if (row.status.empty()) row.status = userStopped || gInterrupted ? "Abort" : "Fail";
    anyFailed = anyFailed || row.status == "Fail";
    std::error_code error;
    const bool made = !row.output.empty() && std::filesystem::exists(row.output, error);
    std::printf("%s\t%s\t%s\n", row.status.c_str(), row.input.c_str(), made ? row.output.c_str() : "");
    std::fflush(stdout);
    if (row.status == "Fail") {
      std::fprintf(stderr, "%s: %s\n", row.input.c_str(),
                   row.message.empty() ? "the conversion failed" : row.message.c_str());
      std::fflush(stderr);
    }
  }
  if (gInterrupted || userStopped) return 130;
  return anyFailed ? 1 : 0;
}
