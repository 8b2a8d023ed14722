#include "profiles/DeviceLimits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace profiles {

namespace {

// The encoder's rate cap and buffer as shares of the device's per-second
// limit. Bits in any second are at most the buffer plus one second at the
// cap, so the two together stay under the limit, with room for the last
// frame that ends inside the second.
constexpr double kMaxRateShare = 0.75;
constexpr double kBufferShare = 0.2;

// Sampling rates the AAC encoder takes, ascending.
constexpr int kAacSampleRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000};

// Texts of the rates the log lines name.
std::string Kbps(int bitsPerSecond) { return std::to_string(bitsPerSecond / 1000) + " Kbps"; }

std::string FpsText(TFrameRate rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.5g fps", rate.Value());
  return text;
}

// A rate of the NTSC family (den 1001) gets its cap in the same family:
// 29.97 capped at 24 is 23.976.
TFrameRate CapIn(TFrameRate family, int cap) {
  return family.Den == 1001 ? TFrameRate{cap * 1000, 1001} : TFrameRate{cap, 1};
}

// "Auto": the source's rate up to the cap; above it, the source rate divided
// by 2, 3 or 4 when that lands close under the cap (60 -> 30, 50 -> 25,
// 59.94 -> 29.97), else the cap itself.
TFrameRate AutoRate(TFrameRate source, int cap) {
  if (!source.Known()) return TFrameRate{cap, 1};
  if (source.Value() <= cap) return source;
  for (int divisor = 2; divisor <= 4; ++divisor) {
    const double divided = source.Value() / divisor;
    if (divided <= cap + 1e-9 && divided >= 0.8 * cap) {
      if (source.Num % divisor == 0) return TFrameRate{source.Num / divisor, source.Den};
      return TFrameRate{source.Num, source.Den * divisor};
    }
  }
  return CapIn(source, cap);
}

int FrameWidthOf(const std::string& frameSize) { return std::atoi(frameSize.c_str()); }

// The nearest AAC rate at most maxRate (the lower one on a tie).
int AllowedSampleRate(int rate, int maxRate) {
  int best = kAacSampleRates[0];
  for (int allowed : kAacSampleRates)
    if (allowed <= maxRate && std::abs(allowed - rate) < std::abs(best - rate)) best = allowed;
  return best;
}

// MPEG-4 Simple Profile level by frame size: 4a up to 640x480, 5 above.
int Mpeg4Level(const std::string& frameSize) { return FrameWidthOf(frameSize) > 640 ? 5 : 4; }

void AddOption(component::TOutputOptions& options, const std::string& name, const std::string& value) {
  if (!options.ExtraOptions.empty()) options.ExtraOptions += '\n';
  options.ExtraOptions += name + '=' + value;
}

void LimitFrameRate(const TDeviceProfile& device, TFrameRate chosen, TFrameRate sourceRate,
                    component::TOutputOptions& options, std::vector<std::string>& notes) {
  const bool large = device.LargeFrameWidth > 0 && FrameWidthOf(options.FrameSize) >= device.LargeFrameWidth;
  const int cap = large ? device.LargeFrameRate : device.MaxFrameRate;
  if (!chosen.Known()) {
    const TFrameRate rate = AutoRate(sourceRate, cap);
    if (rate.Num != sourceRate.Num || rate.Den != sourceRate.Den) options.FrameRate = FrameRateText(rate);
  } else if (chosen.Value() > cap + 1e-9) {
    const TFrameRate rate = CapIn(chosen, cap);
    notes.push_back("Frame rate " + FpsText(chosen) + " is above the " + device.Device + " limit of " +
                    std::to_string(cap) + " fps at this size; using " + FpsText(rate));
    options.FrameRate = FrameRateText(rate);
  }
}

// Today's players: the source's size as shown, within the largest picture
// (turned with a portrait source), never larger than the source. The task
// builder then fits the source's shape into it in square pixels.
void LimitFrameSize(const TDeviceProfile& device, const component::TSourceFacts& source, component::TOutputOptions& options) {
  if (!device.EitherWayUp || source.Width <= 0 || source.Height <= 0) return;
  const double aspect = source.DisplayAspect > 0 ? source.DisplayAspect : static_cast<double>(source.Width) / source.Height;
  const bool portrait = aspect < 1;
  const int maxWidth = portrait ? device.MaxFrameHeight : device.MaxFrameWidth;
  const int maxHeight = portrait ? device.MaxFrameWidth : device.MaxFrameHeight;
  // Shown size: the stored height at the shown shape.
  const int shownWidth = static_cast<int>(std::lround(source.Height * aspect));
  const int width = std::min(maxWidth, shownWidth) & ~1;
  const int height = std::min(maxHeight, source.Height) & ~1;
  options.FrameSize = std::to_string(width) + "x" + std::to_string(height);
}

// The output's frame rate: the one chosen or capped, else the source's.
double OutputFrameRate(const component::TOutputOptions& options, const component::TSourceFacts& source) {
  const size_t slash = options.FrameRate.find('/');
  if (slash != std::string::npos) {
    const double den = std::atof(options.FrameRate.c_str() + slash + 1);
    if (den > 0) return std::atof(options.FrameRate.c_str()) / den;
  }
  return TFrameRate{source.FrameRateNum, source.FrameRateDen}.Value();
}

