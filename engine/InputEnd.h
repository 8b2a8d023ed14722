// Whether an input ended where it promised to: a file cut short (a partial
// download, a full disk, a copy stopped half way) reads to an orderly end of
// file with less than it declares. What counts as a promise: the streams' or
// the file's duration as the header gives it, an AVI's stream lengths, a
// WAV's data size, an MPEG-TS file's whole packets. A duration the library
// guesses from the bit rate is none; where there is none, nothing is said.
#pragma once

#include <cstdint>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace engine {

// The end of the packet (microseconds on the file's own clock, pts or else
// dts plus duration), or AV_NOPTS_VALUE when it has no time.
int64_t PacketEndUs(const AVStream& stream, const AVPacket& packet);

// The end the input declares for the streams read, microseconds on the
// file's own clock; AV_NOPTS_VALUE when it declares none. A WAV's header is
// read again through the input's I/O: call it once the input has ended.
int64_t DeclaredEndUs(AVFormatContext& input);

// True when the input is an MPEG-TS file whose last bytes are no whole
// packet: it was cut inside one. Reads the file's end through its I/O.
bool EndsInsidePacket(AVFormatContext& input);

// What the user is told about an input read to its end, its packets ending
// at ReadEndUs (the latest PacketEndUs) and its last read failed or not:
// "the input ended at 00:03.2 of 00:06.0" when it ended clearly (by over a
// quarter second and 2%) before the end it declares, "the input ended at
// 00:03.2 in the middle of a packet", "the input ended at 00:03.2 on a read
// error"; empty when it kept its promise. Decoder delays, priming and
// rounding stay well inside the margin.
std::string ShortInputWarning(AVFormatContext& input, int64_t readEndUs, bool readFailed);

// A media time as "mm:ss.t", from an hour on "h:mm:ss.t" (tenths, rounded).
std::string MediaClockText(int64_t microseconds);

}  // namespace engine
