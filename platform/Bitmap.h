// A 24-bit bitmap in blue, green, red byte order with row access to its scan
// lines and a canvas that can be locked while someone draws on it: what the
// bitmap hook hands to its handler.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace platform {

class TBitmap {
 public:
  TBitmap(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Bytes per scan line: 3 per pixel, padded to a multiple of 4.
  int Stride() const { return stride_; }
  // Row 0 is the top of the picture.
  uint8_t* ScanLine(int row) { return pixels_.data() + static_cast<size_t>(row) * stride_; }
  const uint8_t* ScanLine(int row) const { return pixels_.data() + static_cast<size_t>(row) * stride_; }

  // The canvas lock: held while the bitmap hook's handler draws, so a painter
  // on another thread that locks it too waits for the handler.
  void Lock() { canvas_.lock(); }
  void Unlock() { canvas_.unlock(); }

 private:
  int width_;
  int height_;
  int stride_;
  std::vector<uint8_t> pixels_;
  std::recursive_mutex canvas_;
};

}  // namespace platform
