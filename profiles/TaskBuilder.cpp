#include "profiles/TaskBuilder.h"

#include <exception>
#include <vector>

#include "profiles/DeviceLimits.h"
#include "profiles/RatioText.h"
#include "profiles/OutputFormats.h"
#include "profiles/OutputName.h"
#include "profiles/PictureShape.h"
#include "profiles/Volume.h"
#include "profiles/RowTexts.h"

namespace profiles {

void ApplyDeviceTracks(const TDeviceProfile& device, component::TOutputOptions& options) {
  if (device.SurroundCodec) {
    options.SurroundCodec = device.SurroundCodec;
    options.SurroundBitrate = device.SurroundBitrate;
  }
  // MP4's timed text, which Apple's players list with its language.
  if (device.FilmTracks) options.SubtitleCodec = "mov_text";
  options.KeepChapters = device.FilmTracks;
  options.DeinterlaceInterlaced = device.FilmTracks;
}

TBuiltTask BuildConversionTask(component::TCustomMediaConverter& converter, const TProfileControls& controls,
                               const TTaskRow& row, const TTaskSettings& settings,
                               component::TOutputOptions& outputOptions) {
  TBuiltTask built;
  try {
    const std::string input = Trim(row.Caption);
    if (!row.OutputFile.empty()) {
      built.OutputFile = row.OutputFile;
    } else {
      platform::TFileSet taken(settings.BatchInputs);
      taken.Add(input);
      for (const std::string& output : settings.BatchOutputs) taken.Add(output);
      built.OutputFile = OutputFileName(settings.OutputFolder, input, OutputExtension(controls.OutputContainer),
                                        settings.Overwrite, taken);
    }

    component::TInputOptions inputOptions;
    component::ResetInputOptions(inputOptions);
    inputOptions.FileName = input;
    inputOptions.StartTimeMs = 0;
    built.TaskIndex = converter.AddInputTask(input, &inputOptions);
    if (built.TaskIndex < 0) {
      built.Result = TBuildResult::InputRefused;
      built.Message = converter.LastErrMsg();
      return built;
    }

    // The source as the row's probe read it; the engine, which has opened
    // the input meanwhile, is not asked.
    const bool needStreams = settings.CopyFitting && !row.Source.StreamsRead;
    const component::TSourceFacts source = row.Source.Known && !needStreams
                                               ? row.Source
                                               : ProbeRow(converter.Probe(), input, settings.CopyFitting).Source;

    component::ResetOutputOptions(outputOptions);
    ReadOutputProfile(controls, outputOptions);
    ReadFrameRate(controls, outputOptions);
    TStreamCopy copy = TStreamCopy::None;
    component::TFFmpeg& task = converter.Task(built.TaskIndex);
    const TDeviceProfile* device = SelectedDeviceProfile(controls);
    if (device) {
      const std::string profileExtra = outputOptions.ExtraOptions;
      built.Notes = ApplyDeviceLimits(*device, controls, source, outputOptions);
      ApplyDeviceTracks(*device, outputOptions);
      if (settings.CopyFitting)
        copy = ChooseStreamCopy(*device, source, settings.VolumeLevel, profileExtra, outputOptions);
      // A copied stream keeps its values: only the re-encoded sound's notes hold.
      if (copy != TStreamCopy::None)
        std::erase_if(built.Notes, [copy](const std::string& note) {
          return copy == TStreamCopy::All || note.rfind("Video", 0) == 0 || note.rfind("Frame", 0) == 0;
        });
      for (const std::string& note : built.Notes) converter.DoLog(&task, 0, note);
      // The read-back names the player the output was made for.
      task.Verify.Device = device;
    }
    built.Copied = copy != TStreamCopy::None;
    // Copied sound keeps its level (the engine refuses a volume on a copy).
    outputOptions.AudioVolume = outputOptions.AudioCodec == "copy" ? -1 : settings.VolumeLevel;
    // "100%" leaves the sound as it is where a surround track may be copied
    // beside the stereo one (the engine copies no sound while a volume applies).
    if (device && device->SurroundCodec && settings.VolumeLevel == VolumeForPosition(VolumePositionOfPercent(100)).Level)
      outputOptions.AudioVolume = -1;
    if (copy == TStreamCopy::None) {
      outputOptions.AspectRatio =
          AspectRatioFor(controls.ComboAspectRatio->ItemIndex(), row.VideoSize, outputOptions.AspectRatio);
      // The picture keeps its shape as shown (pixel aspect and rotation of
      // the input included); the Apple players' own rule is square pixels,
      // which every one of them shows right.
      const TSourcePicture picture{source.Width, source.Height, source.DisplayAspect};
      const TShapeMode mode = settings.LetterBox ? TShapeMode::LetterBox
                              : device           ? TShapeMode::SquarePixels
                                                 : TShapeMode::PixelAspect;
      ShapePicture(mode, ChosenAspect(controls.ComboAspectRatio->ItemIndex(), picture), picture, outputOptions);
    }
    if (!settings.ExtraOptions.empty()) {
      if (!outputOptions.ExtraOptions.empty() && outputOptions.ExtraOptions.back() != '\n')
        outputOptions.ExtraOptions += '\n';
      outputOptions.ExtraOptions += settings.ExtraOptions;
    }

    if (!converter.SetTaskOutput(built.TaskIndex, built.OutputFile, &outputOptions)) {
      built.Result = TBuildResult::OutputRefused;
      built.Message = converter.LastErrMsg();
      converter.DeleteTask(built.TaskIndex);
      built.TaskIndex = -1;
      return built;
    }
    built.Result = TBuildResult::Added;
  } catch (const std::exception& error) {
    built.Result = TBuildResult::BuildError;
    built.Message = error.what();
  }
  return built;
}

std::string DoneText(bool copied) { return copied ? "Done (copied)" : "Done"; }

}  // namespace profiles
