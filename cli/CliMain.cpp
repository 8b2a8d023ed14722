// quorvane-cli: converts files from a terminal as the window would: the
// output format's profile fills an in-memory set of the window's combo boxes,
// the chosen items are selected in them, and each file becomes one task of
// the converter component, built by the window's task builder when its turn
// comes.
//
//   quorvane-cli [options] FILE|FOLDER...   (quorvane-cli --help lists the options)
//
// Progress goes to stderr; one line per file goes to stdout, in input order
// as the files end: status, tab, input, tab, output (empty when none was
// made), and a tab and the warning when the file has one (an input that
// ended short). With --json, stdout carries one JSON object a line per event
// instead. Exit status: 0 all "Done" or "Skip", 1 any "Fail", 2 usage error,
// 3 with --strict any warning, 130 after Ctrl-C, 143 after SIGTERM, 129 after SIGHUP, 141 after SIGPIPE.
// With --watch FOLDER it converts what appears in the folder until stopped
// (cli/WatchFolder.h), and a stop ends it with status 0.
// With --check nothing is converted: a line per file says whether it fits
// the format's Apple player (cli/DeviceCheck.h has the lines and statuses).
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "cli/Batch.h"
#include "cli/BatchEvents.h"
#include "cli/CliOptions.h"
#include "cli/DeviceCheck.h"
#include "cli/FormatMatch.h"
#include "cli/InputList.h"
#include "cli/StopSignals.h"
#include "cli/WatchFolder.h"
#include "component/MediaConverter.h"
#include "engine/OptionHandlers.h"
#include "platform/Cores.h"
#include "profiles/FillComboOutputFormat.h"
#include "profiles/OutputFormats.h"
#include "profiles/OutputName.h"
#include "profiles/Volume.h"

namespace {

std::string ProgramFolder() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(".") : self.parent_path().string();
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "quorvane-cli: %s\nTry 'quorvane-cli --help'.\n", message.c_str());
  return 2;
}

// The catalogue's captions, then with All the table's further rows.
std::vector<std::string> FormatCaptions(bool all) {
  std::vector<std::string> captions = profiles::CatalogueCaptions();
  if (!all) return captions;
  const size_t offered = captions.size();
  for (const auto& row : profiles::OutputFormats()) {
    bool listed = false;
    for (size_t i = 0; i < offered; ++i) listed = listed || captions[i] == row.Caption;
    if (!listed) captions.push_back(row.Caption);
  }
  return captions;
}

void ListFormats(bool all) {
  const std::vector<std::string> table = FormatCaptions(true);
  for (const auto& caption : FormatCaptions(all))
    std::printf("%s\t%s\n", cli::ShortName(caption, table).c_str(), caption.c_str());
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
    text += selected ? '[' : '"';
    text += combo.Item(i);
    text += selected ? ']' : '"';
  }
  return text;
}

std::string CandidateList(const std::vector<int>& candidates, const std::vector<std::string>& captions) {
  const std::vector<std::string> table = FormatCaptions(true);
  std::string text;
  for (int index : candidates)
    text += "\n  " + cli::ShortName(captions[static_cast<size_t>(index)], table) + "\t" +
            captions[static_cast<size_t>(index)];
  return text;
}

// The caption that the user's format name stands for; a usage error text
// when it names none, several, or a row the catalogue does not offer
// without --all.
std::string FindCaption(const std::string& query, bool all, std::string& caption) {
  const std::vector<std::string> captions = FormatCaptions(all);
  const cli::TMatch match = cli::MatchFormat(query, captions);
  if (match.Index >= 0) {
    caption = captions[static_cast<size_t>(match.Index)];
    return std::string();
  }
  if (!match.Candidates.empty())
    return "\"" + query + "\" names several formats:" + CandidateList(match.Candidates, captions);
  if (!all && cli::MatchFormat(query, FormatCaptions(true)).Index >= 0)
    return "\"" + query + "\" is in the format table but not offered by the catalogue (add --all)";
  return "Unknown output format \"" + query + "\" (see --list-formats)";
}

