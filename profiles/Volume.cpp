/*
 * Maps a volume track bar position (20 % per step) to its percent text and engine level, and maps
 * a multiple of 20 % back to that position.
 */
#include "profiles/Volume.h"

namespace profiles {

TVolumeStep VolumeForPosition(int position) {
  // 0% is 1, not 0; 100% is 255, not 256; 200% is 600, not 500.
  static const int kLevels[kVolumePositions] = {1, 50, 100, 150, 200, 255, 300, 350, 400, 450, 600};
  if (position < 0 || position >= kVolumePositions) return {std::string(), 255};
  return {std::to_string(position * 20) + "%", kLevels[position]};
}

int VolumePositionOfPercent(int percent) {
  if (percent < 0 || percent > 200 || percent % 20 != 0) return -1;
  return percent / 20;
}

}  // namespace profiles
