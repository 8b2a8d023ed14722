#include "engine/IndexAtFront.h"

#include <cstring>
#include <string>

#include "binding/AVUtilHlpr.h"

namespace engine {

namespace {

// The MP4 family's muxers that the program's formats use: MP4 (and M4A),
// the iPod and PSP flavours, QuickTime, 3GPP and 3GPP2.
constexpr const char* kMp4Family[] = {"mp4", "ipod", "psp", "mov", "3gp", "3g2"};

}  // namespace

bool TakesIndexAtFront(const AVFormatContext& output, const AVDictionary* muxerOptions) {
  bool family = false;
  for (const char* name : kMp4Family) family = family || std::strcmp(output.oformat->name, name) == 0;
  if (!family || !output.pb || !(output.pb->seekable & AVIO_SEEKABLE_NORMAL)) return false;
  if (!output.url || std::strncmp(output.url, "pipe:", 5) == 0) return false;
  const AVDictionaryEntry* flags = binding::AVUtilHlpr->av_dict_get(muxerOptions, "movflags", nullptr, 0);
  return !(flags && std::strstr(flags->value, "frag"));
}

void AskIndexAtFront(AVDictionary** muxerOptions) {
  const AVDictionaryEntry* flags = binding::AVUtilHlpr->av_dict_get(*muxerOptions, "movflags", nullptr, 0);
  std::string value = flags ? flags->value : "";
  if (value.find("faststart") != std::string::npos) return;
  value += "+faststart";
  binding::AVUtilHlpr->av_dict_set(muxerOptions, "movflags", value.c_str(), 0);
}

}  // namespace engine
