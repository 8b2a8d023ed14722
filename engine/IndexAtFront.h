// MP4, M4A and MOV files with their index ('moov') before the media data, so
// a player starts one before it has read it all (over AirPlay, a share or the
// web). The muxer writes the index at the end and then, in a second pass,
// moves it to the front ("faststart").
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

namespace engine {

// True when Output's muxer is of the MP4 family and its file can be read back
// for the second pass (a plain file, not a pipe). A fragmented file is left
// as asked: its fragments carry their own index.
bool TakesIndexAtFront(const AVFormatContext& output, const AVDictionary* muxerOptions);

// Adds "faststart" to the muxer options' "movflags", keeping flags given there.
void AskIndexAtFront(AVDictionary** muxerOptions);

}  // namespace engine
