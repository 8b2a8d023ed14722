#include "engine/verify/Mp4Index.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

namespace engine {

namespace {

// Apple's iPod atom: 'uuid' with this 16-byte id, in the H.264 sample entry.
constexpr unsigned char kIpodAtom[] = {'u',  'u',  'i',  'd',  0x6b, 0x68, 0x40, 0xf2, 0x5f, 0x24,
                                       0x4f, 0xc5, 0xba, 0x39, 0xa5, 0x1b, 0xcf, 0x03, 0x23, 0xf3};
// An index larger than this is not read for the atom (real ones are a few MB).
constexpr uint64_t kMaxIndexBytes = 256ull << 20;

uint64_t BigEndian(const unsigned char* bytes, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

}  // namespace

TMp4Index ReadMp4Index(const std::string& path) {
  TMp4Index index;
  std::ifstream file(path, std::ios::binary);
  if (!file) return index;
  file.seekg(0, std::ios::end);
  const uint64_t fileSize = static_cast<uint64_t>(file.tellg());
  uint64_t at = 0;
  bool mediaSeen = false;
  while (at + 8 <= fileSize) {
    unsigned char header[16];
    file.seekg(static_cast<std::streamoff>(at));
    if (!file.read(reinterpret_cast<char*>(header), 8)) break;
    uint64_t size = BigEndian(header, 4);
    uint64_t headerSize = 8;
    if (size == 1) {
      if (!file.read(reinterpret_cast<char*>(header + 8), 8)) break;
      size = BigEndian(header + 8, 8);
      headerSize = 16;
    } else if (size == 0) {
      size = fileSize - at;  // the last box runs to the end
    }
    if (size < headerSize || size > fileSize - at) break;  // a damaged or cut box ends the walk
    const std::string type(reinterpret_cast<const char*>(header + 4), 4);
    if (type == "mdat") mediaSeen = true;
    if (type == "moov" && !index.Found) {
      index.Found = true;
      index.AtFront = !mediaSeen;
      if (size <= kMaxIndexBytes) {
        std::vector<char> body(size - headerSize);
        if (file.read(body.data(), static_cast<std::streamsize>(body.size())))
          index.IpodAtom = std::search(body.begin(), body.end(), std::begin(kIpodAtom), std::end(kIpodAtom),
                                       [](char byte, unsigned char wanted) {
                                         return static_cast<unsigned char>(byte) == wanted;
                                       }) != body.end();
      }
    }
    at += size;
  }
  return index;
}

}  // namespace engine
