/*
 * Reads back the tracks and chapters of a written file and holds them against what the run
 * recorded. ReadFileTracks opens the file through the media library and copies each stream's kind,
 * codec, channels, language and default flag. For MP4-family files it also adds each track's
 * alternate group, which it reads by walking the raw 'moov' box: ReadMovieBox, then ForEachBox
 * over 'trak' and 'tkhd'. FirstBrokenTrackRule then compares stream by stream, then the chapter
 * titles, and last, for a device that takes a surround codec, calls SurroundRule. Each rule
 * returns the first failure as text and adds the checks it held to the caller's count.
 */
#include "engine/verify/TrackChecks.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

#include "binding/AVCodecHlpr.h"
#include "binding/AVFormatHlpr.h"
#include "binding/AVUtilHlpr.h"
#include "binding/Ownership.h"
#include "engine/FFmpeg.h"
#include "engine/verify/BigEndian.h"

namespace engine {

namespace {

// An index larger than this is not read for its tracks (real ones are a few MB).
constexpr uint64_t kMaxIndexBytes = 256ull << 20;

// Calls Visit(type, body, size) for each box in [data, data + size); stops
// at a box that does not fit.
template <class Visit>
void ForEachBox(const unsigned char* data, uint64_t size, Visit visit) {
  // Example: with size 40, a 24-byte box at 0 gives a 16-byte body and the next box is read at 24.
  uint64_t at = 0;
  while (at + 8 <= size) {
    uint64_t boxSize = BigEndian(data + at, 4), header = 8;
    // A size of 1 means a 64-bit size follows the type, so the header is 16 bytes.
    if (boxSize == 1) {
      if (at + 16 > size) return;
      boxSize = BigEndian(data + at + 8, 8);
      header = 16;
    } else if (boxSize == 0) {
      // A size of 0 means the box runs to the end of the data.
      boxSize = size - at;
    }
    // Since at + 8 <= size, size - at cannot underflow; a box smaller than its own header or
    // running past the data ends the walk.
    if (boxSize < header || boxSize > size - at) return;
    visit(std::string(reinterpret_cast<const char*>(data + at + 4), 4), data + at + header, boxSize - header);
    at += boxSize;
  }
}

// The body of the file's top-level 'moov' box; empty when none is found.
std::vector<unsigned char> ReadMovieBox(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  // The file size comes from seeking to the end, so each top-level box header is sought explicitly
  // below.
  file.seekg(0, std::ios::end);
  const uint64_t fileSize = static_cast<uint64_t>(file.tellg());
  uint64_t at = 0;
  while (at + 8 <= fileSize) {
    unsigned char header[16];
    // Every iteration seeks to the box start, because skipped boxes are never read and the stream
    // position would otherwise be wrong.
    file.seekg(static_cast<std::streamoff>(at));
    if (!file.read(reinterpret_cast<char*>(header), 8)) break;
    uint64_t size = BigEndian(header, 4), headerSize = 8;
    if (size == 1) {
      if (!file.read(reinterpret_cast<char*>(header + 8), 8)) break;
      size = BigEndian(header + 8, 8);
      headerSize = 16;
    } else if (size == 0) {
      size = fileSize - at;
    }
    if (size < headerSize || size > fileSize - at) break;
    if (std::string(reinterpret_cast<const char*>(header + 4), 4) == "moov") {
      // A 'moov' over kMaxIndexBytes gives an empty result rather than a huge allocation.
      if (size > kMaxIndexBytes) break;
      std::vector<unsigned char> body(size - headerSize);
      if (!file.read(reinterpret_cast<char*>(body.data()), static_cast<std::streamsize>(body.size()))) break;
      return body;
    }
    at += size;
  }
  return {};
}

// The alternate group of each track of the movie, in track order.
std::vector<int> AlternateGroups(const std::string& path) {
  std::vector<int> groups;
  const std::vector<unsigned char> movie = ReadMovieBox(path);
  // One entry is pushed per 'trak', so the vector's index is the track order; a track with no
  // usable 'tkhd' gets -1.
  ForEachBox(movie.data(), movie.size(), [&](const std::string& type, const unsigned char* body, uint64_t size) {
    if (type != "trak") return;
    int group = -1;
    ForEachBox(body, size, [&](const std::string& inner, const unsigned char* header, uint64_t length) {
      if (inner != "tkhd" || length < 1) return;
      // Version 1 has 64-bit times: the group follows 8 more bytes.
      const uint64_t at = header[0] == 1 ? 4 + 32 + 8 + 2 : 4 + 20 + 8 + 2;
      // Version 0 puts the group at byte 34 and version 1 at byte 46; a shorter 'tkhd' leaves the
      // group at -1.
      if (length >= at + 2) group = static_cast<int>(BigEndian(header + at, 2));
    });
    groups.push_back(group);
  });
  return groups;
}

bool Unset(const std::string& language) { return language.empty() || language == "und"; }

std::string KindText(AVMediaType kind) {
  // Every kind other than audio and subtitle is called "video".
  return kind == AVMEDIA_TYPE_AUDIO ? "sound" : kind == AVMEDIA_TYPE_SUBTITLE ? "subtitle" : "video";
}

std::optional<std::string> SurroundRule(const TWrittenFile& written, const TFileTracks& tracks,
                                        const TDeviceProfile& device, int& checks) {
  std::vector<size_t> sound;
  for (size_t i = 0; i < tracks.Tracks.size(); ++i)
    if (tracks.Tracks[i].Kind == AVMEDIA_TYPE_AUDIO) sound.push_back(i);
  if (sound.empty()) return std::nullopt;
  const size_t first = sound.front();
  // The first sound track's source channel count comes from the written stream at the same index;
  // with no such stream it is 0 and is treated as 2 or fewer.
  const int sourceChannels = first < written.Streams.size() ? written.Streams[first].SourceChannels : 0;
  ++checks;
  if (sourceChannels <= 2) {
    // A source of 2 channels or fewer must give exactly one sound track.
    if (sound.size() > 1) return std::to_string(sound.size()) + " sound tracks from a source of 2 channels or fewer";
    return std::nullopt;
  }
  if (sound.size() < 2)
    return std::string("no ") + device.SurroundCodec + " surround track for a source of " +
           std::to_string(sourceChannels) + " channels";
  const TTrackFacts& stereo = tracks.Tracks[first];
  const TTrackFacts& surround = tracks.Tracks[sound[1]];
  // Example: an 8-channel source expects a 6-channel surround track; a 5-channel source expects 5.
  const int channels = std::min(sourceChannels, 6);
  // Three more rules follow: codec and channels, which track is default, and the shared group.
  checks += 3;
  if (surround.Codec != device.SurroundCodec || surround.Channels != channels)
    return "surround track " + surround.Codec + " of " + std::to_string(surround.Channels) + " channels: the " +
           device.Device + " row makes " + device.SurroundCodec + " of " + std::to_string(channels);
  if (!stereo.Default || surround.Default)
    return std::string("the ") + (stereo.Default ? "surround" : "stereo") + " track is " +
           (stereo.Default ? "played first" : "not played first") + ": the stereo one must be";
  // The groups must match and be positive; -1 (unknown) or 0 on both tracks still fails.
  if (stereo.AlternateGroup != surround.AlternateGroup || stereo.AlternateGroup <= 0)
    return "the stereo and surround tracks are not alternatives (groups " + std::to_string(stereo.AlternateGroup) +
           " and " + std::to_string(surround.AlternateGroup) + ")";
  return std::nullopt;
}

}  // namespace

bool ReadFileTracks(const std::string& path, TFileTracks& tracks, std::string& error) {
  // Reset first, so a failed open leaves no stale tracks behind.
  tracks = TFileTracks{};
  AVFormatContext* raw = binding::AVFormatHlpr->avformat_alloc_context();
  const int opened = binding::AVFormatHlpr->avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
  if (opened < 0) {
    error = TCustomFFmpeg::FormatOpenError(path, opened);
    return false;
  }
  // From here the context is held by binding::InputContextPtr.
  const binding::InputContextPtr context(raw);
  // The MOV/MP4 demuxer's name is a comma-separated list beginning with "mov,".
  const bool mp4 = std::string(context->iformat->name).rfind("mov,", 0) == 0;
  tracks.InOrderWithLanguages = mp4 || std::string(context->iformat->name).rfind("matroska", 0) == 0;
  // Alternate groups are read only for MP4-family files; for other containers every track keeps
  // -1.
  const std::vector<int> groups = mp4 ? AlternateGroups(path) : std::vector<int>();
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream& stream = *context->streams[i];
    TTrackFacts track;
    track.Kind = stream.codecpar->codec_type;
    track.Codec = binding::AVCodecHlpr->avcodec_get_name(stream.codecpar->codec_id);
    track.Channels = stream.codecpar->ch_layout.nb_channels;
    if (const AVDictionaryEntry* language = binding::AVUtilHlpr->av_dict_get(stream.metadata, "language", nullptr, 0))
      track.Language = language->value;
    track.Default = (stream.disposition & AV_DISPOSITION_DEFAULT) != 0;
    // MP4 streams are its tracks in order (the chapter track included).
    if (i < groups.size()) track.AlternateGroup = groups[i];
    tracks.Tracks.push_back(std::move(track));
  }
  for (unsigned c = 0; c < context->nb_chapters; ++c) {
    const AVDictionaryEntry* title =
        binding::AVUtilHlpr->av_dict_get(context->chapters[c]->metadata, "title", nullptr, 0);
    // An untitled chapter becomes an empty string, matching how the run records chapters without a
    // title.
    tracks.ChapterTitles.emplace_back(title ? title->value : "");
  }
  return true;
}

