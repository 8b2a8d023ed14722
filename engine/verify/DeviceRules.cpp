/*
 * Checks a file's gathered facts against one player's profile and returns the first broken rule as
 * a sentence naming the player and its limit. CheckDeviceFit is the entry point. It checks read
 * errors, a cut-short read and a file with no streams first. Then it runs both the video and the
 * audio checks, so the verdict records which streams fit. Only when both pass does it check the
 * container, and a container fault gives Copy rather than Convert. The video check runs the
 * plainer B-frame and picture-layout tests first, then one codec rule, then the size, frame-rate
 * and bit-rate limits all codecs share.
 */
#include "engine/verify/DeviceRules.h"

#include <cstdio>

namespace engine {

namespace {

// An encoder's average sound bitrate drifts a little around its target; a
// file is held to the player's figure with this much room.
constexpr double kAudioBitrateRoom = 1.05;
// Frame rates read from timestamps are rounded a little either way.
constexpr double kFrameRateRoom = 1.005;

// Gives the possessive used in reasons, such as "above the iPod's 3.0" for a player named "iPod".
std::string Owner(const TDeviceProfile& device) { return std::string("the ") + device.Device + "'s"; }

// 31 -> "3.1", 9 (1b) -> "1b".
std::string LevelText(int level) {
  // Level 9 is how 1b arrives here; any other level is tens for the major number and units for the
  // minor one.
  if (level == 9) return "1b";
  return std::to_string(level / 10) + "." + std::to_string(level % 10);
}

// Unknown ids still read as a reason, as "H.264 profile 118".
std::string H264ProfileName(int profile) {
  switch (profile) {
    case 66: return "Baseline";
    case 77: return "Main";
    case 88: return "Extended";
    case 100: return "High";
    case 110: return "High 10";
    case 122: return "High 4:2:2";
    case 244: return "High 4:4:4";
    case 44: return "CAVLC 4:4:4";
    default: return "H.264 profile " + std::to_string(profile);
  }
}

// The text is cut to 31 characters by snprintf; "%.4g" of 29.97 gives "29.97", "%.2g" of 1.5 gives
// "1.5".
std::string Number(double value, const char* format) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Only 6 and 8 get a layout name; 2 reads "2-channel".
std::string ChannelsText(int channels) {
  if (channels == 6) return "5.1";
  if (channels == 8) return "7.1";
  return std::to_string(channels) + "-channel";
}

// HEVC levels: 153 -> "5.1", 150 -> "5".
std::string HevcLevelText(int level) {
  // general_level_idc is 30 times the level: 153 / 30 = 5, and 153 % 30 = 3, divided by 3 gives
  // minor 1, so "5.1". For 150 the minor is 0 and is left out, giving "5".
  const int minor = level % 30 / 3;
  return std::to_string(level / 30) + (minor ? "." + std::to_string(minor) : std::string());
}

// Checks run in order: parameter sets, profile, level, reference frames, CABAC. The first one that
// fails is the reason.
std::optional<std::string> H264Rule(const TVideoFacts& video, const TDeviceProfile& device) {
  if (!video.ParameterSets) return std::string("H.264 without parameter sets: the player cannot start it");
  // Baseline, Main and High each take the ones before.
  const bool taken = video.Profile == 66 || (device.H264Profile >= 77 && video.Profile == 77) ||
                     (device.H264Profile >= 100 && video.Profile == 100);
  // Any profile other than 66, 77 and 100, such as 88 Extended, is never taken, even by a High
  // player.
  if (!taken)
    return H264ProfileName(video.Profile) + " profile: the " + device.Device + " takes " +
           (device.H264Profile >= 100 ? "High, Main or Baseline"
            : device.H264Profile == 77 ? "Main or Baseline"
                                       : "Baseline");
  // Above 30 fps, with the rounding room (so up to 30.15), a player that has a fast level is held
  // to it instead. So 29.97 fps uses H264Level and 59.94 fps uses H264FastLevel.
  const bool fast = device.H264FastLevel > 0 && video.FrameRate > 30 * kFrameRateRoom;
  const int level = fast ? device.H264FastLevel : device.H264Level;
  // The reason says which rate case applied only for players that have a fast level, as "level 4.2
  // above the X's 4.1 above 30 fps".
  if (video.Level > level && !(video.Level == 9 && level >= 11))
    return "level " + LevelText(video.Level) + " above " + Owner(device) + " " + LevelText(level) +
           (device.H264FastLevel > 0 ? (fast ? " above 30 fps" : " at 30 fps") : std::string());
  // A profile value of 0 sets no limit on reference frames.
  if (device.H264RefFrames > 0 && video.RefFrames > device.H264RefFrames)
    return std::to_string(video.RefFrames) + " reference frames: the " + device.Device + " takes " +
           std::to_string(device.H264RefFrames);
  // CABAC fails only on a Baseline player; Main and High players take it.
  if (video.Cabac && device.H264Profile == 66)
    return std::string("CABAC: the ") + device.Device + " takes Baseline's CAVLC only";
  return std::nullopt;
}

// HEVC in the form Apple's players start: its parameter sets in the sample
// entry ('hvc1', not repeated in the samples), Main or Main 10, Main tier.
std::optional<std::string> HevcRule(const TVideoFacts& video, const TDeviceProfile& device) {
  // Only reached when the player has an HEVC level (see the hevc flag in FirstBrokenVideoRule).
  if (!video.ParameterSets)
    return std::string("HEVC without parameter sets in its sample entry: the ") + device.Device + " cannot start it";
  // A stream tagged hev1 fails here even with its parameter sets present; an empty tag reads
  // "without a name".
  if (video.CodecTag != "hvc1")
    return "HEVC tagged " + (video.CodecTag.empty() ? std::string("without a name") : video.CodecTag) + ": the " +
           device.Device + " takes hvc1";
  // hvc1 with parameter sets also repeated in the samples still fails.
  if (video.InBandParameterSets)
    return std::string("HEVC parameter sets inside the samples: hvc1 keeps them in its sample entry");
  // Profile ids 1 and 2 are Main and Main 10; every other profile fails.
  if (video.Profile != 1 && video.Profile != 2)
    return "HEVC profile " + std::to_string(video.Profile) + ": the " + device.Device + " takes Main or Main 10";
  if (video.Level > device.HevcLevel)
    return "HEVC level " + HevcLevelText(video.Level) + " above " + Owner(device) + " " + HevcLevelText(device.HevcLevel);
  return std::nullopt;
}

std::optional<std::string> Mpeg4Rule(const TVideoFacts& video, const TDeviceProfile& device) {
  // Profile 0 is Simple here and 15 is named Advanced Simple; any other value, the -1 of an unread
  // profile included, reads "unknown".
  if (video.Profile != 0)
    return std::string(video.Profile == 15 ? "Advanced Simple" : "unknown") + " MPEG-4 profile: the " +
           device.Device + " takes Simple";
  // A width limit of 0 skips this check and leaves only the player's general size limit. With
  // EitherWayUp, a 480x640 picture fits a 640x480 limit.
  const int maxWidth = device.Mpeg4MaxFrameWidth, maxHeight = device.Mpeg4MaxFrameHeight;
  const bool fits = maxWidth <= 0 || (video.Width <= maxWidth && video.Height <= maxHeight) ||
                    (device.EitherWayUp && video.Width <= maxHeight && video.Height <= maxWidth);
  if (!fits)
    return std::to_string(video.Width) + "x" + std::to_string(video.Height) + " MPEG-4 pictures above " +
           Owner(device) + " " + std::to_string(maxWidth) + "x" + std::to_string(maxHeight) + " for MPEG-4";
  // Uses the same rounding room as the other rates, so a 30 limit passes up to 30.15 fps.
  if (device.Mpeg4MaxFrameRate > 0 && video.FrameRate > device.Mpeg4MaxFrameRate * kFrameRateRoom)
    return Number(video.FrameRate, "%.4g") + " fps MPEG-4 above " + Owner(device) + " " +
           std::to_string(device.Mpeg4MaxFrameRate) + " for MPEG-4";
  return std::nullopt;
}

}  // namespace

// HEVC counts as HEVC only for a player with an HEVC level; for any other player it fails here as
// "hevc video". The library's name "none" reads "unknown".
std::optional<std::string> FirstBrokenVideoRule(const TVideoFacts& video, const TDeviceProfile& device) {
  if (!video.Present) return std::nullopt;
  const bool h264 = video.Codec == "h264";
  const bool hevc = video.Codec == "hevc" && device.HevcLevel > 0;
  if (!h264 && !hevc && video.Codec != "mpeg4")
    return (video.Codec == "none" ? std::string("unknown") : video.Codec) + " video: the " + device.Device +
           (device.HevcLevel > 0 ? " takes HEVC, H.264 or MPEG-4" : " takes H.264 or MPEG-4");
  // The plainest reasons first: B-frames and a picture layout the player
  // lacks also raise the profile, and name the fault better than it does.
  if (video.BFrames && !(h264 && device.H264BFrames))
    return std::string("B-frames: the ") + device.Device + " takes none";
  // Only an HEVC stream may use the deep layout; H.264 and MPEG-4 must match PixelFormat exactly.
  const bool deep = hevc && device.DeepPixelFormat && video.PixelFormat == device.DeepPixelFormat;
  if (video.PixelFormat != device.PixelFormat && !deep)
    return "pixel format " + (video.PixelFormat.empty() ? std::string("unknown") : video.PixelFormat) + ": the " +
           device.Device + " takes " + device.PixelFormat +
           (hevc && device.DeepPixelFormat ? std::string(" (HEVC also ") + device.DeepPixelFormat + ")" : "");
  // At this point a codec that is neither h264 nor hevc must be mpeg4, because of the return
  // above.
  if (auto broken = h264 ? H264Rule(video, device) : hevc ? HevcRule(video, device) : Mpeg4Rule(video, device))
    return broken;
  // A missing size fails here, since a 0x0 picture would pass the size check below.
  if (video.Width <= 0 || video.Height <= 0) return std::string("picture size unknown");
  // With EitherWayUp the limits also apply turned, so a portrait picture fits the landscape
  // limits.
  const bool fits = (video.Width <= device.MaxFrameWidth && video.Height <= device.MaxFrameHeight) ||
                    (device.EitherWayUp && video.Width <= device.MaxFrameHeight && video.Height <= device.MaxFrameWidth);
  if (!fits)
    return std::to_string(video.Width) + "x" + std::to_string(video.Height) + " pictures above " + Owner(device) +
           " " + std::to_string(device.MaxFrameWidth) + "x" + std::to_string(device.MaxFrameHeight);
  // With LargeFrameWidth 1280, LargeFrameRate 30 and MaxFrameRate 60, a 1280x720 picture at 59.94
  // fps fails, while a 960-wide one at that rate passes.
  const bool large = device.LargeFrameWidth > 0 && video.Width >= device.LargeFrameWidth;
  const int cap = large ? device.LargeFrameRate : device.MaxFrameRate;
  if (video.FrameRate > cap * kFrameRateRoom)
    return Number(video.FrameRate, "%.4g") + " fps above " + Owner(device) + " " + std::to_string(cap) +
           (large ? " at " + std::to_string(device.LargeFrameWidth) + " wide" : std::string());
  // The rate measured over the busiest single second is compared without any room, unlike sound
  // and frame rates.
  const int maxBits = h264 ? device.H264MaxBitrate : hevc ? device.HevcMaxBitrate : device.Mpeg4MaxBitrate;
  if (video.MaxBitsPerSecond > maxBits)
    return Number(video.MaxBitsPerSecond / 1e6, "%.2g") + " Mbit/s in one second above " + Owner(device) + " " +
           Number(maxBits / 1e6, "%.2g");
  return std::nullopt;
}

// Checks run in order: codec, object type, channels, sample rate, bit rate.
std::optional<std::string> FirstBrokenAudioRule(const TAudioFacts& audio, const TDeviceProfile& device) {
  if (!audio.Present) return std::nullopt;
  if (audio.Codec != "aac")
    return (audio.Codec == "none" ? std::string("unknown") : audio.Codec) + " sound: the " + device.Device +
           " takes AAC";
  // Object type 2 is AAC-LC; types 5 (SBR) and 29 (PS) are both reported as HE-AAC.
  if (audio.AacObjectType != 2)
    return std::string(audio.AacObjectType == 5 || audio.AacObjectType == 29 ? "HE-AAC" : "AAC other than LC") +
           " sound: the " + device.Device + " takes AAC-LC";
  if (audio.Channels <= 0) return std::string("sound with no channels");
  if (audio.Channels > device.MaxChannels)
    return ChannelsText(audio.Channels) + " sound: the " + device.Device + " takes at most " +
           std::to_string(device.MaxChannels) + " channels";
  // An unknown rate of 0 also fails, reading "0 Hz".
  if (audio.SampleRate <= 0 || audio.SampleRate > device.MaxSampleRate)
    return std::to_string(audio.SampleRate) + " Hz sound: the " + device.Device + " takes at most " +
           std::to_string(device.MaxSampleRate) + " Hz";
  // With 5% room, a 160000 limit accepts up to 168000 bits per second.
  if (audio.BitRate > device.MaxAudioBitrate * kAudioBitrateRoom)
    return std::to_string(audio.BitRate / 1000) + " kbit/s sound above " + Owner(device) + " " +
           std::to_string(device.MaxAudioBitrate / 1000);
  return std::nullopt;
}

// The iPod atom is only required for H.264 video on a player that uses the ipod muxer.
std::optional<std::string> FirstBrokenContainerRule(const TMediaFacts& facts, const TDeviceProfile& device) {
  if (!facts.Mp4) return facts.Container + " file: the " + device.Device + " takes MP4";
  if (device.IpodMuxer && facts.Video.Present && facts.Video.Codec == "h264" && !facts.IpodAtom)
    return std::string("no iPod atom: the ") + device.Device + " needs it for H.264";
  if (device.IndexAtFront && !facts.IndexAtFront)
    return std::string("index at the end of the file: the ") + device.Device + " starts it only when fully read";
  return std::nullopt;
}

// A Copy verdict also returns its reason, so a container fault counts as broken here.
std::optional<std::string> FirstBrokenRule(const TMediaFacts& facts, const TDeviceProfile& device) {
  const TDeviceVerdict verdict = CheckDeviceFit(facts, device);
  if (verdict.Fit == TDeviceFit::Fits) return std::nullopt;
  return verdict.Reason;
}

// The verdict starts as Convert with both stream flags false, and the early returns below leave it
// that way.
TDeviceVerdict CheckDeviceFit(const TMediaFacts& facts, const TDeviceProfile& device) {
  TDeviceVerdict verdict;
  if (!facts.ReadError.empty()) {
    verdict.Reason = "read error: " + facts.ReadError;
    return verdict;
  }
  if (!facts.CutShort.empty()) {
    verdict.Reason = "cut short: " + facts.CutShort;
    return verdict;
  }
  if (!facts.Video.Present && !facts.Audio.Present) {
    verdict.Reason = "no sound or pictures";
    return verdict;
  }
  // Both checks run, not just the first, so both stream flags are set; when both fail, the video
  // reason wins.
  const auto video = FirstBrokenVideoRule(facts.Video, device);
  const auto audio = FirstBrokenAudioRule(facts.Audio, device);
  verdict.VideoFits = !video;
  verdict.AudioFits = !audio;
  if (video || audio) {
    verdict.Reason = video ? *video : *audio;
    return verdict;
  }
  // Only reached when both streams fit, so copying them unchanged into a new container is enough.
  if (const auto container = FirstBrokenContainerRule(facts, device)) {
    verdict.Fit = TDeviceFit::Copy;
    verdict.Reason = *container;
    return verdict;
  }
  // Fits leaves Reason empty.
  verdict.Fit = TDeviceFit::Fits;
  return verdict;
}

}  // namespace engine
