// The facts of an MPEG-1 Layer III frame that splicing two encoders' output
// needs: where its main data lies in the bit reservoir and which blocks its
// granules start and end with.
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
  // Long blocks (no window switching) in every channel of the first and of the last granule.
  bool LongAtStart = false;
  bool LongAtEnd = false;

  size_t AreaBytes() const { return FrameBytes - HeaderBytes; }
};

// The layout of the frame at Data, or nothing when Data is not one whole
// MPEG-1 Layer III frame (other layers and versions, a bad header, too short).
std::optional<Mp3FrameLayout> ParseMp3Frame(const uint8_t* data, size_t size);

}  // namespace engine
