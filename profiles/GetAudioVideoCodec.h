// The readings: turn the texts the video and audio combo boxes show into
// encoder names and numbers of the output record.
#pragma once

#include <stdexcept>
#include <string>

#include "component/OptionRecords.h"
#include "profiles/Controls.h"

namespace profiles {

// A combo text whose leading number is not a decimal integer.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text before the first space (empty when there is none).
std::string LeadingNumber(const std::string& text);
// A decimal 32-bit integer; raises EConvertError otherwise (the empty text too).
int StrToInt(const std::string& text);
// The encoder name of a video codec item ("H264" -> "libx264", "XVid" -> "libxvid",
// others in lower case).
std::string VideoCodecName(const std::string& text);
// The encoder name of an audio codec item ("aac", "mpeg4aac" -> "libfaac",
// "mp3" -> "libmp3lame", "amr_nb" -> "libamr_nb", others in lower case).
std::string AudioCodecName(const std::string& text);
// Containers whose output holds no video stream ("aac", "m4a", "mp3", ...,
// "ogg"; any case).
bool IsNoVideoContainer(const std::string& container);

// Each reading writes only its own fields of Options; a leading number that
// is not an integer raises EConvertError after the names, the frame size,
// the channels and the no-video flag were written.
void GetAudioVideoCodec(const TProfileControls& c, component::TOutputOptions& options);
void GetMP4DeviceCodec(const TProfileControls& c, component::TOutputOptions& options);
void Get3GPCodec(const TProfileControls& c, component::TOutputOptions& options);

}  // namespace profiles
