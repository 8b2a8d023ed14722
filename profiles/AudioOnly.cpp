/*
 * Helpers shared by the profile fills: one empties the four video lists, the other selects the
 * first channels and aspect items.
 */
#include "profiles/AudioOnly.h"

namespace profiles::detail {

void ClearVideoLists(TProfileControls& c) {
  c.ComboVideoCodec->Clear();
  c.ComboVideoSize->Clear();
  c.ComboVideoBitrate->Clear();
  c.ComboVideoFramerate->Clear();
}

void ResetChannelsAndAspect(TProfileControls& c) {
  c.ComboAudioChannels->SetItemIndex(0);
  c.ComboAspectRatio->SetItemIndex(0);
}

}  // namespace profiles::detail