// The format's profile with the user's choices selected; a usage error text
// when a choice is not an item of its list.
std::string ApplyChoices(profiles::TMemoryControls& controls, const cli::TCliOptions& options,
                         std::vector<TComboChoice>& combos) {
  std::string caption = profiles::CatalogueCaptions().front();
  if (options.Format)
    if (std::string error = FindCaption(*options.Format, options.ListAll, caption); !error.empty()) return error;
  int index = controls.OutputFormat.IndexOf(caption);
  if (index < 0) {
    if (!profiles::HasProfileRoutine(profiles::FindOutputFormat(caption)->Profile))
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
    const cli::TMatch item = cli::MatchItem(**entry.choice, entry.combo->Items());
    if (item.Index < 0)
      return "\"" + **entry.choice + "\" is not offered for " + entry.option + " by \"" + caption +
             "\"; valid items: " + ItemList(*entry.combo, false);
    entry.combo->SetItemIndex(item.Index);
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

void ShowVersion() {
  std::printf("quorvane-cli %s (converter component %s)\n", QUORVANE_VERSION,
              component::TMediaConverter::Version().c_str());
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

// The inputs: named files, the media files of named folders, the lines of
// the list files. A usage error text when a list cannot be read.
std::string CollectInputs(const cli::TCliOptions& options, std::vector<std::string>& inputs) {
  for (const auto& name : options.Files) {
    if (!IsFolder(name)) {
      inputs.push_back(name);
      continue;
    }
    std::vector<std::string> unreadable;
    for (auto& file : cli::MediaFilesIn(name, options.Recursive, unreadable)) inputs.push_back(std::move(file));
    for (const auto& folder : unreadable) std::fprintf(stderr, "quorvane-cli: cannot read the folder %s\n", folder.c_str());
  }
  for (const auto& list : options.FilesFrom) {
    std::vector<std::string> files;
    if (list == "-") {
      files = cli::ReadFileList(std::cin);
    } else {
      std::ifstream in(list);
      if (!in) return "Cannot read the list \"" + list + "\"";
      files = cli::ReadFileList(in);
    }
    inputs.insert(inputs.end(), files.begin(), files.end());
  }
  return std::string();
}

// Checks the --extra text as each task will apply it, before any file runs:
// a value it refuses is a usage error (empty text when fine). A name no
// general option set knows is left to the encoders and muxers, which may not
// know it either: a warning says so.
std::string CheckExtraOptions(const std::string& text) {
  const engine::TOptionCheck check = engine::CheckOptionText(text);
  if (!check.Error.empty()) return "--extra: " + check.Error;
  for (const auto& name : check.Unclaimed)
    std::fprintf(stderr, "quorvane-cli: warning: --extra %s is no general engine option; only an encoder or "
                 "muxer of the format can take it\n", name.c_str());
  return std::string();
}

// The summary line of a row on stdout, and why it failed on stderr.
void PrintSummaryLine(const cli::TFileRow& row) {
  const std::string warning = cli::WarningText(row);
  const std::string verified = cli::VerifiedColumn(row);
  // The warning's column stays (empty) when the read-back's follows it.
  std::printf("%s\t%s\t%s%s%s%s%s\n", row.Status.c_str(), row.Input.c_str(), row.Output.c_str(),
              warning.empty() && verified.empty() ? "" : "\t", warning.c_str(), verified.empty() ? "" : "\t",
              verified.c_str());
  std::fflush(stdout);
  if (row.Status == "Fail") {
    std::fprintf(stderr, "%s: %s\n", row.Input.c_str(), row.Message.c_str());
    std::fflush(stderr);
  }
}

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
  if (options.Version) {
    ShowVersion();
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

  std::vector<std::string> inputs;
  if (const std::string error = CollectInputs(options, inputs); !error.empty()) return UsageError(error);
  if (options.WatchFolder) {
    if (const std::string error = cli::WatchFolderProblem(*options.WatchFolder, profiles::Trim(options.OutputFolder));
        !error.empty())
      return UsageError(error);
  } else if (inputs.empty()) return UsageError(options.Files.empty() && options.FilesFrom.empty() ? "No input files"
                                                                                           : "No media files found");
  const profiles::TDeviceProfile* device = profiles::SelectedDeviceProfile(controls);
  if ((options.Check || options.CopyFitting) && !device)
    return UsageError(std::string(options.Check ? "--check" : "--copy-fitting") + " needs an Apple format; \"" +
                      controls.OutputFormat.Text() + "\" has no player's rules");
  if (options.Check) {
    component::TMediaConverter converter;
    if (!converter.LoadLibraries(ProgramFolder() + "/Common Files", true)) {
      std::fprintf(stderr, "Some files are missing. Please re-install this software\n%s\n",
                   converter.LastErrMsg().c_str());
      return 1;
    }
    return cli::RunDeviceCheck(inputs, *device, options.Json, stdout);
  }
  cli::TBatchSettings settings;
  settings.Extension = profiles::OutputExtension(controls.OutputContainer);
  const std::string target = profiles::Trim(options.OutputFolder);
  if (IsFolder(target)) {
    settings.Task.OutputFolder = target;
  } else if (inputs.size() == 1 && !target.empty() && target.back() != '/' &&
             IsFolder(std::filesystem::path(target).parent_path().empty()
                          ? "."
                          : std::filesystem::path(target).parent_path().string())) {
    // One input and a file name: that file, with the format's extension
    // when it has none.
    settings.OutputFile = profiles::ChangeFileExt(target, "") == target ? target + settings.Extension : target;
  } else {
    return UsageError("The output folder \"" + options.OutputFolder + "\" does not exist");
  }
  settings.Task.Overwrite = settings.Overwrite = options.Overwrite;
  settings.Task.VolumeLevel = profiles::VolumeForPosition(volumePosition).Level;
  settings.Task.ExtraOptions = options.ExtraOptions;
  settings.Task.CopyFitting = options.CopyFitting;
  settings.SkipExisting = options.SkipExisting;
  settings.Task.LetterBox = options.LetterBox;
  settings.Verbose = options.Verbose;
  settings.Jobs = options.Jobs > 0 ? options.Jobs : cli::DefaultJobs(platform::UsableCores(), inputs.size());
  settings.Verify = options.Verify;

  if (options.WatchFolder) {
    component::TMediaConverter converter;
    if (!converter.LoadLibraries(ProgramFolder() + "/Common Files", true)) {
      std::fprintf(stderr, "Some files are missing. Please re-install this software\n%s\n",
                   converter.LastErrMsg().c_str());
      return 1;
    }
    if (const std::string error = CheckExtraOptions(options.ExtraOptions); !error.empty()) return UsageError(error);
    cli::SetFirstStopMessage("quorvane-cli: stopping the watch; the files being converted are removed and "
                             "converted again at the next start\n");
    cli::InstallStopSignals();
    cli::TWatchSettings watch;
    watch.Folder = *options.WatchFolder;
    watch.Recursive = options.Recursive;
    watch.Settle = std::chrono::milliseconds(static_cast<int64_t>(options.SettleSeconds * 1000));
    watch.LibraryFolder = ProgramFolder() + "/Common Files";
    watch.Jobs = options.Jobs;
    watch.Json = options.Json;
    watch.Quiet = options.Quiet;
    return cli::WatchFolder(watch, controls, settings, options.Json ? nullptr : PrintSummaryLine);
  }
  std::unique_ptr<cli::IBatchEvents> events;
  if (options.Json) events = std::make_unique<cli::TJsonEvents>(stdout);
  else events = std::make_unique<cli::TDisplayEvents>(inputs, options.Quiet);
  cli::TBatch batch(controls, std::move(settings), std::move(inputs), *events);
  if (std::string error; !batch.LoadLibraries(ProgramFolder() + "/Common Files", error)) {
    std::fprintf(stderr, "Some files are missing. Please re-install this software\n%s\n", error.c_str());
    return 1;
  }
  if (const std::string error = CheckExtraOptions(options.ExtraOptions); !error.empty()) return UsageError(error);
  cli::InstallStopSignals();

  if (!options.Json) batch.RowReported = PrintSummaryLine;
  batch.Run();
  if (const int signal = cli::StopSignal()) return 128 + signal;
  if (batch.AnyFailed()) return 1;
  return options.Strict && batch.AnyWarned() ? 3 : 0;
}
