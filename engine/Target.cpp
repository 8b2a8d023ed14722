// The "target" presets: container, codecs, size, rate, bit rates and muxing
// parameters of Video CD, Super Video CD, DVD and DV, for PAL, NTSC or film.
#include <cmath>
#include <span>
#include <string_view>

#include "binding/AVFormatHlpr.h"
#include "binding/Messages.h"
#include "engine/FFmpeg.h"
#include "engine/Messages.h"
#include "engine/OptionHandlers.h"

namespace engine {

using binding::FormatMessage;

namespace {

// The values index kRates, so their order must match it.
enum Norm { kPal = 0, kNtsc = 1, kFilm = 2 };

// An all-blank string gives an empty one, which then matches no preset.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n\v\f");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t\r\n\v\f");
  return text.substr(first, last - first + 1);
}

// 25000 is PAL, 29970 and 23976 are NTSC; anything else decides nothing.
int NormOfRate(int64_t millihertz) {
  // Only exact rounded values match: 29.97 fps gives 29970 (NTSC), while 30 fps gives 30000 and
  // decides nothing.
  if (millihertz == 25000) return kPal;
  if (millihertz == 29970 || millihertz == 23976) return kNtsc;
  return -1;
}

// The value is rounded to the nearest integer: 30000/1001 gives 29970.03, so 29970. Both callers
// pass a nonzero den.
int64_t RoundedMillihertz(int64_t num, int64_t den) {
  return static_cast<int64_t>(std::nearbyint(static_cast<double>(num) * 1000.0 / static_cast<double>(den)));
}

struct GenericSetting {
  const char* Name;
  const char* Value;
};

// These name/value pairs go to SetGenericOption in order; VCD gives b, maxrate and minrate the
// same value.
constexpr GenericSetting kVcdOptions[] = {{"b", "1150000"},      {"maxrate", "1150000"}, {"minrate", "1150000"},
                                          {"bufsize", "327680"}, {"ab", "224000"},       {"packetsize", "2324"},
                                          {"muxrate", "1411200"}};
constexpr GenericSetting kSvcdOptions[] = {{"b", "2040000"},       {"maxrate", "2516000"},     {"minrate", "0"},
                                           {"bufsize", "1835008"}, {"flags", "+SCAN_OFFSET"}, {"ab", "224000"},
                                           {"packetsize", "2324"}};
constexpr GenericSetting kDvdOptions[] = {{"b", "6000000"},       {"maxrate", "9000000"}, {"minrate", "0"},
                                          {"bufsize", "1835008"}, {"ab", "448000"},       {"packetsize", "2048"},
                                          {"muxrate", "10080000"}};

// One disc or tape format: what it sets, for NTSC (and film) and for PAL.
struct TargetPreset {
  std::string_view Type;
  const char* VideoCodec;  // none: left as it is
  const char* AudioCodec;
  const char* Format;
  const char* NtscSize;
  const char* PalSize;
  const char* NtscPixelFormat;  // none: left as it is
  const char* PalPixelFormat;
  bool Gop;  // 18 frames (NTSC, film), 15 (PAL)
  std::span<const GenericSetting> Options;
  int SampleRate;
  bool MonoToStereoOnly;  // else always 2 channels
  float MuxPreload;       // 0: left as it is
  const char* DefaultAspect;  // when no aspect is known
};

// Presets are looked up by exact Type. dv and dv50 share the dv muxer and differ only in pixel
// format; they give no codecs, options or default aspect.
constexpr TargetPreset kPresets[] = {
    {"vcd", "mpeg1video", "mp2", "vcd", "352x240", "352x288", nullptr, nullptr, true, kVcdOptions, 44100, false,
     0.44f, "4:3"},
    {"svcd", "mpeg2video", "mp2", "svcd", "480x480", "480x576", nullptr, nullptr, true, kSvcdOptions, 44100, true,
     0, "4:3"},
    {"dvd", "mpeg2video", "ac3", "dvd", "720x480", "720x576", nullptr, nullptr, true, kDvdOptions, 48000, true, 0,
     "16:9"},
    {"dv", nullptr, nullptr, "dv", "720x480", "720x576", "yuv411p", "yuv420p", false, {}, 48000, false, 0, nullptr},
    {"dv50", nullptr, nullptr, "dv", "720x480", "720x576", "yuv422p", "yuv422p", false, {}, 48000, false, 0,
     nullptr},
};

}  // namespace

// A pal-, ntsc- or film- prefix names the norm. Without one the norm is "auto", decided later with
// NTSC as the fallback; "  pal-dvd " becomes dvd under pal.
void TOptionHandlers::SetTarget(const std::string& target) {
  const std::string value = Trimmed(target);
  for (const char* norm : {"pal", "ntsc", "film"}) {
    const std::string prefix = std::string(norm) + "-";
    if (value.starts_with(prefix)) {
      SetTarget(value.substr(prefix.size()), norm, "ntsc");
      return;
    }
  }
  SetTarget(value, "auto", "ntsc");
}

