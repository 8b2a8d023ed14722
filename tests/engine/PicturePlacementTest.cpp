// Where a picture goes among the output's frame slots, at the edges the
// clips of the conversion tests do not pin down: ties at half a slot,
// timestamps rounded to a container's clock, and jitter at the source's rate.
#include <gtest/gtest.h>

#include "engine/PicturePlacement.h"

namespace {

TEST(PicturePlacementTest, EachPictureStartsInTheSlotNearestItsTime) {
  struct Row {
    const char* label;
    double slot;
    int64_t nextSlot;
    bool hasPrevious;
    bool sameRate;
    int fill, copies;
  };
  const Row rows[] = {
      {"on its slot", 7.0, 7, true, false, 0, 1},
      {"rounded clock, early", 6.97, 7, true, false, 0, 1},
      {"rounded clock, late", 7.03, 7, true, false, 0, 1},
      {"half a slot late (an offset of half a frame)", 7.5, 7, true, false, 0, 1},
      {"half a slot late, rounded clock", 7.52, 7, true, false, 0, 1},
      {"half a slot early gives way to the next", 6.5, 7, true, false, 0, 0},
      {"half a slot early, rounded the other way", 6.5004, 7, true, false, 0, 0},
      {"a slot taken (lower rate)", 6.2, 7, true, false, 0, 0},
      {"late: the slot before repeats the picture before", 7.6, 7, true, false, 1, 1},
      {"two slots late", 9.2, 7, true, false, 2, 1},
      {"the first picture, late: it fills from the start", 3.0, 0, false, false, 0, 4},
      {"before the start", -3.0, 0, false, false, 0, 0},
      {"same rate: a jittery clock near half a slot late", 7.8, 7, true, true, 0, 1},
      {"same rate: a jittery clock near half a slot early", 6.2, 7, true, true, 0, 1},
      {"same rate: a missing picture", 8.0, 7, true, true, 1, 1},
      {"same rate: a doubled picture", 6.0, 7, true, true, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const engine::PicturePlacement placement = engine::PlacePicture(row.slot, row.nextSlot, row.hasPrevious, row.sameRate);
    EXPECT_EQ(placement.Fill, row.fill);
    EXPECT_EQ(placement.Copies, row.copies);
  }
}

}  // namespace
