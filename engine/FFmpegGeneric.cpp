// The generic option path: names the engine does not know itself go to the
// media libraries' option system (codec, format and scaler option sets).
#include <cstring>

#include "binding/Libraries.h"
#include "binding/Messages.h"
#include "binding/legacy/Aliases.h"
#include "binding/legacy/Log.h"
#include "binding/legacy/Options.h"
#include "engine/FFmpeg.h"
#include "engine/Messages.h"
#include "engine/OptionHandlers.h"

namespace engine {

namespace {

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

// The option-flag mask of each codec option set, by codec kind.
constexpr int kKindMasks[CodecKindCount] = {AV_OPT_FLAG_VIDEO_PARAM, AV_OPT_FLAG_AUDIO_PARAM, 0,
                                            AV_OPT_FLAG_SUBTITLE_PARAM, 0};

}  // namespace

bool TOptionHandlers::SetGenericOption(const std::string& givenName, const std::string& givenValue) {
  if (IsBlank(givenName) || IsBlank(givenValue)) return false;
  namespace legacy = binding::legacy;
  // Plain names, not a structured binding: the lambdas below capture them.
  const auto alias = legacy::FlagOptionAlias(givenName, givenValue);
  const std::string& name = alias.first;
  const std::string& value = alias.second;

  // The library's parser reads the value into the option set of each kind
  // that takes the name (its SI suffixes, expressions and named constants);
  // a number the encoder settings hold goes there, the rest to the generic
  // names copied onto the codecs when they are made.
  const AVOption* set = nullptr;
  bool generic = false;
  auto take = [&](int kind, const char* optionName) {
    AVCodecContext* options = Options.CodecOptionSets[kind].get();
    const AVOption* option = legacy::av_set_string2(options, optionName, value.c_str(), 1);
    if (!option) return;
    set = option;
    const bool number = option->type == AV_OPT_TYPE_INT || option->type == AV_OPT_TYPE_INT64;
    const bool typed = number && SetEncoderSetting(Options.Encoder, static_cast<AVMediaType>(kind), option->name,
                                                   legacy::av_get_int(options, option->name, nullptr));
    // The data and attachment sets take every name and go nowhere.
    if (!typed && (kind == ckVideo || kind == ckAudio || kind == ckSubtitle)) generic = true;
    // The audio encoder has long been given the audio set's "b" whenever
    // the video's "b" was named: its default (128 kb/s) or the "ab" given.
    if (kind == ckVideo && std::strcmp(option->name, "b") == 0 && Options.Encoder.AudioBitRate < 0)
      Options.Encoder.AudioBitRate = legacy::av_get_int(Options.CodecOptionSets[ckAudio].get(), "b", nullptr);
  };
  for (int kind = 0; kind < CodecKindCount; ++kind) {
    // A kind that refuses the value does not undo one that took it.
    if (legacy::av_find_opt(Options.CodecOptionSets[ckVideo].get(), name.c_str(), nullptr, kKindMasks[kind],
                            kKindMasks[kind]))
      take(kind, name.c_str());
  }
  auto takeGeneric = [&](void* options) {
    if (set) return;
    set = legacy::av_set_string2(options, name.c_str(), value.c_str(), 1);
    generic = set != nullptr;
  };
  takeGeneric(Options.FormatOptionSet.get());
  takeGeneric(Options.ScaleOptionSet.get());
  if (!set && name.size() > 1) {
    // "vb", "ab", ...: the option without its kind letter, in that kind's set.
    const int kind = name[0] == 'a' ? ckAudio : name[0] == 'v' ? ckVideo : name[0] == 's' ? ckSubtitle : -1;
    if (kind >= 0) take(kind, name.c_str() + 1);
  }
  if (!set) {
    // Kept for the muxers' and encoders' own options, which exist only once
    // the run opens them; a name nobody takes is ignored there too.
    Options.UnclaimedOptions.emplace_back(name, value);
    return false;
  }

  if (generic) Options.OptionNames.emplace_back(set->name);
  const AVCodecContext* video = Options.CodecOptionSets[ckVideo].get();
  if ((video && video->debug) || (Options.FormatOptionSet && Options.FormatOptionSet->debug)) {
    Options.Verbose = legacy::kLogDebug;
    if (mode_ == TMode::Apply) {
      legacy::av_log_set_level(legacy::kLogDebug);
      binding::LogThreshold = legacy::kLogDebug;
    }
  }
  return true;
}

void TCustomFFmpeg::CopyOptionValues(void* target, void* source, int flags) {
  if (!target || !source) return;
  for (const std::string& name : Options.OptionNames) {
    const AVOption* option = nullptr;
    std::optional<std::string> value = binding::legacy::av_get_string(source, name.c_str(), &option);
    if (!value || !option || (option->flags & flags) != flags) continue;
    if (value->size() > 255) value->resize(255);  // the value buffer holds 256 characters
    binding::legacy::av_set_string2(target, name.c_str(), value->c_str(), 1);
  }
}

void TCustomFFmpeg::SetOwnOptions(void* options, const char* owner, AVDictionary** accepted) {
  if (!options) return;
  for (size_t i = 0; i < Options.UnclaimedOptions.size(); ++i) {
    const auto& [name, value] = Options.UnclaimedOptions[i];
    if (!binding::AVUtilHlpr->av_opt_find(options, name.c_str(), nullptr, 0, 0)) continue;
    run_->UnclaimedTaken[i] = true;
    if (binding::AVUtilHlpr->av_opt_set(options, name.c_str(), value.c_str(), 0) < 0)
      Log(0, binding::FormatMessage(msg::kOptionValueRefusedBy, value.c_str(), name.c_str(), owner));
    else if (accepted)
      binding::AVUtilHlpr->av_dict_set(accepted, name.c_str(), value.c_str(), 0);
  }
}

void TCustomFFmpeg::ReportUntakenOptions() {
  namespace legacy = binding::legacy;
  for (size_t i = 0; i < Options.UnclaimedOptions.size(); ++i) {
    if (run_->UnclaimedTaken[i]) continue;
    const auto& [name, value] = Options.UnclaimedOptions[i];
    // A general option that refused the value when it was given ("ab": "b"
    // of the audio set); a name nobody knows is ignored without a word.
    auto known = [&](const char* option) {
      for (void* set :
           {static_cast<void*>(Options.CodecOptionSets[ckVideo].get()),
            static_cast<void*>(Options.FormatOptionSet.get()), static_cast<void*>(Options.ScaleOptionSet.get())})
        if (legacy::av_find_opt(set, option, nullptr, 0, 0)) return true;
      return false;
    };
    const bool general =
        known(name.c_str()) || (name.size() > 1 && std::strchr("avs", name[0]) && known(name.c_str() + 1));
    if (general) Log(0, binding::FormatMessage(msg::kOptionValueRefused, value.c_str(), name.c_str()));
  }
  run_->UnclaimedTaken.clear();
}

}  // namespace engine
