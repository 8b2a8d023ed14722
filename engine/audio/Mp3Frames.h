// The facts of an MPEG-1 Layer III frame that splicing two encoders' output
// needs: where its main data lies in the bit reservoir and the shape of the
// windows its granules start and end with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace engine {

struct Mp3FrameLayout {
  size_t FrameBytes = 0;   // the whole frame (the header's size)
  size_t HeaderBytes = 0;  // header, CRC and side information: the main data area follows
  int MainDataBegin = 0;   // bytes before this frame's main data area where its main data starts
  int MainDataBytes = 0;   // its main data (scale factors and Huffman codes), rounded up to a byte
  // Bit c set: channel c's window has a short block's edge at the start of
  // the first granule (short and stop blocks) or at the end of the last one
  // (start and short blocks). Where two frames meet, the decoder's
  // overlap-add cancels the aliasing only when these edges match.
  unsigned ShortAtStart = 0;
  unsigned ShortAtEnd = 0;
  bool MixedBlocks = false;  // a granule mixes long and short windows across its subbands

  size_t AreaBytes() const { return FrameBytes - HeaderBytes; }
};

// The layout of the frame at Data, or nothing when Data is not one whole
// MPEG-1 Layer III frame (other layers and versions, a bad header, too short).
std::optional<Mp3FrameLayout> ParseMp3Frame(const uint8_t* data, size_t size);

}  // namespace engine
