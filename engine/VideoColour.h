// The colours of a source's pictures carried into an encoded output: the
// colour description (primaries, transfer, matrix, range), and for HDR10 the
// mastering display and content light levels, so a player shows the pictures
// as they were made. Where the output cannot hold them (HDR pictures into an
// 8-bit stream), a warning says so.
#pragma once

#include <cstring>
#include <string>
#include <type_traits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace engine {

// A colour value as a file gave it: demuxers and decoders copy any number a
// header holds (a QuickTime 'colr' box has 16 bits for each), so a value
// outside the library's list of Count is read as Unspecified, never used.
template <typename Enum>
Enum KnownColourValue(const Enum& field, int count, Enum unspecified) {
  static_assert(std::is_enum_v<Enum> && sizeof(Enum) == sizeof(int));
  int value;
  std::memcpy(&value, &field, sizeof value);  // no load of an enum that may hold no enumerator
  return value >= 0 && value < count ? static_cast<Enum>(value) : unspecified;
}

// Sets on Encoder the colour description of Source's pictures, each part that
// no option set. The range follows the scaler: a full-range JPEG layout
// ("yuvj420p") becomes the video range of a plain layout.
void CarryColourDescription(const AVCodecParameters& source, AVPixelFormat sourceFormat, AVCodecContext& encoder);

// True for pictures of HDR (a PQ or HLG transfer).
bool IsHdrTransfer(AVColorTransferCharacteristic transfer);

// The number of bits of a pixel format's first component; 8 when unknown.
int BitDepthOf(AVPixelFormat format);

// Copies Source's mastering display and content light levels onto Output,
// which the MP4 muxer writes as its 'mdcv' and 'clli' boxes.
void CarryHdrSideData(const AVStream& source, AVStream& output);

// The warning for HDR pictures coded in an output of fewer than 10 bits, which
// a player shows with flat, washed colours; empty otherwise.
std::string FlatColoursWarning(const AVCodecParameters& source, AVPixelFormat outputFormat);

}  // namespace engine
