// The catalogue, the format table, the change handler's separator rule and
// the open dialog filter.
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "profiles/FillComboOutputFormat.h"
#include "profiles/OpenDialogFilter.h"
#include "profiles/OutputFormats.h"

namespace {

using namespace profiles;

// The design's twenty items keep their places; today's Apple rows follow
// after a separator.
TEST(Catalogue, HoldsTwentyItemsWithSeparatorsBetweenTheGroupsThenTodaysRows) {
  // The left-over item must be cleared: the count below is 24, not 25, and the selection is put
  // back to the first entry.
  TMemoryComboBox combo;
  combo.Add("left over");
  combo.SetItemIndex(0);
  FillComboOutputFormat(combo);
  // Twenty-four entries in all, four of them separators (at 2, 6, 15 and 20), so DropDownCount
  // shows the whole list without scrolling.
  ASSERT_EQ(combo.Count(), 24);
  EXPECT_EQ(combo.DropDownCount(), 24);
  EXPECT_EQ(combo.ItemIndex(), 0);
  EXPECT_EQ(combo.Text(), "Apple TV (Normal Quality) (*.mp4)");
  // Exactly these four indices pass IsSeparator; every other entry is a selectable caption.
  for (int i = 0; i < combo.Count(); ++i)
    EXPECT_EQ(IsSeparator(combo.Item(i)), i == 2 || i == 6 || i == 15 || i == 20) << i;
  // A separator's text is 14 spaces then 41 hyphens, which meets the mark tested below.
  EXPECT_EQ(combo.Item(2), std::string(14, ' ') + std::string(41, '-'));
  EXPECT_EQ(combo.Item(3), "Apple TV H264 (1280 x 720) (*.mp4)");
  EXPECT_EQ(combo.Item(7), "iPhone (*.mp4)");
  EXPECT_EQ(combo.Item(14), "iPod Touch Wide Screen (*.mp4)");
  EXPECT_EQ(combo.Item(19), "WAV - Waveform Audio (*.wav)");
  EXPECT_EQ(combo.Item(21), "iPhone & iPad (1080p H.264) (*.mp4)");
  EXPECT_EQ(combo.Item(22), "Apple TV HD (1080p H.264, surround) (*.mp4)");
  EXPECT_EQ(combo.Item(23), "Apple TV 4K & iPhone (HEVC) (*.mp4)");
}

TEST(Catalogue, SeparatorMarkIsFourteenSpacesThenFourHyphens) {
  EXPECT_TRUE(IsSeparator(std::string(14, ' ') + "----"));
  // The mark is found anywhere in the text, not only at its start: here it begins after "x" and
  // the first space.
  EXPECT_TRUE(IsSeparator("x" + std::string(15, ' ') + "-----"));
  // One space short or one hyphen short is not a separator.
  EXPECT_FALSE(IsSeparator(std::string(13, ' ') + "----"));
  EXPECT_FALSE(IsSeparator(std::string(14, ' ') + "---"));
  EXPECT_FALSE(IsSeparator("AAC - Advance Audio Coding (*.aac)"));
}

TEST(FormatTable, EveryCatalogueEntryHasOneRowAndRowsAreUnique) {
  std::set<std::string> captions;
  std::set<int> numbers;
  // Both the caption and the profile number must be unique over the whole table, not just the
  // catalogue's entries.
  for (const auto& row : OutputFormats()) {
    EXPECT_TRUE(captions.insert(row.Caption).second) << row.Caption;
    EXPECT_TRUE(numbers.insert(row.Profile).second) << row.Profile;
  }
  // The table holds 65 rows, more than the 20 catalogue captions checked below.
  EXPECT_EQ(OutputFormats().size(), 65u);
  // Containers for a sample of rows; "BlackBerry AMR Audio" has no extension in its caption and
  // must still be found.
  const std::vector<std::pair<std::string, std::string>> containers = {
      {"Apple TV (Normal Quality) (*.mp4)", "MP4"}, {"iPod Touch Wide Screen (*.mp4)", "MP4"},
      {"AAC - Advance Audio Coding (*.aac)", "AAC"}, {"M4A - Mpeg4 Audio File (*.m4a)", "M4A"},
      {"MP3 - Mpeg Layer3 Audio (*.mp3)", "MP3"},   {"WAV - Waveform Audio (*.wav)", "WAV"},
      {"BlackBerry AMR Audio", "AMR"},              {"3G2 - Mobile Video Format (*.3g2)", "3G2"}};
  for (const auto& [caption, container] : containers) {
    const TheAVCodec* row = FindOutputFormat(caption);
    ASSERT_NE(row, nullptr) << caption;
    EXPECT_EQ(row->Container, container);
  }
  // Each catalogue caption must resolve to a row whose profile number has a routine to apply it.
  for (const auto& caption : CatalogueCaptions()) {
    ASSERT_NE(FindOutputFormat(caption), nullptr) << caption;
    EXPECT_TRUE(HasProfileRoutine(FindOutputFormat(caption)->Profile)) << caption;
  }
  EXPECT_EQ(CatalogueCaptions().size(), 20u);
  // Exact, case-sensitive, whole caption.
  EXPECT_EQ(FindOutputFormat("ipod (*.mp4)"), nullptr);
  EXPECT_EQ(FindOutputFormat("iPod (*.mp4) "), nullptr);
}

TEST(ChangeHandler, SeparatorKeepsThePreviousEntryAndItsProfile) {
  TMemoryControls c;
  // A valid choice returns true and is remembered as the entry to fall back to.
  c.OutputFormat.SetItemIndex(10);  // iPod
  ASSERT_TRUE(ComboOutputFormatChange(c));
  EXPECT_EQ(c.LastOutputFormatIndex, 10);
  // Mono is set by hand, so any re-applying of the profile would show as a reset to its default.
  c.AudioChannels.SetItemIndex(1);
  const auto sizes = c.VideoSize.Items();

  // Choosing a separator returns false and moves the selection back to 10 without re-applying:
  // sizes, channels and container stay as they were.
  c.OutputFormat.SetItemIndex(15);  // a separator
  EXPECT_FALSE(ComboOutputFormatChange(c));
  EXPECT_EQ(c.OutputFormat.ItemIndex(), 10);
  EXPECT_EQ(c.VideoSize.Items(), sizes);
  EXPECT_EQ(c.AudioChannels.Text(), "Mono");
  EXPECT_EQ(c.OutputContainer, "MP4");
}

TEST(ChangeHandler, SeparatorBeforeAnyChoiceSelectsTheFirstEntry) {
  TMemoryControls c;
  // Index 2 is a separator picked before any valid choice: the selection falls to index 0, but no
  // profile is applied and the codec list keeps its starting items.
  c.OutputFormat.SetItemIndex(2);
  EXPECT_FALSE(ComboOutputFormatChange(c));
  EXPECT_EQ(c.OutputFormat.ItemIndex(), 0);
  EXPECT_EQ(c.OutputContainer, "");  // nothing was applied
  EXPECT_EQ(c.VideoCodec.Items(), (std::vector<std::string>{"MPEG4", "XVid", "H264"}));
}

TEST(ChangeHandler, ReapplyingAnEntryRestoresItsDefaults) {
  TMemoryControls c;
  // Running the handler again on the same entry puts back its defaults, undoing the three edits.
  c.OutputFormat.SetItemIndex(8);  // iPhone Extra
  ComboOutputFormatChange(c);
  c.VideoCodec.SetItemIndex(1);
  c.VideoBitrate.SetItemIndex(0);
  c.AudioChannels.SetItemIndex(1);
  ComboOutputFormatChange(c);
  EXPECT_EQ(c.VideoCodec.Text(), "MPEG4");
  EXPECT_EQ(c.VideoBitrate.Text(), "1500 Kbps");
  EXPECT_EQ(c.AudioChannels.Text(), "Stereo");
}

TEST(ChangeHandler, UnmatchedTextAppliesNothingAndReadsNothing) {
  TMemoryControls c;
  c.OutputFormat.SetItemIndex(16);  // AAC
  ComboOutputFormatChange(c);
  // Index 25 lies past the 24 entries, so no caption matches: ApplyOutputProfile keeps the AAC
  // state and ReadOutputProfile leaves the options at their empty and -1 defaults.
  c.OutputFormat.SetItemIndex(25);  // beyond the list: nothing selected
  const auto codecs = c.AudioCodec.Items();
  ApplyOutputProfile(c);
  EXPECT_EQ(c.OutputContainer, "AAC");
  EXPECT_EQ(c.AudioCodec.Items(), codecs);
  component::TOutputOptions options;
  ReadOutputProfile(c, options);
  EXPECT_EQ(options.AudioCodec, "");
  EXPECT_EQ(options.AudioBitrate, -1);
}

TEST(OpenDialogFilter, PairsInOrderWithTheirExactSpacing) {
  const std::string filter = OpenDialogFilter();
  // 48 bars make 24 description and pattern pairs, each pattern ending with its own bar.
  EXPECT_EQ(std::count(filter.begin(), filter.end(), '|'), 48);
  // rfind from position 0 checks that the filter starts with this text; the space in "; *.qt;" is
  // part of it.
  EXPECT_EQ(filter.rfind("All Supported Files|*.avi;*.mpeg;*.mpg;*.mpa;*.m1v;*.mv2;*.wma;*.wmv;*.asf;*.asx;*.mov; *.qt;",
                         0),
            0u);
  // The irregular spacing inside the patterns is kept exactly as listed.
  EXPECT_NE(filter.find("*.mjpeg;*.ac3; *.gif; *.swf; *.flv|3GPP Files (*.3gp)|*.3gp|"), std::string::npos);
  EXPECT_NE(filter.find("|Monkey Audio Files (*.ape, *.cue)|*.ape;*.cue|"), std::string::npos);
  EXPECT_NE(filter.find("|RealMedia Files (*.rm, *.rmvb, *.ram, *.ra)|*.rm; *.rmvb; *.ram; *.ra|"),
            std::string::npos);
  const std::string last = "WAV Files (*.wav, *.au, *.aiff)|*.wav; *.au; *.aiff|"
                           "Windows Media Files(*.wma, *.wmv, *.asf, *.asx)|*.wma;*.wmv;*.asf;*.asx|";
  // The filter ends with these two pairs, the last bar included.
  EXPECT_EQ(filter.substr(filter.size() - last.size()), last);
  // The "All Supported Files" patterns leave out the Monkey Audio files.
  EXPECT_EQ(filter.substr(0, filter.find("|3GPP")).find("*.ape"), std::string::npos);
}

}  // namespace
