/*
 * Holds the output format catalogue as one static list built on first use, with separator rows
 * between the groups. CatalogueCaptions and FillComboOutputFormat both read that list. IsSeparator
 * is how separator rows are told apart from captions.
 */
#include "profiles/FillComboOutputFormat.h"

namespace profiles {

// Contains the 14 spaces and four hyphens that IsSeparator looks for, so every separator row tests
// as one.
const std::string kSeparatorItem = std::string(14, ' ') + std::string(41, '-');

const std::vector<std::string>& CatalogueItems() {
  static const std::vector<std::string> items = {
      "Apple TV (Normal Quality) (*.mp4)",
      "Apple TV (Good Quality) (*.mp4)",
      kSeparatorItem,
      "Apple TV H264 (1280 x 720) (*.mp4)",
      "Apple TV H264 (640 x 480) (*.mp4)",
      "Apple TV H264 (320 x 240) (*.mp4)",
      kSeparatorItem,
      "iPhone (*.mp4)",
      "iPhone Extra (640 x 480) (*.mp4)",
      "iPhone Wide Screen (*.mp4)",
      "iPod (*.mp4)",
      "iPod Extra (640 x 480) (*.mp4)",
      "iPod Touch (*.mp4)",
      "iPod Touch Extra (640 x 480) (*.mp4)",
      "iPod Touch Wide Screen (*.mp4)",
      kSeparatorItem,
      "AAC - Advance Audio Coding (*.aac)",
      "M4A - Mpeg4 Audio File (*.m4a)",
      "MP3 - Mpeg Layer3 Audio (*.mp3)",
      "WAV - Waveform Audio (*.wav)",
      // Today's players, after the design's seventeen entries (whose indexes
      // stored settings keep).
      kSeparatorItem,
      "iPhone & iPad (1080p H.264) (*.mp4)",
      "Apple TV HD (1080p H.264, surround) (*.mp4)",
      "Apple TV 4K & iPhone (HEVC) (*.mp4)",
  };
  // The returned reference stays valid for the whole run of the program.
  return items;
}

std::vector<std::string> CatalogueCaptions() {
  std::vector<std::string> captions;
  for (const auto& item : CatalogueItems())
    if (!IsSeparator(item)) captions.push_back(item);
  return captions;
}

bool IsSeparator(const std::string& text) {
  // The mark may stand anywhere in the text, not only at its start.
  static const std::string mark = std::string(14, ' ') + "----";
  return text.find(mark) != std::string::npos;
}

void FillComboOutputFormat(IComboBox& comboOutputFormat) {
  comboOutputFormat.Clear();
  for (const auto& item : CatalogueItems()) comboOutputFormat.Add(item);
  // The drop-down count matches all 24 items, so every item shows when the list drops down.
  comboOutputFormat.SetDropDownCount(comboOutputFormat.Count());
  comboOutputFormat.SetItemIndex(0);
}

}  // namespace profiles
