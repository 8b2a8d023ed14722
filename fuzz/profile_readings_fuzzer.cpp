// The readings of the output profiles: each input line becomes the one item
// (selected) of a combo box, in the order video codec, size, bitrate, frame
// rate, audio codec, bitrate, channels, sampling rate, aspect, then the
// container code; the three readings and the frame-size reading run on them.
// A conversion error is the readings' documented answer to a text whose
// leading number is not an integer; anything else is a finding.
#include <cstdint>
#include <string>
#include <string_view>

#include "component/OptionRecords.h"
#include "profiles/Controls.h"
#include "profiles/GetAudioVideoCodec.h"
#include "profiles/GetFrameSizeOOP.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  profiles::TMemoryControls controls;
  profiles::IComboBox* combos[] = {&controls.VideoCodec,    &controls.VideoSize,   &controls.VideoBitrate,
                                   &controls.VideoFramerate, &controls.AudioCodec, &controls.AudioBitrate,
                                   &controls.AudioChannels, &controls.SamplingRate, &controls.AspectRatio};
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  auto next = [&rest] {
    const size_t end = rest.find('\n');
    const std::string line(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
  };
  for (auto* combo : combos) combo->Refill({next()}, 0);
  controls.OutputContainer = next();

  using Reading = void (*)(const profiles::TProfileControls&, component::TOutputOptions&);
  for (Reading reading : {profiles::GetAudioVideoCodec, profiles::GetMP4DeviceCodec, profiles::Get3GPCodec}) {
    component::TOutputOptions options;
    component::ResetOutputOptions(options);
    try {
      reading(controls, options);
    } catch (const profiles::EConvertError&) {
    }
  }
  profiles::GetFrameSizeOOP(controls.VideoSize.Text());
  profiles::IsNoVideoContainer(controls.OutputContainer);
  try {
    profiles::StrToInt(profiles::LeadingNumber(controls.AudioBitrate.Text()));
  } catch (const profiles::EConvertError&) {
  }
  return 0;
}