std::optional<std::string> FirstBrokenTrackRule(const TWrittenFile& written, const TFileTracks& tracks,
                                                const TDeviceProfile* device, int& checks) {
  // Other containers may give the streams back in another order (FLV and
  // MPEG-PS: as their packets first come) and keep no languages or chapters.
  if (!tracks.InOrderWithLanguages) return std::nullopt;
  // Only sound and subtitle streams are compared here; video streams are skipped.
  for (size_t i = 0; i < written.Streams.size(); ++i) {
    const TWrittenStream& stream = written.Streams[i];
    if (stream.Kind != AVMEDIA_TYPE_AUDIO && stream.Kind != AVMEDIA_TYPE_SUBTITLE) continue;
    ++checks;
    // A track counts as missing when its index is past the tracks read back or the stream at that
    // index is of another kind.
    if (i >= tracks.Tracks.size() || tracks.Tracks[i].Kind != stream.Kind)
      return "the " + KindText(stream.Kind) + " track " + std::to_string(i) + " is missing";
    const TTrackFacts& track = tracks.Tracks[i];
    if (stream.Kind == AVMEDIA_TYPE_SUBTITLE && device && device->FilmTracks && track.Codec != "mov_text")
      return track.Codec + " subtitles: the " + std::string(device->Device) + " shows timed text (mov_text)";
    // Where the container keeps languages (its own spelling of the code
    // may differ: "fre" and "fra").
    if (!Unset(stream.Language) && Unset(track.Language))
      return "the " + KindText(stream.Kind) + " track " + std::to_string(i) + " lost its language \"" +
             stream.Language + "\"";
  }
  ++checks;
  // Vector equality compares both the count and each title in order, so a reordered title list
  // also fails.
  if (tracks.ChapterTitles != written.ChapterTitles) {
    if (tracks.ChapterTitles.size() != written.ChapterTitles.size())
      return std::to_string(tracks.ChapterTitles.size()) + " chapters of " +
             std::to_string(written.ChapterTitles.size()) + " written";
    return std::string("chapter titles changed");
  }
  // The surround rules run only when a device is given and it names a surround codec.
  if (device && device->SurroundCodec) return SurroundRule(written, tracks, *device, checks);
  return std::nullopt;
}

}  // namespace engine
