// Whether an input ended where its header says it does: a file cut short
// (a partial download, a full disk) reads to an orderly end of file with
// less than its header declares.
#pragma once

#include <cstdint>

extern "C" {
#include <libavformat/avformat.h>
}

namespace engine {

// The end of the packet (microseconds on the file's own clock, pts or else
// dts plus duration), or AV_NOPTS_VALUE when it has no time.
int64_t PacketEndUs(const AVStream& stream, const AVPacket& packet);

// True when Input, read to its end up to ReadEndUs (the latest PacketEndUs),
// ended clearly (by over a quarter second and 2%) before the end its header
// declares for the streams read. False when the header declares no end of
// its own (a duration guessed from the bit rate, or none).
bool EndedBeforeDeclaredEnd(const AVFormatContext& input, int64_t readEndUs);

}  // namespace engine
