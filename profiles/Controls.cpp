/*
 * Builds the combo-box helpers on the interface's few virtual primitives, gives the in-memory
 * combo box its range checks, and fills the design-time lists that every front end starts from.
 * Refill clears, adds and only then selects, so each selection is made against the new items.
 */
#include "profiles/Controls.h"

#include "profiles/FillComboOutputFormat.h"

namespace profiles {

std::string IComboBox::Text() const {
  const int index = ItemIndex();
  // An index of -1, or one past the last item, gives empty text instead of reading out of range.
  return index >= 0 && index < Count() ? Item(index) : std::string();
}

std::vector<std::string> IComboBox::Items() const {
  std::vector<std::string> items;
  for (int i = 0; i < Count(); ++i) items.push_back(Item(i));
  return items;
}

void IComboBox::Refill(const std::vector<std::string>& items, int index) {
  Clear();
  for (const auto& item : items) Add(item);
  SetItemIndex(index);
}

int IComboBox::IndexOf(const std::string& text) const {
  // The first match wins, so among duplicate texts the later ones are never found.
  for (int i = 0; i < Count(); ++i)
    if (Item(i) == text) return i;
  return -1;
}

std::string TMemoryComboBox::Item(int index) const {
  return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)] : std::string();
}

void TMemoryComboBox::Clear() {
  items_.clear();
  index_ = -1;
}

void FillInitialLists(TProfileControls& c) {
  c.ComboVideoCodec->Refill({"MPEG4", "XVid", "H264"}, 0);
  c.ComboVideoSize->Refill({"Original Video Size", "128 x 96   (SQCIF)", "160 x 120 (QVGA)", "176 x 120",
                            "176 x 144 (QCIF)", "192 x 144", "208 x 176", "220 x 176", "240 x 180", "320 x 200",
                            "320 x 240 (VGA)", "352 x 240", "352 x 288 (CIF)", "480 x 272", "480 x 360",
                            "480 x 480", "480 x 576", "624 x 352", "640 x 352", "640 x 480", "704 x 576 (CIF)",
                            "720 x 480", "720 x 576"},
                           0);
  // Shows 22 of the 23 sizes when the list drops down.
  c.ComboVideoSize->SetDropDownCount(22);
  // Index 5 selects "512 Kbps". The audio bitrate below starts on "128 Kbps" (index 7), and the
  // sampling rate on "44100 Hz" (index 5).
  c.ComboVideoBitrate->Refill({"128 Kbps", "192 Kbps", "200 Kbps", "216 Kbps", "384 Kbps", "512 Kbps", "640 Kbps",
                               "768 Kbps", "1000 Kbps", "1200 Kbps", "1500 Kbps", "2000 Kbps", "2500 Kbps"},
                              5);
  c.ComboVideoFramerate->Refill(
      {" Auto", "10.0 fps", "14.985 fps", "15.0 fps", "23.976 fps", "25.0 fps", "29.97 fps", "30.0 fps"}, 0);
  c.ComboAudioBitrate->Refill({"32 Kbps", "48 Kbps", "56 Kbps", "64 Kbps", "80 Kbps", "96 Kbps", "112 Kbps",
                               "128 Kbps", "160 Kbps", "192 Kbps"},
                              7);
  c.ComboSamplingRate->Refill({"11025 Hz", "12000 Hz", "16000 Hz", "22050 Hz", "32000 Hz", "44100 Hz", "48000 Hz"},
                              5);
  c.ComboAudioCodec->Clear();
  c.ComboAudioChannels->Refill({"Stereo", "Mono"}, 0);
  c.ComboAspectRatio->Refill({"Original", "4:3 (Standard", "16:9 (Wide Screen)"}, 0);
  FillComboOutputFormat(*c.ComboOutputFormat);
  // FillComboOutputFormat sets the count to its 24 items. This call comes after it and replaces
  // that count with 25.
  c.ComboOutputFormat->SetDropDownCount(25);
  c.OutputContainer.clear();
  c.LastOutputFormatIndex = 0;
}

TMemoryControls::TMemoryControls() {
  // The pointers must be set before FillInitialLists, which reaches every list through them.
  // Copying is deleted because a copy's pointers would still name the source's members.
  ComboOutputFormat = &OutputFormat;
  ComboVideoCodec = &VideoCodec;
  ComboVideoSize = &VideoSize;
  ComboVideoBitrate = &VideoBitrate;
  ComboVideoFramerate = &VideoFramerate;
  ComboAudioCodec = &AudioCodec;
  ComboAudioBitrate = &AudioBitrate;
  ComboAudioChannels = &AudioChannels;
  ComboSamplingRate = &SamplingRate;
  ComboAspectRatio = &AspectRatio;
  FillInitialLists(*this);
}

}  // namespace profiles
