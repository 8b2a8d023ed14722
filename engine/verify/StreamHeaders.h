// The few header fields of H.264, MPEG-4 Visual and AAC streams that the
// device rules ask about, read from the bytes without a decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

struct TH264Sequence {
  int Profile = -1;            // profile_idc
  int Level = -1;              // level_idc (1b read as 11)
  int RefFrames = 0;           // max_num_ref_frames
  int ChromaFormat = 1;        // 0 monochrome, 1 4:2:0, 2 4:2:2, 3 4:4:4
  int BitDepth = 8;            // luma
};

// One NAL unit without its start code or length prefix (header byte first).
// Each returns false when the unit is of another type or cut short.
bool ReadH264Sequence(const uint8_t* nal, size_t size, TH264Sequence& sequence);
bool ReadH264PictureCabac(const uint8_t* nal, size_t size, bool& cabac);
// A coded slice's type: true with B set when its slice_type is B.
bool ReadH264SliceIsB(const uint8_t* nal, size_t size, bool& b);

// The NAL units of an H.264 packet: length-prefixed (LengthSize 1, 2 or 4,
// as an 'avcC' record says) or, with LengthSize 0, start-code separated.
// Calls Visit(nal, size) for each; stops when it returns false.
template <class Visit>
void ForEachNal(const uint8_t* data, size_t size, int lengthSize, Visit visit);

// An 'avcC' record: its NAL length size, and each parameter set passed to Visit.
// Returns 0 when the data is not an 'avcC' record (start-code extradata).
template <class Visit>
int ReadAvcConfig(const uint8_t* data, size_t size, Visit visit);

// "yuv420p", "yuv422p10le", "gray": the library's name for a sequence's pictures.
std::string H264PixelFormat(const TH264Sequence& sequence);

// An HEVC decoder configuration record ('hvcC'): the stream's profile, tier,
// level and picture layout, and which parameter sets it carries.
struct THevcConfig {
  int Profile = -1;            // general_profile_idc: 1 Main, 2 Main 10, 4 range extensions
  int Level = -1;              // general_level_idc: 30 times the level (153 = 5.1)
  bool HighTier = false;
  int ChromaFormat = 1;        // 0 monochrome, 1 4:2:0, 2 4:2:2, 3 4:4:4
  int BitDepth = 8;            // luma
  int LengthSize = 4;          // bytes of each NAL unit's length in the samples
  bool Vps = false, Sps = false, Pps = false;
};
// False when the data is no 'hvcC' record (too short, or another version).
bool ReadHevcConfig(const uint8_t* data, size_t size, THevcConfig& config);
// True when a length-prefixed HEVC packet holds a VPS, SPS or PPS.
bool HevcPacketHasParameterSets(const uint8_t* data, size_t size, int lengthSize);

// MPEG-4 Visual: the profile in the configuration (0 Simple, 15 Advanced
// Simple, -1 other or none found) and whether a packet holds a B-VOP.
int Mpeg4Profile(const uint8_t* config, size_t size);
bool Mpeg4HasBVop(const uint8_t* data, size_t size);

// AAC: the audio object type of an AudioSpecificConfig; -1 when too short.
int AacObjectType(const uint8_t* config, size_t size);

// ---- templates ----

template <class Visit>
void ForEachNal(const uint8_t* data, size_t size, int lengthSize, Visit visit) {
  if (lengthSize > 0) {
    size_t at = 0;
    while (at + lengthSize <= size) {
      size_t length = 0;
      for (int i = 0; i < lengthSize; ++i) length = (length << 8) | data[at + i];
      at += lengthSize;
      if (length == 0 || length > size - at) return;
      if (!visit(data + at, length)) return;
      at += length;
    }
    return;
  }
  // Start codes 00 00 01 (or 00 00 00 01); a unit ends where the next begins.
  size_t begin = SIZE_MAX;
  for (size_t i = 0; i + 2 < size; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
      if (begin != SIZE_MAX) {
        size_t end = i;
        while (end > begin && data[end - 1] == 0) --end;
        if (end > begin && !visit(data + begin, end - begin)) return;
      }
      begin = i + 3;
      i += 2;
    }
  }
  if (begin != SIZE_MAX && begin < size) visit(data + begin, size - begin);
}

template <class Visit>
int ReadAvcConfig(const uint8_t* data, size_t size, Visit visit) {
  if (size < 7 || data[0] != 1) return 0;
  const int lengthSize = (data[4] & 3) + 1;
  size_t at = 5;
  for (int list = 0; list < 2; ++list) {
    if (at >= size) break;
    const int count = list == 0 ? (data[at] & 0x1f) : data[at];
    ++at;
    for (int i = 0; i < count && at + 2 <= size; ++i) {
      const size_t length = (static_cast<size_t>(data[at]) << 8) | data[at + 1];
      at += 2;
      if (length > size - at) return lengthSize;
      visit(data + at, length);
      at += length;
    }
  }
  return lengthSize;
}

}  // namespace engine
