/*
 * Turns a row's list data into combo-box calls: FillRowLists hands the seven video and audio lists
 * to FillList in turn, then applies the channel rule; AudioOnlyRow builds the data for rows
 * without video.
 */
#include "profiles/formats/RowLists.h"

namespace profiles {

namespace {

// Present Items replace the list with nothing selected; a non-empty Selected then picks by text,
// otherwise Index picks unless it is kLeave, so KeepPickAt(3) only moves the selection.
void FillList(IComboBox& combo, const TListFill& fill) {
  if (fill.Items) combo.Refill(*fill.Items, -1);
  if (!fill.Selected.empty())
    combo.SetItemIndex(combo.IndexOf(fill.Selected));
  else if (fill.Index != TListFill::kLeave)
    combo.SetItemIndex(fill.Index);
}

}  // namespace

TRowLists AudioOnlyRow(const char* audioCodec, TListFill audioBitrate, TListFill samplingRate,
                       TChannelRule channels) {
  return {.VideoCodec = Cleared(), .VideoSize = Cleared(), .VideoBitrate = Cleared(), .VideoFramerate = Cleared(),
          .AudioCodec = PickAt({audioCodec}, 0), .AudioBitrate = std::move(audioBitrate),
          .SamplingRate = std::move(samplingRate), .Channels = channels};
}

void FillRowLists(TProfileControls& c, const TRowLists& row) {
  FillList(*c.ComboVideoCodec, row.VideoCodec);
  FillList(*c.ComboVideoSize, row.VideoSize);
  FillList(*c.ComboVideoBitrate, row.VideoBitrate);
  FillList(*c.ComboVideoFramerate, row.VideoFramerate);
  FillList(*c.ComboAudioCodec, row.AudioCodec);
  FillList(*c.ComboAudioBitrate, row.AudioBitrate);
  FillList(*c.ComboSamplingRate, row.SamplingRate);
  // Reset selects the first item of both channel and aspect lists; Mono changes only the channels;
  // Keep leaves both.
  if (row.Channels == TChannelRule::Reset) {
    c.ComboAudioChannels->SetItemIndex(0);
    c.ComboAspectRatio->SetItemIndex(0);
  } else if (row.Channels == TChannelRule::Mono) {
    c.ComboAudioChannels->SetItemIndex(1);
  }
}

}  // namespace profiles
