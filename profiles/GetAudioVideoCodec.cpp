#include "profiles/GetAudioVideoCodec.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "profiles/GetFrameSizeOOP.h"

namespace profiles {

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return text;
}

// The leading number in kilobits, as bits: "1200 Kbps" gives 1200000, "" gives 0.
std::string KilobitText(const std::string& text) { return LeadingNumber(text) + "000"; }

// How a reading takes the audio bitrate's leading number.
enum class TAudioBitrateUnit {
  Kilobits,       // always kilobits ("128 Kbps" gives 128000)
  Bits,           // always as it is ("7400 bps" gives 7400)
  AsTheTextSays,  // kilobits when the text says "Kbps"
};

// The three integers every reading ends with, in this order: the video
// bitrate, the audio bitrate, the sampling rate (each raises EConvertError
// before the next is written).
void ReadNumbers(const TProfileControls& c, TAudioBitrateUnit unit, component::TOutputOptions& options) {
  const std::string audioText = c.ComboAudioBitrate->Text();
  const bool kilobits = unit == TAudioBitrateUnit::Kilobits ||
                        (unit == TAudioBitrateUnit::AsTheTextSays && audioText.find("Kbps") != std::string::npos);
  options.VideoBitrate = StrToInt(KilobitText(c.ComboVideoBitrate->Text()));
  options.AudioBitrate = StrToInt(kilobits ? KilobitText(audioText) : LeadingNumber(audioText));
  options.AudioSampleRate = StrToInt(LeadingNumber(c.ComboSamplingRate->Text()));
}

// The device readings: the audio encoder is the row's, the frame size always read.
void ReadCodecsAndSize(const TProfileControls& c, const char* audioCodec, component::TOutputOptions& options) {
  options.VideoCodec = VideoCodecName(c.ComboVideoCodec->Text());
  options.AudioCodec = audioCodec;
  options.FrameSize = GetFrameSizeOOP(c.ComboVideoSize->Text());
}

}  // namespace

std::string LeadingNumber(const std::string& text) {
  const size_t space = text.find(' ');
  return space == std::string::npos ? std::string() : text.substr(0, space);
}

int StrToInt(const std::string& text) {
  const std::string message = "'" + text + "' is not a valid integer value";
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == text.size()) throw EConvertError(message);
  for (size_t j = i; j < text.size(); ++j)
    if (!std::isdigit(static_cast<unsigned char>(text[j]))) throw EConvertError(message);
  errno = 0;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX) throw EConvertError(message);
  return static_cast<int>(value);
}

std::string VideoCodecName(const std::string& text) {
  const std::string name = Lower(text);
  if (name == "h264") return "libx264";
  if (name == "xvid") return "libxvid";
  return name;
}

std::string AudioCodecName(const std::string& text) {
  const std::string name = Lower(text);
  if (name == "aac" || name == "mpeg4aac") return "libfaac";
  if (name == "mp3") return "libmp3lame";
  if (name == "amr_nb") return "libamr_nb";
  return name;
}

bool IsNoVideoContainer(const std::string& container) {
  // "ogg" too: the Ogg Vorbis row is an audio format, and without it the
  // muxer's default video encoder (Theora) would add a video stream.
  static const char* const kNoVideo[] = {"aac", "m4a", "mp3", "wav", "mp2", "wma", "au", "ra", "asf", "amr", "ogg"};
  const std::string name = Lower(container);
  for (const char* code : kNoVideo)
    if (name == code) return true;
  return false;
}

void GetAudioVideoCodec(const TProfileControls& c, component::TOutputOptions& options) {
  const std::string size = c.ComboVideoSize->Text();
  options.VideoCodec = VideoCodecName(c.ComboVideoCodec->Text());
  options.AudioCodec = AudioCodecName(c.ComboAudioCodec->Text());
  if (size != "Original Video Size") options.FrameSize = GetFrameSizeOOP(size);
  options.AudioChannels = c.ComboAudioChannels->Text() == "Stereo" ? 2 : 1;
  // AMR-NB is mono only: the 3GP containers and the AMR row always get 1.
  if (c.OutputContainer == "3GP" || c.OutputContainer == "3G2" || c.OutputContainer == "AMR")
    options.AudioChannels = 1;
  if (IsNoVideoContainer(c.OutputContainer)) options.DisableVideo = true;
  ReadNumbers(c, TAudioBitrateUnit::AsTheTextSays, options);
}

void GetMP4DeviceCodec(const TProfileControls& c, component::TOutputOptions& options) {
  ReadCodecsAndSize(c, "libfaac", options);
  ReadNumbers(c, TAudioBitrateUnit::Kilobits, options);
}

void Get3GPCodec(const TProfileControls& c, component::TOutputOptions& options) {
  ReadCodecsAndSize(c, "libamr_nb", options);
  ReadNumbers(c, TAudioBitrateUnit::Bits, options);
  options.AudioChannels = 1;
}

}  // namespace profiles
