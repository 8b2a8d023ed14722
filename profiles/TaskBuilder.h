// Builds the conversion task of one file list row from the window's current
// settings, as both front ends do: names the output, fills the input record
// and the shared output record, and hands both to the component. Starting
// the task (RunTasks) is the caller's.
#pragma once

#include <string>
#include <vector>

#include "component/AVProbe.h"
#include "component/MediaConverter.h"
#include "profiles/Controls.h"
#include "profiles/DeviceProfiles.h"
#include "profiles/StreamCopy.h"

namespace profiles {

struct TTaskRow {
  std::string Caption;    // the input file as listed
  std::string VideoSize;  // the row's "Video Size" cell (for the "Original" aspect)
  std::string OutputFile = std::string();  // when set, the output path to use instead of the named one
  // What the row's probe read of the input (its frame rate, picture, sound
  // and length), which the settings are decided from. A row without it
  // (Known false), or without the streams' facts when a fitting file is to
  // be copied (StreamsRead false), is probed here.
  component::TSourceFacts Source = component::TSourceFacts();
};

struct TTaskSettings {
  std::string OutputFolder;  // "/" is always appended
  bool Overwrite = false;
  int VolumeLevel = 255;     // the track bar's engine volume
  std::string ExtraOptions = std::string();  // option text added to the output record's ExtraOptions
  // Every input of the batch (the window: every row of its list), which no
  // output may replace; the row's own input always counts.
  std::vector<std::string> BatchInputs = std::vector<std::string>();
  // The outputs earlier rows of the batch were given, which Overwrite does
  // not replace either: it replaces files from before the batch.
  std::vector<std::string> BatchOutputs = std::vector<std::string>();
  // An Apple format's input whose streams already fit its player is copied,
  // not re-encoded (the sound alone re-encoded when only it does not fit).
  bool CopyFitting = false;
  // "Video Zoom: LetterBox": the picture keeps its shape inside the frame
  // size with black bands, in square pixels.
  bool LetterBox = false;
};

enum class TBuildResult {
  Added,          // the task is queued with its output
  InputRefused,   // AddInputTask failed; no task
  OutputRefused,  // SetTaskOutput failed; the task was deleted
  BuildError,     // an error while building (e.g. a combo text that is no number);
                  // TaskIndex is the task already created, if any, without an output
};

struct TBuiltTask {
  TBuildResult Result = TBuildResult::BuildError;
  int TaskIndex = -1;
  std::string OutputFile;  // the named output (empty when naming failed)
  std::string Message;     // the component's or the error's text
  // Chosen values lowered to what the output's player takes, one line each;
  // also logged at level 0 to the task.
  std::vector<std::string> Notes;
  // The task copies the input's video (or its only stream, sound) instead of
  // encoding it; a row that ends well says "Done (copied)".
  bool Copied = false;
};

// The status text of a row that ended "Done": "Done (copied)" for a copy.
std::string DoneText(bool copied);

// The tracks Device's rows make beside the first sound and pictures: the
// surround track, the chapters, and deinterlaced pictures of an interlaced source.
void ApplyDeviceTracks(const TDeviceProfile& device, component::TOutputOptions& options);

// OutputOptions is the shared record: reset, read from the profile, then
// completed with the volume and the aspect ratio.
TBuiltTask BuildConversionTask(component::TCustomMediaConverter& converter, const TProfileControls& controls,
                               const TTaskRow& row, const TTaskSettings& settings,
                               component::TOutputOptions& outputOptions);

}  // namespace profiles
