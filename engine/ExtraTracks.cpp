/*
 * Classifies subtitle codecs as text by a fixed list. It also appends a source's chapters to a
 * muxer's table, rescaled to microseconds on the output's clock, growing the table by one slot for
 * each chapter kept.
 */
#include "engine/ExtraTracks.h"

#include <algorithm>

#include "binding/AVUtilHlpr.h"

namespace engine {

bool IsTextSubtitleCodec(AVCodecID id) {
  switch (id) {
    case AV_CODEC_ID_TEXT:
    case AV_CODEC_ID_SSA:
    case AV_CODEC_ID_ASS:
    case AV_CODEC_ID_SUBRIP:
    case AV_CODEC_ID_SRT:
    case AV_CODEC_ID_MOV_TEXT:
    case AV_CODEC_ID_WEBVTT:
    case AV_CODEC_ID_MICRODVD:
    case AV_CODEC_ID_JACOSUB:
    case AV_CODEC_ID_SAMI:
    case AV_CODEC_ID_REALTEXT:
    case AV_CODEC_ID_STL:
    case AV_CODEC_ID_SUBVIEWER1:
    case AV_CODEC_ID_SUBVIEWER:
    case AV_CODEC_ID_MPL2:
    case AV_CODEC_ID_VPLAYER:
    case AV_CODEC_ID_PJS:
    case AV_CODEC_ID_TTML:
      return true;
    default:
      return false;
  }
}

int CopyChapters(const AVFormatContext& input, int64_t offsetUs, int64_t limitUs, AVFormatContext& output) {
  constexpr AVRational kMicroseconds{1, 1000000};
  int added = 0;
  for (unsigned i = 0; i < input.nb_chapters; ++i) {
    const AVChapter& source = *input.chapters[i];
    // A non-positive time base cannot be rescaled, and an inverted chapter has no span, so both
    // are skipped.
    if (source.time_base.num <= 0 || source.time_base.den <= 0 || source.end < source.start) continue;
    // Example: start 5000 at a 1/1000 time base is 5000000 µs; with offsetUs 2000000 it becomes
    // 3000000, and a negative result clamps to 0.
    const int64_t start =
        std::max<int64_t>(0, binding::AVUtilHlpr->av_rescale_q(source.start, source.time_base, kMicroseconds) - offsetUs);
    const int64_t end =
        std::min(limitUs, binding::AVUtilHlpr->av_rescale_q(source.end, source.time_base, kMicroseconds) - offsetUs);
    if (end <= start) continue;
    // The muxer owns and frees its chapter table and each chapter.
    auto* table = static_cast<AVChapter**>(
        binding::AVUtilHlpr->av_realloc(output.chapters, sizeof(AVChapter*) * (output.nb_chapters + 1)));
    if (!table) return -1;
    output.chapters = table;
    auto* chapter = static_cast<AVChapter*>(binding::AVUtilHlpr->av_mallocz(sizeof(AVChapter)));
    // When this fails the table has already grown, but nb_chapters is unchanged, so the spare slot
    // is never read.
    if (!chapter) return -1;
    chapter->id = static_cast<int64_t>(output.nb_chapters) + 1;
    chapter->time_base = kMicroseconds;
    chapter->start = start;
    chapter->end = end;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every tag, so all of them, title included,
    // are copied.
    for (const AVDictionaryEntry* tag = nullptr;
         (tag = binding::AVUtilHlpr->av_dict_get(source.metadata, "", tag, AV_DICT_IGNORE_SUFFIX));)
      binding::AVUtilHlpr->av_dict_set(&chapter->metadata, tag->key, tag->value, 0);
    output.chapters[output.nb_chapters++] = chapter;
    ++added;
  }
  return added;
}

}  // namespace engine