// HEVC for the players that take it: Main for 8-bit sources, Main 10 for
// deeper ones (libx265 picks the profile from the picture layout), tagged
// 'hvc1' (its parameter sets in the sample entry, where Apple's players look),
// at most the player's level, Main tier.
void HevcSettings(const TDeviceProfile& device, const component::TSourceFacts& source, component::TOutputOptions& options) {
  const bool deep = source.BitDepth > 8 && device.DeepPixelFormat;
  AddOption(options, "pix_fmt", deep ? device.DeepPixelFormat : device.PixelFormat);
  options.VideoTag = "hvc1";
  char level[16];
  std::snprintf(level, sizeof level, "%d.%d", device.HevcLevel / 30, device.HevcLevel % 30 / 3);
  // libx265 prints its settings and statistics for every file unless told
  // to keep to errors; the engine's own log says what matters.
  // libx265's "fast" preset: its "medium" takes about twice the time for a
  // small gain at these rates.
  options.Encoder.VideoEncoderOptions = {
      {"x265-params", std::string("level-idc=") + level + ":no-high-tier=1:repeat-headers=0:log-level=error"},
      {"preset", "fast"}};
}

void LimitVideo(const TDeviceProfile& device, const component::TSourceFacts& source, component::TOutputOptions& options,
                std::vector<std::string>& notes) {
  const bool h264 = options.VideoCodec == "libx264";
  const bool mpeg4 = options.VideoCodec == "mpeg4";
  const bool hevc = options.VideoCodec == "libx265" && device.HevcLevel > 0;
  if (!h264 && !mpeg4 && !hevc) return;
  const int limit = h264 ? device.H264MaxBitrate : hevc ? device.HevcMaxBitrate : device.Mpeg4MaxBitrate;
  options.VideoMaxRate = static_cast<int>(limit * kMaxRateShare);
  options.VideoBufSize = static_cast<int>(limit * kBufferShare);
  // The average stays under the rate cap, so a chosen rate above the limit
  // ends at the cap: the line names the rate the encoder gets.
  const int applied = std::min(options.VideoBitrate, options.VideoMaxRate);
  if (options.VideoBitrate > limit)
    notes.push_back("Video bitrate " + Kbps(options.VideoBitrate) + " is above the " + device.Device + " limit of " +
                    Kbps(limit) + "; using " + Kbps(applied));
  options.VideoBitrate = applied;

  if (hevc) {
    HevcSettings(device, source, options);
    return;
  }
  AddOption(options, "pix_fmt", device.PixelFormat);
  engine::TEncoderSettings& encoder = options.Encoder;
  if (h264) {
    const bool fast = device.H264FastLevel > 0 && OutputFrameRate(options, source) > 30 + 1e-9;
    encoder.Profile = device.H264Profile;
    encoder.Level = fast ? device.H264FastLevel : device.H264Level;
    if (!device.H264BFrames) encoder.BFrames = 0;
    if (device.H264RefFrames > 0) encoder.ReferenceFrames = device.H264RefFrames;
    // B-frames that other frames refer to (the pyramid) and weighted P
    // prediction are what the first Apple TV's decoder (Main) is known to stumble on.
    if (device.H264BFrames && device.H264Profile == FF_PROFILE_H264_MAIN)
      encoder.VideoEncoderOptions = {{"b-pyramid", "none"}, {"weightp", "none"}};
    if (device.IpodMuxer) options.FileFormat = "ipod";
  } else {
    encoder.Profile = FF_PROFILE_MPEG4_SIMPLE;
    encoder.Level = Mpeg4Level(options.FrameSize);
    encoder.BFrames = 0;
  }
}

void LimitAudio(const TDeviceProfile& device, bool mono, component::TOutputOptions& options,
                std::vector<std::string>& notes) {
  options.AudioChannels = mono ? 1 : device.MaxChannels;
  if (options.AudioSampleRate > 0) {
    const int rate = AllowedSampleRate(options.AudioSampleRate, device.MaxSampleRate);
    if (rate != options.AudioSampleRate) {
      notes.push_back("Sampling rate " + std::to_string(options.AudioSampleRate) + " Hz is outside the " +
                      device.Device + " limits; using " + std::to_string(rate) + " Hz");
      options.AudioSampleRate = rate;
    }
  }
  if (options.AudioBitrate > device.MaxAudioBitrate) {
    notes.push_back("Audio bitrate " + Kbps(options.AudioBitrate) + " is above the " + device.Device + " limit of " +
                    Kbps(device.MaxAudioBitrate) + "; using " + Kbps(device.MaxAudioBitrate));
    options.AudioBitrate = device.MaxAudioBitrate;
  }
}

}  // namespace

std::vector<std::string> ApplyDeviceLimits(const TDeviceProfile& device, const TProfileControls& c,
                                           const component::TSourceFacts& source,
                                           component::TOutputOptions& options) {
  std::vector<std::string> notes;
  if (!options.DisableVideo) {
    LimitFrameRate(device, FrameRateOfText(c.ComboVideoFramerate->Text()),
                   TFrameRate{source.FrameRateNum, source.FrameRateDen}, options, notes);
    LimitFrameSize(device, source, options);
    LimitVideo(device, source, options, notes);
  }
  LimitAudio(device, c.ComboAudioChannels->Text() == "Mono", options, notes);
  return notes;
}

}  // namespace profiles
