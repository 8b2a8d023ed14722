/*
 * Copies the tags a player shows from a source into an output's dictionary, and picks a cover
 * picture for the outputs that take one. Each tag is looked up under several spellings, first in
 * the file's tags and then in the audio stream's. Values are capped in length on a character
 * boundary, and track or disc numbers get a separate total appended. Tags already present are left
 * alone.
 */
#include "engine/SourceTags.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "binding/AVUtilHlpr.h"

namespace engine {

namespace {

// An empty value counts as absent, so a blank tag falls through to the next spelling or to the
// stream.
const char* Find(const AVDictionary* tags, const char* key) {
  const AVDictionaryEntry* entry = binding::AVUtilHlpr->av_dict_get(tags, key, nullptr, 0);
  return entry && entry->value[0] ? entry->value : nullptr;
}

// The value of the first of Keys in the file's tags, else in the stream's.
const char* FindAny(const AVDictionary* file, const AVDictionary* stream, std::initializer_list<const char*> keys) {
  // The file wins over the stream: every spelling is tried in the file's tags before the stream's
  // are searched.
  for (const AVDictionary* tags : {file, stream})
    for (const char* key : keys)
      if (const char* value = Find(tags, key)) return value;
  return nullptr;
}

// At most 1023 bytes, never cut inside a UTF-8 character.
std::string Bounded(const char* value) {
  std::string text(value);
  constexpr size_t kLimit = 1023;
  if (text.size() <= kLimit) return text;
  size_t end = kLimit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

struct TagName {
  const char* key;                            // the name muxers know
  std::initializer_list<const char*> spellings;  // as sources write it
  std::initializer_list<const char*> totals;     // a separate count of all (tracks, discs)
};

const TagName kShownTags[] = {
    {"title", {"title"}, {}},
    {"artist", {"artist", "author"}, {}},
    {"album", {"album"}, {}},
    {"album_artist", {"album_artist", "albumartist", "album artist"}, {}},
    {"track", {"track", "tracknumber"}, {"tracktotal", "totaltracks"}},
    {"disc", {"disc", "discnumber"}, {"disctotal", "totaldiscs"}},
    {"date", {"date", "year"}, {}},
    {"genre", {"genre"}, {}},
    {"composer", {"composer"}, {}},
    {"comment", {"comment", "description"}, {}},
};

}  // namespace

bool IsCoverPicture(const AVStream* stream) {
  return stream && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
}

void CopySourceTags(const AVFormatContext& source, const AVStream* audio, AVDictionary** tags) {
  const AVDictionary* streamTags = audio ? audio->metadata : nullptr;
  for (const TagName& name : kShownTags) {
    if (Find(*tags, name.key)) continue;
    const char* value = FindAny(source.metadata, streamTags, name.spellings);
    if (!value) continue;
    std::string text = Bounded(value);
    // The total is appended only when the number has no '/' yet; track "3" with tracktotal "12"
    // becomes "3/12".
    if (name.totals.size() > 0 && text.find('/') == std::string::npos)
      if (const char* total = FindAny(source.metadata, streamTags, name.totals)) text += "/" + Bounded(total);
    binding::AVUtilHlpr->av_dict_set(tags, name.key, text.c_str(), 0);
  }
}

const AVStream* CoverPictureFor(const AVFormatContext& source, const AVOutputFormat& format) {
  static constexpr const char* kHolders[] = {"mp4", "ipod", "mov", "mp3"};
  bool holds = false;
  // This is an exact, case-sensitive match against the listed muxer names.
  for (const char* holder : kHolders) holds |= std::strcmp(format.name, holder) == 0;
  if (!holds) return nullptr;
  for (unsigned i = 0; i < source.nb_streams; ++i) {
    const AVStream* stream = source.streams[i];
    const AVCodecID codec = stream->codecpar->codec_id;
    // An empty attached picture, or one in any codec but JPEG or PNG, is passed over.
    if (IsCoverPicture(stream) && stream->attached_pic.size > 0 &&
        (codec == AV_CODEC_ID_MJPEG || codec == AV_CODEC_ID_PNG))
      return stream;
  }
  return nullptr;
}

}  // namespace engine
