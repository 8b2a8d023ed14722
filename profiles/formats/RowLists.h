// A row's lists as data: what its profile routine puts into each of the
// window's video and audio lists and which item it selects. Rows whose
// routines differed only in these texts are now one value each.
#pragma once

#include <optional>
#include <string>

#include "profiles/Controls.h"
#include "profiles/ItemLists.h"

namespace profiles {

// What a row does to one list; the default leaves the list as it is.
struct TListFill {
  static constexpr int kLeave = -2;
  std::optional<lists::TItems> Items;  // the new items; none: the list keeps its items
  std::string Selected;                // the item to select by its text...
  int Index = kLeave;                  // ...or, when Selected is empty, by index (-1: none; kLeave: no change)
};

// Refills the list and selects the item with this text (none for "" or a text not in Items).
inline TListFill Pick(lists::TItems items, std::string selected) { return {std::move(items), std::move(selected)}; }
// Refills the list and selects the item at this index (-1: none).
inline TListFill PickAt(lists::TItems items, int index) { return {std::move(items), "", index}; }
// Keeps the list's items and selects the item at this index.
inline TListFill KeepPickAt(int index) { return {std::nullopt, "", index}; }
// Empties the list.
inline TListFill Cleared() { return {lists::TItems{}, "", -1}; }

// What the row does to the channel and aspect lists.
enum class TChannelRule {
  Keep,   // left as they are
  Reset,  // "Stereo" and "Original"
  Mono,   // "Mono"; the aspect is left as it is
};

struct TRowLists {
  TListFill VideoCodec, VideoSize, VideoBitrate, VideoFramerate;
  TListFill AudioCodec, AudioBitrate, SamplingRate;
  TChannelRule Channels = TChannelRule::Reset;
};

// An audio-only row: the four video lists emptied, one audio codec.
TRowLists AudioOnlyRow(const char* audioCodec, TListFill audioBitrate, TListFill samplingRate,
                       TChannelRule channels = TChannelRule::Reset);

// Puts the row's lists into the controls.
void FillRowLists(TProfileControls& c, const TRowLists& row);

}  // namespace profiles
