// The generic option path: names the engine does not know itself go to the
// media libraries' option system (codec, format and scaler option sets).
#include "binding/Libraries.h"
#include "binding/legacy/Log.h"
#include "binding/legacy/Options.h"
#include "engine/FFmpeg.h"

namespace engine {

namespace {

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

// The option-flag mask of each codec option set, by codec kind.
constexpr int kKindMasks[CodecKindCount] = {AV_OPT_FLAG_VIDEO_PARAM, AV_OPT_FLAG_AUDIO_PARAM, 0,
                                            AV_OPT_FLAG_SUBTITLE_PARAM, 0};

}  // namespace

bool TCustomFFmpeg::SetGenericOption(const std::string& name, const std::string& value) {
  if (IsBlank(name) || IsBlank(value)) return false;
  namespace legacy = binding::legacy;

  const AVOption* set = nullptr;
  for (int kind = 0; kind < CodecKindCount; ++kind) {
    if (legacy::av_find_opt(CodecOptionSets[ckVideo].get(), name.c_str(), nullptr, kKindMasks[kind],
                            kKindMasks[kind])) {
      // A kind that refuses the value does not undo one that took it.
      if (const AVOption* option = legacy::av_set_string2(CodecOptionSets[kind].get(), name.c_str(), value.c_str(), 1))
        set = option;
    }
  }
  if (!set) set = legacy::av_set_string2(FormatOptionSet.get(), name.c_str(), value.c_str(), 1);
  if (!set) set = legacy::av_set_string2(ScaleOptionSet.get(), name.c_str(), value.c_str(), 1);
  if (!set && name.size() > 1) {
    // "vb", "ab", ...: the option without its kind letter, in that kind's set.
    const int kind = name[0] == 'a' ? ckAudio : name[0] == 'v' ? ckVideo : name[0] == 's' ? ckSubtitle : -1;
    if (kind >= 0) set = legacy::av_set_string2(CodecOptionSets[kind].get(), name.c_str() + 1, value.c_str(), 1);
  }
  if (!set) {
    // Kept for the muxers' and encoders' own options, which exist only once
    // the run opens them; a name nobody takes is ignored there too.
    UnclaimedOptions.emplace_back(name, value);
    return false;
  }

  OptionNames.emplace_back(set->name);
  const AVCodecContext* video = CodecOptionSets[ckVideo].get();
  if ((video && video->debug) || (FormatOptionSet && FormatOptionSet->debug)) {
    legacy::av_log_set_level(legacy::kLogDebug);
    binding::LogThreshold = legacy::kLogDebug;
    Verbose = legacy::kLogDebug;
  }
  return true;
}

bool TCustomFFmpeg::SetGenericOptionInt(const std::string& name, int value) {
  return SetGenericOption(name, std::to_string(value));
}

void TCustomFFmpeg::CopyOptionValues(void* target, void* source, int flags) {
  if (!target || !source) return;
  for (const std::string& name : OptionNames) {
    const AVOption* option = nullptr;
    std::optional<std::string> value = binding::legacy::av_get_string(source, name.c_str(), &option);
    if (!value || !option || (option->flags & flags) != flags) continue;
    if (value->size() > 255) value->resize(255);  // the value buffer holds 256 characters
    binding::legacy::av_set_string2(target, name.c_str(), value->c_str(), 1);
  }
}

}  // namespace engine
