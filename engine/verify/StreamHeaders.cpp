/*
 * Parses the few header fields the verification asks about straight from coded bytes, without a
 * decoder. H.264 sequence, picture and slice headers go through TBitReader, which strips
 * emulation-prevention bytes, reads bits and Exp-Golomb codes, and sets Overrun instead of reading
 * past the data. HEVC facts come from fixed offsets of the decoder configuration record, MPEG-4
 * Visual facts from scanning for start codes, and the AAC object type from the first bits of its
 * configuration. Readers report data that does not match by returning false or -1; the H.264 ones
 * then leave their output untouched.
 */
#include "engine/verify/StreamHeaders.h"

#include <vector>

namespace engine {

namespace {

// Bits of a NAL unit's payload, emulation-prevention bytes (00 00 03) taken
// out. Reading past the end gives zeros and sets Overrun.
class TBitReader {
 public:
  // 00 00 03 01 becomes 00 00 01: a 03 after two zeros is dropped and the zero count restarts, so
  // 00 00 03 00 00 03 loses both 03 bytes.
  TBitReader(const uint8_t* data, size_t size) {
    FBytes.reserve(size);
    int zeros = 0;
    for (size_t i = 0; i < size; ++i) {
      if (zeros >= 2 && data[i] == 3) {
        zeros = 0;
        continue;
      }
      zeros = data[i] == 0 ? zeros + 1 : 0;
      FBytes.push_back(data[i]);
    }
  }
  unsigned Bit() {
    // Past the end every bit reads as 0, so a caller that reads on gets zeros and has to check
    // Overrun.
    if (FAt >= FBytes.size() * 8) {
      Overrun = true;
      return 0;
    }
    const unsigned bit = (FBytes[FAt / 8] >> (7 - FAt % 8)) & 1;
    ++FAt;
    return bit;
  }
  unsigned Bits(int n) {
    unsigned value = 0;
    for (int i = 0; i < n; ++i) value = (value << 1) | Bit();
    return value;
  }
  // Exp-Golomb codes; a prefix longer than 31 zeros is a damaged stream.
  unsigned Ue() {
    int zeros = 0;
    while (Bit() == 0) {
      if (++zeros > 31 || Overrun) {
        Overrun = true;
        return 0;
      }
    }
    // Leading zeros, then as many bits after the 1: 00111 has two zeros and suffix 11, giving (4 -
    // 1) + 3 = 6.
    return ((1u << zeros) - 1) + Bits(zeros);
  }
  int Se() {
    const unsigned code = Ue();
    // Odd codes are positive and even ones negative: 1 gives 1, 2 gives -1, 3 gives 2.
    return code & 1 ? static_cast<int>((code + 1) / 2) : -static_cast<int>(code / 2);
  }
  bool Overrun = false;

 private:
  std::vector<uint8_t> FBytes;
  size_t FAt = 0;
};

// The low five bits of the first byte; -1 for an empty unit.
int NalType(const uint8_t* nal, size_t size) { return size > 0 ? nal[0] & 0x1f : -1; }

// Only these profile_idc values carry chroma format, bit depth and scaling-matrix fields in the
// sequence set; for other profiles those fields are absent and the sequence keeps its defaults.
bool HasChromaFields(int profile) {
  switch (profile) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86: case 118: case 128: case 138: case 139:
    case 134: case 135:
      return true;
    default:
      return false;
  }
}

void SkipScalingList(TBitReader& bits, int size) {
  int last = 8, next = 8;
  for (int j = 0; j < size; ++j) {
    // Each entry is a signed delta modulo 256. Once the next value comes out 0, the remaining
    // entries repeat the last value and read no more bits.
    if (next != 0) next = (last + bits.Se() + 256) % 256;
    last = next == 0 ? last : next;
  }
}

}  // namespace

