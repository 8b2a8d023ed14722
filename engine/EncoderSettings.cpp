/*
 * Carries parsed option numbers into TEncoderSettings and later onto a codec context.
 * SetEncoderSetting finds an option's field by name in per-kind tables of member pointers, trying
 * the 64-bit fields before the int ones. ApplyVideoSettings and ApplyAudioSettings copy only the
 * fields that have left their not-set value, so settings must be stored before the apply call to
 * reach the codec.
 */
#include "engine/EncoderSettings.h"

#include <cstring>

namespace engine {

namespace {

// The option names the settings hold, by kind, and their fields.
struct TWideField {
  const char* Name;
  int64_t TEncoderSettings::*Field;
};
struct TNarrowField {
  const char* Name;
  int TEncoderSettings::*Field;
};

// A name may map to a different field for each kind: "b" is VideoBitRate here but AudioBitRate
// below, where "ab" reaches the same field.
constexpr TWideField kVideoWide[] = {{"b", &TEncoderSettings::VideoBitRate},
                                     {"maxrate", &TEncoderSettings::VideoMaxRate},
                                     {"minrate", &TEncoderSettings::VideoMinRate}};
constexpr TNarrowField kVideoNarrow[] = {
    {"bufsize", &TEncoderSettings::VideoBufferSize}, {"bt", &TEncoderSettings::VideoBitRateTolerance},
    {"g", &TEncoderSettings::GopSize},               {"profile", &TEncoderSettings::Profile},
    {"level", &TEncoderSettings::Level},             {"bf", &TEncoderSettings::BFrames},
    {"refs", &TEncoderSettings::ReferenceFrames}};
constexpr TWideField kAudioWide[] = {{"b", &TEncoderSettings::AudioBitRate},
                                     {"ab", &TEncoderSettings::AudioBitRate},
                                     {"maxrate", &TEncoderSettings::AudioMaxRate},
                                     {"minrate", &TEncoderSettings::AudioMinRate}};
constexpr TNarrowField kAudioNarrow[] = {{"bufsize", &TEncoderSettings::AudioBufferSize},
                                         {"profile", &TEncoderSettings::AudioProfile},
                                         {"level", &TEncoderSettings::AudioLevel}};

// Searches linearly with strcmp, so Name must not be null; the first entry of that name wins, and
// Value is converted to the field's type through the member pointer.
template <typename Field, size_t N, typename Value>
bool Store(TEncoderSettings& settings, const Field (&fields)[N], const char* name, Value value) {
  for (const Field& field : fields)
    if (std::strcmp(field.Name, name) == 0) {
      settings.*field.Field = value;
      return true;
    }
  return false;
}

}  // namespace

void ApplyVideoSettings(const TEncoderSettings& settings, AVCodecContext* codec) {
  // A bit rate of 0 is a valid request, so only the -1 default is skipped; the caps, buffer and
  // tolerance treat 0 as not set.
  if (settings.VideoBitRate >= 0) codec->bit_rate = settings.VideoBitRate;
  if (settings.VideoMaxRate > 0) codec->rc_max_rate = settings.VideoMaxRate;
  if (settings.VideoMinRate > 0) codec->rc_min_rate = settings.VideoMinRate;
  if (settings.VideoBufferSize > 0) codec->rc_buffer_size = settings.VideoBufferSize;
  if (settings.VideoBitRateTolerance > 0) codec->bit_rate_tolerance = settings.VideoBitRateTolerance;
  // GopSize 0 means every frame is a keyframe, so only -1 leaves the encoder's value.
  if (settings.GopSize >= 0) codec->gop_size = settings.GopSize;
  if (settings.Profile != FF_PROFILE_UNKNOWN) codec->profile = settings.Profile;
  if (settings.Level != FF_LEVEL_UNKNOWN) codec->level = settings.Level;
  // 0 forbids B-frames, so it is applied; -1 leaves the encoder's choice.
  if (settings.BFrames >= 0) codec->max_b_frames = settings.BFrames;
  if (settings.ReferenceFrames > 0) codec->refs = settings.ReferenceFrames;
}

void ApplyAudioSettings(const TEncoderSettings& settings, AVCodecContext* codec) {
  // AudioBitRateTolerance is in no name table, so SetEncoderSetting never sets it.
  if (settings.AudioBitRate >= 0) codec->bit_rate = settings.AudioBitRate;
  if (settings.AudioBitRateTolerance > 0) codec->bit_rate_tolerance = settings.AudioBitRateTolerance;
  if (settings.AudioMaxRate > 0) codec->rc_max_rate = settings.AudioMaxRate;
  if (settings.AudioMinRate > 0) codec->rc_min_rate = settings.AudioMinRate;
  if (settings.AudioBufferSize > 0) codec->rc_buffer_size = settings.AudioBufferSize;
  if (settings.AudioProfile != FF_PROFILE_UNKNOWN) codec->profile = settings.AudioProfile;
  if (settings.AudioLevel != FF_LEVEL_UNKNOWN) codec->level = settings.AudioLevel;
}

// Example: video ("g", 12) misses kVideoWide, matches kVideoNarrow and sets GopSize to 12. An
// unknown name, or a kind other than video or audio, returns false and changes nothing.
bool SetEncoderSetting(TEncoderSettings& settings, AVMediaType kind, const char* name, int64_t value) {
  if (kind == AVMEDIA_TYPE_VIDEO)
    return Store(settings, kVideoWide, name, value) || Store(settings, kVideoNarrow, name, static_cast<int>(value));
  if (kind == AVMEDIA_TYPE_AUDIO)
    return Store(settings, kAudioWide, name, value) || Store(settings, kAudioNarrow, name, static_cast<int>(value));
  return false;
}

}  // namespace engine
