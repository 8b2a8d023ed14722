#include "profiles/StreamCopy.h"

#include "engine/verify/DeviceRules.h"

namespace profiles {

namespace {

// The track bar's 100 % (255) and the engine's own "unchanged" (256).
bool VolumeUnchanged(int level) { return level == 255 || level == 256; }

}  // namespace

TStreamCopy ChooseStreamCopy(const TDeviceProfile& device, const component::TSourceFacts& source, int volumeLevel,
                             const std::string& profileExtra, component::TOutputOptions& options) {
  if (options.DisableVideo || !source.Known || !source.StreamsRead) return TStreamCopy::None;
  const engine::TMediaFacts& facts = source.Streams;
  if (!facts.ReadError.empty()) return TStreamCopy::None;
  const engine::TDeviceVerdict verdict = engine::CheckDeviceFit(facts, device);
  const bool video = facts.Video.Present;
  const bool audio = facts.Audio.Present && !options.DisableAudio;
  const bool copyAudio = audio && verdict.AudioFits && VolumeUnchanged(volumeLevel);
  if (!verdict.VideoFits || (!video && !copyAudio)) return TStreamCopy::None;
  // MPEG-4 pictures whose configuration rides only in the stream (AVI,
  // MPEG-TS) would reach the MP4 without it, where a player looks for it.
  if (video && facts.Video.Codec == "mpeg4" && !facts.Video.Configuration) return TStreamCopy::None;
  // A copy keeps the stored picture with its display matrix and pixel
  // aspect: a player that ignores them (the iPod) would show a phone clip
  // sideways and an anamorphic one squeezed, so for it they are converted.
  if (video && !device.ShowsTrackShape && (!facts.Video.Upright || !facts.Video.SquarePixels))
    return TStreamCopy::None;

  // The encoder's device settings go with the encoder; a copy needs none.
  options.ExtraOptions = profileExtra;
  options.Encoder = engine::TEncoderSettings{};
  if (video) {
    options.VideoCodec = "copy";
    options.FrameSize.clear();
    options.FrameRate.clear();
    options.AspectRatio.clear();
    options.VideoBitrate = options.VideoMaxRate = options.VideoBufSize = -1;
    // The row's track tag names the row's codec ('hvc1' for HEVC); a copied
    // picture of another codec takes the container's own tag.
    if (facts.Video.Codec != "hevc") options.VideoTag.clear();
  }
  if (copyAudio) {
    options.AudioCodec = "copy";
    options.AudioChannels = options.AudioSampleRate = options.AudioBitrate = -1;
  }
  options.FileFormat = device.IpodMuxer && facts.Video.Codec == "h264" ? "ipod" : "mp4";
  return audio && !copyAudio ? TStreamCopy::Video : TStreamCopy::All;
}

}  // namespace profiles