bool ReadH264Sequence(const uint8_t* nal, size_t size, TH264Sequence& sequence) {
  // At least the header byte plus three bytes for profile, constraint flags and level.
  if (NalType(nal, size) != 7 || size < 4) return false;
  TBitReader bits(nal + 1, size - 1);
  TH264Sequence s;
  s.Profile = static_cast<int>(bits.Bits(8));
  bits.Bits(8);  // constraint flags
  s.Level = static_cast<int>(bits.Bits(8));
  bits.Ue();  // seq_parameter_set_id
  if (HasChromaFields(s.Profile)) {
    s.ChromaFormat = static_cast<int>(bits.Ue());
    if (s.ChromaFormat == 3) bits.Bit();  // separate_colour_plane_flag
    s.BitDepth = static_cast<int>(bits.Ue()) + 8;
    bits.Ue();   // bit_depth_chroma_minus8
    bits.Bit();  // qpprime_y_zero_transform_bypass_flag
    if (bits.Bit()) {  // seq_scaling_matrix_present_flag
      // Six lists of 16 entries, then two lists of 64, or six with 4:4:4.
      const int lists = s.ChromaFormat != 3 ? 8 : 12;
      for (int i = 0; i < lists; ++i)
        if (bits.Bit()) SkipScalingList(bits, i < 6 ? 16 : 64);
    }
  }
  bits.Ue();  // log2_max_frame_num_minus4
  const unsigned pocType = bits.Ue();
  // Only the fields up to the reference-frame count are read; the rest of the set is left unread.
  if (pocType == 0) {
    bits.Ue();
  } else if (pocType == 1) {
    bits.Bit();
    bits.Se();
    bits.Se();
    const unsigned cycle = bits.Ue();
    // At most 256 reads, stopping at an overrun, so a damaged count cannot loop long.
    for (unsigned i = 0; i < cycle && i < 256 && !bits.Overrun; ++i) bits.Se();
  }
  s.RefFrames = static_cast<int>(bits.Ue());
  // An out-of-range chroma format or bit depth marks a damaged set; rejecting it also keeps
  // H264PixelFormat's table index in range.
  if (bits.Overrun || s.ChromaFormat > 3 || s.BitDepth > 14) return false;
  sequence = s;
  return true;
}

bool ReadH264PictureCabac(const uint8_t* nal, size_t size, bool& cabac) {
  if (NalType(nal, size) != 8) return false;
  TBitReader bits(nal + 1, size - 1);
  bits.Ue();  // pic_parameter_set_id
  bits.Ue();  // seq_parameter_set_id
  // entropy_coding_mode_flag, which follows the two ids.
  const bool flag = bits.Bit() != 0;
  if (bits.Overrun) return false;
  cabac = flag;
  return true;
}

bool ReadH264SliceIsB(const uint8_t* nal, size_t size, bool& b) {
  const int type = NalType(nal, size);
  if (type != 1 && type != 5) return false;
  TBitReader bits(nal + 1, size - 1);
  bits.Ue();  // first_mb_in_slice
  const unsigned sliceType = bits.Ue();
  if (bits.Overrun) return false;
  // slice_type values 0–9 repeat in fives, and 1 (or 6) is B.
  b = sliceType % 5 == 1;
  return true;
}

std::string H264PixelFormat(const TH264Sequence& sequence) {
  // Monochrome has no chroma layout: 10 bits gives "gray10le"; 4:2:2 at 10 bits gives
  // "yuv422p10le".
  if (sequence.ChromaFormat == 0) return sequence.BitDepth == 8 ? "gray" : "gray" + std::to_string(sequence.BitDepth) + "le";
  static const char* const kLayouts[] = {"", "yuv420p", "yuv422p", "yuv444p"};
  std::string name = kLayouts[sequence.ChromaFormat];
  if (sequence.BitDepth != 8) name += std::to_string(sequence.BitDepth) + "le";
  return name;
}

