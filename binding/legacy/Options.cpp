/*
 * Implements the 2008 option calls on today's AVOption lookup. Each call first translates the 2008
 * option name through OptionNameAlias, then finds the option on the given object with av_opt_find
 * and reads or sets it with av_opt_get, av_opt_get_int or av_opt_set. Lookups search the object
 * itself with no search flags. Option flags are judged as they were in 2008, through a small table
 * of changed options.
 */
#include "binding/legacy/Options.h"

#include <cstring>

#include "binding/legacy/Aliases.h"

namespace binding::legacy {

namespace {

// Options that today's library also offers for another codec type than it
// did in 2008: {name, flags that were not set then}.
struct FlagChange {
  const char* name;
  int removedFlags;
};
// Each entry names an option and the flags today's library sets on it that the 2008 one did not;
// FlagsOf2008 clears them.
constexpr FlagChange kFlagChanges[] = {
    {"b", AV_OPT_FLAG_AUDIO_PARAM},  // audio bitrate was "ab"
};

// Example: today's "b" carries AV_OPT_FLAG_AUDIO_PARAM as well as the video flag; with it cleared,
// av_find_opt asked for audio options no longer finds "b".
int FlagsOf2008(const AVOption* option) {
  int flags = option->flags;
  for (const FlagChange& change : kFlagChanges)
    if (std::strcmp(option->name, change.name) == 0) flags &= ~change.removedFlags;
  return flags;
}

}  // namespace

CodecContextPtr avcodec_alloc_context2(AVMediaType type) {
  // No codec is given, so the context holds only the generic defaults; codec_type is set only when
  // allocation succeeds.
  CodecContextPtr context(AVCodecHlpr->avcodec_alloc_context3(nullptr));
  if (context) context->codec_type = type;
  return context;
}

const AVOption* av_find_opt(void* object, const char* name, const char* unit, int mask, int flags) {
  if (!object || !name) return nullptr;
  const std::string current = OptionNameAlias(name);
  const AVOption* option = AVUtilHlpr->av_opt_find(object, current.c_str(), unit, 0, 0);
  // Only the masked flags are compared: mask 0 with flags 0 accepts any option, and an option
  // whose masked flags differ is reported as absent.
  if (!option || (FlagsOf2008(option) & mask) != flags) return nullptr;
  return option;
}

// The option is looked up first so its descriptor can be returned; a refused value returns null
// even though the option exists.
const AVOption* av_set_string2(void* object, const char* name, const char* value, int /*alloc*/) {
  if (!object || !name || !value) return nullptr;
  const std::string current = OptionNameAlias(name);
  const AVOption* option = AVUtilHlpr->av_opt_find(object, current.c_str(), nullptr, 0, 0);
  if (!option) return nullptr;
  if (AVUtilHlpr->av_opt_set(object, current.c_str(), value, 0) < 0) return nullptr;
  return option;
}

std::optional<std::string> av_get_string(void* object, const char* name, const AVOption** optionOut) {
  if (optionOut) *optionOut = nullptr;
  if (!object || !name) return std::nullopt;
  const std::string current = OptionNameAlias(name);
  const AVOption* option = AVUtilHlpr->av_opt_find(object, current.c_str(), nullptr, 0, 0);
  if (!option) return std::nullopt;
  uint8_t* text = nullptr;
  // A failed read or a null text counts as no value; *optionOut is filled only after the read
  // succeeds.
  if (AVUtilHlpr->av_opt_get(object, current.c_str(), 0, &text) < 0 || !text) return std::nullopt;
  // The library's text is handed to LibBlock before the copy below is made from it.
  LibBlock<uint8_t> owned(text);
  if (optionOut) *optionOut = option;
  return std::string(reinterpret_cast<const char*>(text));
}

int64_t av_get_int(void* object, const char* name, const AVOption** optionOut) {
  if (optionOut) *optionOut = nullptr;
  if (!object || !name) return 0;
  const std::string current = OptionNameAlias(name);
  const AVOption* option = AVUtilHlpr->av_opt_find(object, current.c_str(), nullptr, 0, 0);
  int64_t value = 0;
  // A missing option and a failed read both give 0, like a real zero; callers tell them apart only
  // by *optionOut staying null.
  if (!option || AVUtilHlpr->av_opt_get_int(object, current.c_str(), 0, &value) < 0) return 0;
  if (optionOut) *optionOut = option;
  return value;
}

}  // namespace binding::legacy
