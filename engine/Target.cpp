// The "target" presets: container, codecs, size, rate, bit rates and muxing
// parameters of Video CD, Super Video CD, DVD and DV, for PAL, NTSC or film.
#include <cmath>

#include "binding/Messages.h"
#include "binding/legacy/Formats.h"
#include "engine/FFmpeg.h"
#include "engine/Messages.h"

namespace engine {

using binding::FormatMessage;

namespace {

enum Norm { kPal = 0, kNtsc = 1, kFilm = 2 };

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n\v\f");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t\r\n\v\f");
  return text.substr(first, last - first + 1);
}

// 25000 is PAL, 29970 and 23976 are NTSC; anything else decides nothing.
int NormOfRate(int64_t millihertz) {
  if (millihertz == 25000) return kPal;
  if (millihertz == 29970 || millihertz == 23976) return kNtsc;
  return -1;
}

int64_t RoundedMillihertz(int64_t num, int64_t den) {
  return static_cast<int64_t>(std::nearbyint(static_cast<double>(num) * 1000.0 / static_cast<double>(den)));
}

}  // namespace

void TCustomFFmpeg::SetTarget(const std::string& target) {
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

void TCustomFFmpeg::SetTarget(const std::string& type, const std::string& normName, const std::string& fallbackNorm) {
  int norm = normName == "pal" ? kPal : normName == "ntsc" ? kNtsc : normName == "film" ? kFilm : -1;
  if (norm < 0) {
    if (FrameRate.den == 0) throw FFMpegException(msg::kInvalidFrameRateForTarget);
    norm = NormOfRate(RoundedMillihertz(FrameRate.num, FrameRate.den));
    for (int i = 0; norm < 0 && i < InputFileCount; ++i) {
      const AVFormatContext* input = InputFiles[i].Context.get();
      for (unsigned s = 0; norm < 0 && input && s < input->nb_streams && s < static_cast<unsigned>(MaxStreams); ++s) {
        const AVCodecContext* codec = InputFiles[i].StreamCodecs[s].get();
        if (!codec || codec->codec_type != AVMEDIA_TYPE_VIDEO || codec->time_base.num == 0) continue;
        norm = NormOfRate(RoundedMillihertz(codec->time_base.den, codec->time_base.num));
      }
    }
    if (norm < 0) norm = fallbackNorm == "film" ? kFilm : fallbackNorm == "ntsc" ? kNtsc : kPal;
    if (Verbose > 0 && LogHandler) Log(1, FormatMessage(msg::kAssumingNorm, norm == kPal ? "PAL" : "NTSC"));
  }

  const bool vcd = type == "vcd", svcd = type == "svcd", dvd = type == "dvd", dv = type == "dv" || type == "dv50";
  if (!vcd && !svcd && !dvd && !dv) throw FFMpegException(msg::kUnknownTargetType);

  const bool pal = norm == kPal;
  const char* const rates[] = {"25", "30000/1001", "24000/1001"};
  auto setOutputFormat = [this](const char* name) {
    ForcedOutputFormat = binding::legacy::guess_format(name, nullptr, nullptr);
    if (!ForcedOutputFormat) throw FFMpegException(FormatMessage(msg::kUnknownOutputFormat, name));
  };
  const char* gop = pal ? "15" : "18";
  // A preset value that no option of today's library takes is said, not dropped silently.
  auto setOption = [this](const char* name, const char* value) {
    if (!SetGenericOption(name, value))
      Log(1, FormatMessage("%s=%s: no general option takes it; offered to the muxer and the encoders", name, value));
  };

  if (vcd) {
    SetVideoCodecName("mpeg1video");
    SetAudioCodecName("mp2");
    setOutputFormat("vcd");
    SetFrameSize(pal ? "352x288" : "352x240");
    SetFrameRate(rates[norm]);
    setOption("gop", gop);
    setOption("b", "1150000");
    setOption("maxrate", "1150000");
    setOption("minrate", "1150000");
    setOption("bufsize", "327680");
    setOption("ab", "224000");
    AudioSampleRate = 44100;
    AudioChannels = 2;
    setOption("packetsize", "2324");
    setOption("muxrate", "1411200");
    MuxPreload = 0.44f;
    if (FrameAspectRatio == 0) SetAspectRatio("4:3");
  } else if (svcd) {
    SetVideoCodecName("mpeg2video");
    SetAudioCodecName("mp2");
    setOutputFormat("svcd");
    SetFrameSize(pal ? "480x576" : "480x480");
    SetFrameRate(rates[norm]);
    setOption("gop", gop);
    setOption("b", "2040000");
    setOption("maxrate", "2516000");
    setOption("minrate", "0");
    setOption("bufsize", "1835008");
    setOption("flags", "+SCAN_OFFSET");
    setOption("ab", "224000");
    AudioSampleRate = 44100;
    if (AudioChannels == 1) AudioChannels = 2;
    setOption("packetsize", "2324");
    if (FrameAspectRatio == 0) SetAspectRatio("4:3");
  } else if (dvd) {
    SetVideoCodecName("mpeg2video");
    SetAudioCodecName("ac3");
    setOutputFormat("dvd");
    SetFrameSize(pal ? "720x576" : "720x480");
    SetFrameRate(rates[norm]);
    setOption("gop", gop);
    setOption("b", "6000000");
    setOption("maxrate", "9000000");
    setOption("minrate", "0");
    setOption("bufsize", "1835008");
    setOption("ab", "448000");
    AudioSampleRate = 48000;
    if (AudioChannels == 1) AudioChannels = 2;
    setOption("packetsize", "2048");
    setOption("muxrate", "10080000");
    if (FrameAspectRatio == 0) SetAspectRatio("16:9");
  } else {
    setOutputFormat("dv");
    SetFrameSize(pal ? "720x576" : "720x480");
    SetPixelFormat(type == "dv50" ? "yuv422p" : pal ? "yuv420p" : "yuv411p");
    SetFrameRate(rates[norm]);
    AudioSampleRate = 48000;
    AudioChannels = 2;
  }
}

}  // namespace engine
