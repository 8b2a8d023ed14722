// The tracks a film carries beside its main sound and pictures, for the
// players that show them: text subtitles, chapters with their titles.
#pragma once

#include <cstdint>

extern "C" {
#include <libavformat/avformat.h>
}

namespace engine {

// A subtitle codec that carries text (SRT, ASS, mov_text, WebVTT, ...), as
// opposed to pictures (PGS, DVD, DVB).
bool IsTextSubtitleCodec(AVCodecID id);

// Adds to Output the chapters of Input, with their tags (the title), on the
// output's clock: moved earlier by OffsetUs (the part of the input skipped
// before the output's zero) and ending at LimitUs at the latest. Chapters
// wholly outside are left out. Returns the number added; -1 when memory ran out.
int CopyChapters(const AVFormatContext& input, int64_t offsetUs, int64_t limitUs, AVFormatContext& output);

}  // namespace engine
