#include "engine/verify/Mp4Index.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

#include "binding/AVFormatHlpr.h"
#include "engine/verify/BigEndian.h"

namespace engine {

namespace {

// Apple's iPod atom: 'uuid' with this 16-byte id, in the H.264 sample entry.
constexpr unsigned char kIpodAtom[] = {'u',  'u',  'i',  'd',  0x6b, 0x68, 0x40, 0xf2, 0x5f, 0x24,
                                       0x4f, 0xc5, 0xba, 0x39, 0xa5, 0x1b, 0xcf, 0x03, 0x23, 0xf3};
// An index larger than this is not read for the atom (real ones are a few MB).
constexpr uint64_t kMaxIndexBytes = 256ull << 20;

// Walks the top-level boxes of a file of FileSize bytes; Read(at, bytes,
// count) reads Count bytes at offset At, false when it cannot.
template <typename ReadAt>
TMp4Index WalkBoxes(uint64_t fileSize, ReadAt read) {
  TMp4Index index;
  uint64_t at = 0;
  bool mediaSeen = false;
  while (at + 8 <= fileSize) {
    unsigned char header[16];
    if (!read(at, header, 8)) break;
    uint64_t size = BigEndian(header, 4);
    uint64_t headerSize = 8;
    if (size == 1) {
      if (!read(at + 8, header + 8, 8)) break;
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
        std::vector<unsigned char> body(size - headerSize);
        if (read(at + headerSize, body.data(), body.size()))
          index.IpodAtom =
              std::search(body.begin(), body.end(), std::begin(kIpodAtom), std::end(kIpodAtom)) != body.end();
      }
    }
    at += size;
  }
  return index;
}

}  // namespace

TMp4Index ReadMp4Index(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  file.seekg(0, std::ios::end);
  const std::streamoff end = file.tellg();
  if (end < 0) return {};
  return WalkBoxes(static_cast<uint64_t>(end), [&file](uint64_t at, unsigned char* bytes, size_t count) {
    file.clear();
    file.seekg(static_cast<std::streamoff>(at));
    return static_cast<bool>(file.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(count)));
  });
}

TMp4Index ReadMp4Index(AVIOContext& io) {
  const int64_t size = binding::AVFormatHlpr->avio_size(&io);
  const int64_t position = binding::AVFormatHlpr->avio_seek(&io, 0, SEEK_CUR);
  if (size <= 0 || position < 0) return {};
  const TMp4Index index =
      WalkBoxes(static_cast<uint64_t>(size), [&io](uint64_t at, unsigned char* bytes, size_t count) {
        if (binding::AVFormatHlpr->avio_seek(&io, static_cast<int64_t>(at), SEEK_SET) < 0) return false;
        while (count > 0) {
          const int chunk = static_cast<int>(std::min<size_t>(count, 1 << 30));
          const int got = binding::AVFormatHlpr->avio_read(&io, bytes, chunk);
          if (got <= 0) return false;
          bytes += got;
          count -= static_cast<size_t>(got);
        }
        return true;
      });
  binding::AVFormatHlpr->avio_seek(&io, position, SEEK_SET);
  return index;
}

}  // namespace engine