void TOptionHandlers::SetTarget(const std::string& type, const std::string& normName, const std::string& fallbackNorm) {
  // Any other name, such as "auto", leaves norm at -1 and goes to detection.
  int norm = normName == "pal" ? kPal : normName == "ntsc" ? kNtsc : normName == "film" ? kFilm : -1;
  if (norm < 0) {
    // Checked before the input is open, the frame rate is the input's to
    // give: the fallback norm stands in for it.
    if (Options.FrameRate.den == 0 && mode_ == TMode::Apply) throw FFMpegException(msg::kInvalidFrameRateForTarget);
    // A frame rate already set decides first; if it matches no norm, the inputs are searched.
    if (Options.FrameRate.den != 0) norm = NormOfRate(RoundedMillihertz(Options.FrameRate.num, Options.FrameRate.den));
    for (int i = 0; norm < 0 && i < Options.InputFileCount; ++i) {
      const AVFormatContext* input = Options.InputFiles[i].Context.get();
      // The search stops at the first video stream whose rate matches a norm; streams past
      // MaxStreams are not looked at.
      for (unsigned s = 0; norm < 0 && input && s < input->nb_streams && s < static_cast<unsigned>(MaxStreams); ++s) {
        const AVCodecContext* codec = Options.InputFiles[i].StreamCodecs[s].get();
        if (!codec || codec->codec_type != AVMEDIA_TYPE_VIDEO || codec->time_base.num == 0) continue;
        // The rate is the inverse of the time base, hence den over num: 1/25 gives 25000, which is
        // PAL.
        norm = NormOfRate(RoundedMillihertz(codec->time_base.den, codec->time_base.num));
      }
    }
    // Any fallback other than film or ntsc gives PAL.
    if (norm < 0) norm = fallbackNorm == "film" ? kFilm : fallbackNorm == "ntsc" ? kNtsc : kPal;
    // A film norm is reported as NTSC here.
    if (Options.Verbose > 0 && log_) Log(1, FormatMessage(msg::kAssumingNorm, norm == kPal ? "PAL" : "NTSC"));
  }

  const TargetPreset* preset = nullptr;
  for (const TargetPreset& candidate : kPresets)
    if (candidate.Type == type) preset = &candidate;
  // An unknown or empty type throws before any option is changed.
  if (!preset) throw FFMpegException(msg::kUnknownTargetType);

  const bool pal = norm == kPal;
  // These are indexed by Norm: PAL 25, NTSC 30000/1001, film 24000/1001.
  static constexpr const char* kRates[] = {"25", "30000/1001", "24000/1001"};
  // A preset value that no option of today's library takes is said, not dropped silently.
  auto setOption = [this](const char* name, const char* value) {
    // A refused option is only logged, and the following ones are still set.
    if (!SetGenericOption(name, value))
      Log(1, FormatMessage("%s=%s: no general option takes it; offered to the muxer and the encoders", name, value));
  };

  if (preset->VideoCodec) SetVideoCodecName(preset->VideoCodec);
  if (preset->AudioCodec) SetAudioCodecName(preset->AudioCodec);
  Options.ForcedOutputFormat = binding::AVFormatHlpr->av_guess_format(preset->Format, nullptr, nullptr);
  // At this point the codec names are already set when this throws.
  if (!Options.ForcedOutputFormat) throw FFMpegException(FormatMessage(msg::kUnknownOutputFormat, preset->Format));
  SetFrameSize(pal ? preset->PalSize : preset->NtscSize);
  // Only the dv presets carry pixel formats: the NTSC slot serves as the test, and the PAL one is
  // used under PAL.
  if (preset->NtscPixelFormat) SetPixelFormat(pal ? preset->PalPixelFormat : preset->NtscPixelFormat);
  // Film takes the NTSC size, GOP and pixel format, since pal is false; only the rate differs.
  SetFrameRate(kRates[norm]);
  if (preset->Gop) setOption("gop", pal ? "15" : "18");
  for (const GenericSetting& setting : preset->Options) setOption(setting.Name, setting.Value);
  Options.AudioSampleRate = preset->SampleRate;
  // vcd, dv and dv50 always get 2 channels; svcd and dvd turn only mono into stereo and keep other
  // counts.
  if (!preset->MonoToStereoOnly || Options.AudioChannels == 1) Options.AudioChannels = 2;
  if (preset->MuxPreload > 0) Options.MuxPreload = preset->MuxPreload;
  // An aspect already set (nonzero) is kept; the dv presets set none.
  if (preset->DefaultAspect && Options.FrameAspectRatio == 0) SetAspectRatio(preset->DefaultAspect);
}

}  // namespace engine
