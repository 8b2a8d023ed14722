// MPEG-1 Layer III header and side information (ISO/IEC 11172-3, 2.4.1.3 and 2.4.1.7).
#include "engine/audio/Mp3Frames.h"

namespace engine {

namespace {

// Reads the side information MSB first.
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : data_(data), bits_(size * 8) {}
  unsigned Read(int count) {
    unsigned value = 0;
    for (int i = 0; i < count; ++i, ++position_) {
      const unsigned bit = position_ < bits_ ? (data_[position_ / 8] >> (7 - position_ % 8)) & 1u : 0u;
      value = (value << 1) | bit;
    }
    return value;
  }

 private:
  const uint8_t* data_;
  size_t bits_;
  size_t position_ = 0;
};

constexpr int kBitrateKbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
constexpr int kSampleRate[4] = {44100, 48000, 32000, 0};

}  // namespace

std::optional<Mp3FrameLayout> ParseMp3Frame(const uint8_t* data, size_t size) {
  if (!data || size < 4) return std::nullopt;
  // Sync, MPEG-1 (11), Layer III (01).
  if (data[0] != 0xFF || (data[1] & 0xFE) != 0xFA) return std::nullopt;
  const bool crc = (data[1] & 1) == 0;
  const int bitrate = kBitrateKbps[data[2] >> 4] * 1000;
  const int rate = kSampleRate[(data[2] >> 2) & 3];
  if (bitrate == 0 || rate == 0) return std::nullopt;
  const bool padding = (data[2] >> 1) & 1;
  const bool mono = (data[3] >> 6) == 3;
  const int channels = mono ? 1 : 2;

  Mp3FrameLayout frame;
  frame.FrameBytes = static_cast<size_t>(144 * bitrate / rate + (padding ? 1 : 0));
  frame.HeaderBytes = 4 + (crc ? 2 : 0) + (mono ? 17 : 32);
  if (size < frame.FrameBytes || frame.FrameBytes <= frame.HeaderBytes) return std::nullopt;

  BitReader side(data + 4 + (crc ? 2 : 0), mono ? 17 : 32);
  frame.MainDataBegin = static_cast<int>(side.Read(9));
  side.Read(mono ? 5 : 3);         // private bits
  side.Read(4 * channels);         // scale factor selection
  int mainDataBits = 0;
  for (int granule = 0; granule < 2; ++granule) {
    for (int channel = 0; channel < channels; ++channel) {
      mainDataBits += static_cast<int>(side.Read(12));  // part2_3_length
      side.Read(9 + 8 + 4);                             // big_values, global_gain, scalefac_compress
      const bool windowSwitching = side.Read(1) != 0;
      // Block type 1 (start), 2 (short) or 3 (stop) and the mixed flag, then
      // tables and subblock gains; without window switching a normal long
      // block (type 0) and tables and region counts.
      const unsigned blockType = windowSwitching ? side.Read(2) : 0;
      const bool mixed = windowSwitching && side.Read(1) != 0;
      side.Read(windowSwitching ? 19 : 22);
      side.Read(3);  // preflag, scalefac_scale, count1table_select
      const unsigned bit = 1u << channel;
      if (granule == 0 && (blockType == 2 || blockType == 3)) frame.ShortAtStart |= bit;
      if (granule == 1 && (blockType == 1 || blockType == 2)) frame.ShortAtEnd |= bit;
      frame.MixedBlocks = frame.MixedBlocks || mixed;
    }
  }
  frame.MainDataBytes = (mainDataBits + 7) / 8;
  return frame;
}

}  // namespace engine
