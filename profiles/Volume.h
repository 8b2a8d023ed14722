// The volume track bar: its positions 0 to 10, the label each shows and the
// engine volume value (256 is unchanged on the engine's scale).
#pragma once

#include <string>

namespace profiles {

struct TVolumeStep {
  std::string Label;  // "100%"; empty outside 0..10
  int Level;          // 255 at 100% and outside 0..10
};

constexpr int kVolumePositions = 11;
TVolumeStep VolumeForPosition(int position);
// The track bar position of a percentage (0, 20, ..., 200), or -1.
int VolumePositionOfPercent(int percent);

}  // namespace profiles
