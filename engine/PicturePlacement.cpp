#include "engine/PicturePlacement.h"

#include <cmath>

namespace engine {

namespace {

// A picture exactly half a slot early is dropped for the one after it, which
// is nearer its slot (60 to 30 fps shows the pictures on the slots, not those
// between them); the small margin keeps that true under rounding.
constexpr double kEarlyLimit = -0.5 + 0.001;
// A picture a little more than half a slot late still goes into the next
// slot: timestamps half a frame off (a start or offset of half a frame) and
// rounded to the container's clock would otherwise fall on alternate sides
// and be repeated and dropped by turns.
constexpr double kLateLimit = 0.5 + 0.05;
// At the source's own rate a picture keeps the next slot while it is less
// than this far off.
constexpr double kSameRateLimit = 0.9;

}  // namespace

PicturePlacement PlacePicture(double slot, int64_t nextSlot, bool hasPrevious, bool sameRate) {
  PicturePlacement placement;
  const double offset = slot - static_cast<double>(nextSlot);
  const double earlyLimit = sameRate ? -kSameRateLimit : kEarlyLimit;
  const double lateLimit = sameRate ? kSameRateLimit : kLateLimit;
  if (offset < earlyLimit) {
    // Its slot is already taken by the picture before (a lower output rate):
    // the picture is never shown.
    placement.Copies = 0;
  } else if (offset > lateLimit) {
    const auto gap = static_cast<int>(std::llrint(slot) - nextSlot);
    if (hasPrevious)
      placement.Fill = gap;
    else
      placement.Copies += gap;
  }
  return placement;
}

}  // namespace engine