bool ReadHevcConfig(const uint8_t* data, size_t size, THevcConfig& config) {
  // The version byte must be 1, and the fixed part of the record is 23 bytes.
  if (size < 23 || data[0] != 1) return false;
  // Fixed offsets: byte 1 holds tier and profile, byte 12 the level, and the low bits of bytes 16,
  // 17 and 21 hold the chroma format, luma bit depth minus 8 and NAL length size minus 1. Byte 22
  // counts the arrays.
  config.HighTier = (data[1] >> 5) & 1;
  config.Profile = data[1] & 0x1f;
  config.Level = data[12];
  config.ChromaFormat = data[16] & 3;
  config.BitDepth = (data[17] & 7) + 8;
  config.LengthSize = (data[21] & 3) + 1;
  size_t at = 23;
  // Each array names a NAL type in its low six bits and holds a 16-bit count of units, each with a
  // 16-bit length.
  for (int array = 0; array < data[22] && at + 3 <= size; ++array) {
    const int type = data[at] & 0x3f;
    const size_t count = (static_cast<size_t>(data[at + 1]) << 8) | data[at + 2];
    at += 3;
    for (size_t i = 0; i < count && at + 2 <= size; ++i) {
      const size_t length = (static_cast<size_t>(data[at]) << 8) | data[at + 1];
      at += 2;
      if (length > size - at) return true;  // cut short: what was read stands
      if (length > 0) {
        // Types 32, 33 and 34 are the video, sequence and picture sets; an empty unit does not
        // count.
        config.Vps = config.Vps || type == 32;
        config.Sps = config.Sps || type == 33;
        config.Pps = config.Pps || type == 34;
      }
      at += length;
    }
  }
  return true;
}

bool HevcPacketHasParameterSets(const uint8_t* data, size_t size, int lengthSize) {
  bool found = false;
  ForEachNal(data, size, lengthSize, [&found](const uint8_t* nal, size_t length) {
    // HEVC's NAL type sits in bits 1–6 of the first byte; the callback returns false once a
    // parameter set is found.
    const int type = (nal[0] >> 1) & 0x3f;
    found = length >= 2 && type >= 32 && type <= 34;
    return !found;
  });
  return found;
}

int Mpeg4Profile(const uint8_t* config, size_t size) {
  // Scans for 00 00 01 start codes; the first sequence header or video object layer found decides.
  for (size_t i = 0; i + 4 < size; ++i) {
    if (config[i] != 0 || config[i + 1] != 0 || config[i + 2] != 1) continue;
    const uint8_t code = config[i + 3];
    if (code == 0xB0) {  // visual_object_sequence: profile_and_level_indication
      const uint8_t indication = config[i + 4];
      // Indications 0x01–0x08 map to 0 and 0xF0–0xF7 to 15, the values TVideoFacts uses for Simple
      // and Advanced Simple.
      if (indication >= 0x01 && indication <= 0x08) return 0;
      if (indication >= 0xF0 && indication <= 0xF7) return 15;
      return -1;
    }
    if (code >= 0x20 && code <= 0x2F) {  // video_object_layer without a sequence header
      TBitReader bits(config + i + 4, size - i - 4);
      bits.Bit();  // random_accessible_vol
      const unsigned type = bits.Bits(8);
      if (bits.Overrun) return -1;
      // video_object_type_indication 1 and 17 give the same two values.
      return type == 1 ? 0 : type == 17 ? 15 : -1;
    }
  }
  return -1;
}

bool Mpeg4HasBVop(const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 4 < size; ++i)
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0xB6 && (data[i + 4] >> 6) == 2)
      return true;
  return false;
}

int AacObjectType(const uint8_t* config, size_t size) {
  if (size < 1) return -1;
  // The object type is the top five bits; 2 gives AAC-LC directly.
  const int type = config[0] >> 3;
  if (type != 31) return type;
  if (size < 2) return -1;
  // 31 escapes to six more bits plus 32: bytes F8 60 give 32 + 3 = 35.
  return 32 + (((config[0] & 7) << 3) | (config[1] >> 5));
}

}  // namespace engine
