// Frame-rate conversion: where a decoded picture goes among the output's
// frame slots. Each picture starts in the slot nearest its own time and is
// shown until the next picture starts, so every slot shows the picture whose
// display interval covers it, to within half a slot (at the source's own rate,
// to within the jitter of its clock).
#pragma once

#include <cstdint>

namespace engine {

struct PicturePlacement {
  int Fill = 0;    // slots before the picture, shown with the picture before it
  int Copies = 1;  // slots the picture itself is encoded into; 0 drops it
};

// Slot: the picture's time in output slots. NextSlot: the first slot not yet
// encoded. Without a previous picture the first one also fills the slots from
// the output's start. SameRate: the source's frame rate is the output's; its
// pictures then keep one slot each unless one is nearly a whole slot off (a
// missing or doubled picture), so a clock that jitters around half a slot
// adds and drops nothing.
PicturePlacement PlacePicture(double slot, int64_t nextSlot, bool hasPrevious, bool sameRate);

}  // namespace engine
