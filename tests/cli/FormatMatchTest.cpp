// Format names and list values as users type them.
#include "cli/FormatMatch.h"

#include <gtest/gtest.h>

#include "profiles/FillComboOutputFormat.h"
#include "profiles/ItemLists.h"
#include "profiles/OutputFormats.h"

namespace {

std::vector<std::string> Table() {
  std::vector<std::string> captions;
  for (const auto& row : profiles::OutputFormats()) captions.push_back(row.Caption);
  return captions;
}

std::string Matched(const std::string& query, const std::vector<std::string>& captions) {
  const cli::TMatch match = cli::MatchFormat(query, captions);
  return match.Index < 0 ? "(" + std::to_string(match.Candidates.size()) + " candidates)"
                         : captions[static_cast<size_t>(match.Index)];
}

TEST(FormatMatch, ShortNamesAreUniqueOverTheWholeTable) {
  const std::vector<std::string> table = Table();
  std::set<std::string> names;
  for (const auto& caption : table) {
    const std::string name = cli::ShortName(caption, table);
    EXPECT_TRUE(names.insert(name).second) << name;
    EXPECT_EQ(Matched(name, table), caption) << name;
  }
  EXPECT_EQ(cli::ShortName("Apple TV H264 (1280 x 720) (*.mp4)", table), "apple-tv-h264-1280x720");
  EXPECT_EQ(cli::ShortName("MP3 - Mpeg Layer3 Audio (*.mp3)", table), "mp3");
  // Three rows start with "AVI": none takes the bare code.
  EXPECT_EQ(cli::ShortName("AVI - DivX Video (*.avi)", table), "avi-divx-video");
}

TEST(FormatMatch, CaptionsShortNamesPrefixesAndWords) {
  const std::vector<std::string> catalogue = profiles::CatalogueCaptions();
  const struct {
    const char* query;
    const char* caption;
  } cases[] = {
      {"ipod", "iPod (*.mp4)"},
      {"IPOD (*.MP4)", "iPod (*.mp4)"},
      {"iPod Touch", "iPod Touch (*.mp4)"},
      {"apple tv h264 720", "Apple TV H264 (1280 x 720) (*.mp4)"},
      {"apple-tv-h264-320", "Apple TV H264 (320 x 240) (*.mp4)"},
      {"wav", "WAV - Waveform Audio (*.wav)"},
      {"Mpeg4 audio", "M4A - Mpeg4 Audio File (*.m4a)"},
      {"iphone wide", "iPhone Wide Screen (*.mp4)"},
      {"apple tv", "(7 candidates)"},  // the five of the design and today's two
      {"iphone-1080p", "iPhone & iPad (1080p H.264) (*.mp4)"},
      {"appletv-hd", "Apple TV HD (1080p H.264, surround) (*.mp4)"},
      {"AppleTV-4K", "Apple TV 4K & iPhone (HEVC) (*.mp4)"},
      {"hevc", "Apple TV 4K & iPhone (HEVC) (*.mp4)"},
      {"appletv", "(2 candidates)"},
      {"ipod extra", "(2 candidates)"},
      {"zune", "(0 candidates)"},
      {"", "(0 candidates)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Matched(c.query, catalogue), c.caption) << c.query;
  EXPECT_EQ(Matched("zune avc", Table()), "Zune Mpeg4 AVC Video (*.mp4)");
}

TEST(FormatMatch, ValuesAsNumbersTextsOrPrefixes) {
  namespace lists = profiles::lists;
  const std::vector<std::string> channels = {"Stereo", "Mono"};
  const std::vector<std::string> sizes = {"Original Video Size", "320 x 240 (QVGA)", "640 x 480 (VGA)"};
  const std::vector<std::string> codecs = {"MPEG4", "H264", "Xvid"};
  const struct {
    std::vector<std::string> items;
    const char* query;
    int index;
  } cases[] = {
      {lists::DeviceVideoBitrates(), "1500", 3},
      {lists::DeviceVideoBitrates(), "1500k", 3},
      {lists::DeviceVideoBitrates(), "1500000", 3},
      {lists::DeviceVideoBitrates(), "1500 kbps", 3},
      {lists::DeviceVideoBitrates(), "1500 KBPS", 3},
      {lists::DeviceVideoBitrates(), "1600", -1},
      {lists::WavSamplingRates(), "8000 Hz", 0},
      {lists::WavSamplingRates(), "44100", 4},
      {lists::WavSamplingRates(), "44.1k", 4},
      {lists::FrameRates(), "25", 4},
      {lists::FrameRates(), "29.97", 5},
      {lists::FrameRates(), "auto", 0},
      {channels, "2", 0},
      {channels, "mono", 1},
      {channels, "3", -1},
      {sizes, "640x480", 2},
      {sizes, "640 X 480", 2},
      {sizes, "orig", 0},
      {sizes, "800x600", -1},
      {codecs, "h264", 1},
      {codecs, "x", 2},
      {codecs, "", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(cli::MatchItem(c.query, c.items).Index, c.index) << c.query;
}

}  // namespace
