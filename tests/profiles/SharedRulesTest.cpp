// The rules the window and the command line share: output names, row texts,
// aspect text and the volume table.
#include <unistd.h>

#include <climits>
#include <clocale>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "profiles/RatioText.h"
#include "profiles/OutputName.h"
#include "profiles/RowTexts.h"
#include "profiles/Volume.h"

namespace {

namespace fs = std::filesystem;
using namespace profiles;

// Each test gets its own folder under the system temp folder, named from the process id and the
// test's name, so neither two runs at once nor two tests in one run see each other's files when
// the dash-N rule counts existing names.
class OutputNames : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("quorvane-names-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir / "in");
  }
  // Removes the folder with everything in it, so files touched in one test never push up the
  // numbers in the next.
  void TearDown() override { fs::remove_all(dir); }
  // Writes one byte: the naming rules only ask whether a path exists.
  void Touch(const std::string& name) { std::ofstream(dir / name) << "x"; }
  std::string D() const { return dir.string(); }

  fs::path dir;
};

// The dash-N rule appends "-1", "-2" and so on before the extension until a name is free: with
// clip.mp4 and clip-1.mp4 present, the first free name is clip-2.mp4.
TEST_F(OutputNames, DashNRuleSkipsExistingFiles) {
  EXPECT_EQ(UniqueOutputName(D() + "/clip.avi", ".mp4"), D() + "/clip.mp4");
  Touch("clip.mp4");
  Touch("clip-1.mp4");
  EXPECT_EQ(UniqueOutputName(D() + "/clip.avi", ".mp4"), D() + "/clip-2.mp4");
  // Only the input's name part is kept and put in the given folder; with the flag false the dash-N
  // rule applies, with it true the plain name comes back even though clip.mp4 exists.
  EXPECT_EQ(OutputFileName(D(), "/elsewhere/clip.avi", ".mp4", false, {}), D() + "/clip-2.mp4");
  EXPECT_EQ(OutputFileName(D(), "/elsewhere/clip.avi", ".mp4", true, {}), D() + "/clip.mp4");
  // A folder of that name counts as existing too.
  fs::create_directory(dir / "clip-2.mp4");
  EXPECT_EQ(UniqueOutputName(D() + "/clip.avi", ".mp4"), D() + "/clip-3.mp4");
}

TEST_F(OutputNames, ExtensionsAndDotsInFolders) {
  // The format's caption text is lowercased and given a leading dot.
  EXPECT_EQ(OutputExtension("MP4"), ".mp4");
  EXPECT_EQ(OutputExtension("M4A"), ".m4a");
  // Only a dot in the last path part starts an extension, and only the last extension is replaced:
  // x.tar.gz becomes x.tar.wav.
  EXPECT_EQ(ChangeFileExt("/a.b/noext", ".mp3"), "/a.b/noext.mp3");
  EXPECT_EQ(ChangeFileExt("/a/x.tar.gz", ".wav"), "/a/x.tar.wav");
  EXPECT_EQ(NamePart("/a/b/c.avi"), "c.avi");
  EXPECT_EQ(OutputFileName(D(), "/a.b/noext", ".mp3", true, {}), D() + "/noext.mp3");
  // The folder is used as given: a trailing separator doubles.
  EXPECT_EQ(OutputFileName(D() + "/", "/x/clip.avi", ".aac", true, {}), D() + "//clip.aac");
}

// The minutes are cut off before the seconds are rounded, so 59.5 gives 0 minutes and rounds to 60
// seconds with no carry, while 60.5 gives 1 minute and rounds 0.5 down to 0.
TEST(RowTexts, FormatDuration) {
  const std::vector<std::pair<double, std::string>> cases = {
      {5025, "01:23:45"}, {59, "00:00:59"}, {360000, "100:00:00"}, {0, "00:00:00"},
      {59.5, "00:00:60"},  // seconds round half to even after the minutes are cut
      {60.5, "00:01:00"}, {-5, "00:00:-05"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatDuration(':', seconds), text) << seconds;
  EXPECT_EQ(FormatDuration('.', 3723), "01.02.03");
}

TEST(RowTexts, DurationAndFrameRateTexts) {
  // Takes microseconds and drops the fraction of a second: 5025999999 us is 5025 s, which is
  // 01:23:45.
  EXPECT_EQ(DurationText(5025LL * 1000000 + 999999), "01:23:45");
  EXPECT_EQ(DurationText(360000LL * 1000000), "100:00:00");
  // LLONG_MIN stands for an unknown duration.
  EXPECT_EQ(DurationText(LLONG_MIN), "Unknown");
  EXPECT_EQ(DurationText(-1), "00:00:00");  // truncates toward zero
  // The rate is num/den to two decimals: 30000/1001 is 29.970 and 24000/1001 is 23.976, giving
  // 29.97 and 23.98; a zero denominator gives an empty text.
  const std::vector<std::tuple<int, int, std::string>> rates = {
      {25, 1, "25"}, {30000, 1001, "29.97"}, {24000, 1001, "23.98"}, {15, 1, "15"}, {15000, 1001, "14.99"},
      {1, 8, "0.12"},  // 12.5 hundredths round to the even 12
      {25, 0, ""}};
  for (const auto& [num, den, text] : rates) EXPECT_EQ(FrameRateText(num, den), text) << num << "/" << den;
}

TEST(AspectText, OriginalFromTheVideoSizeCell) {
  // Width over height to at most four decimals with trailing zeros dropped (720/480 gives 1.5); a
  // cell that is blank, has no height or a zero height, or holds no numbers gives 1.3333.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"640x480", "1.3333"}, {"1280x720", "1.7778"}, {"720x480", "1.5"}, {" 320x240 ", "1.3333"},
      {" ", "1.3333"},       {"", "1.3333"},         {"640x0", "1.3333"}, {"abc", "1.3333"},
      {"12x", "1.3333"},     {"176x144", "1.2222"},  {"100x300", "0.3333"}};
  for (const auto& [cell, text] : cases) EXPECT_EQ(OriginalAspectText(cell), text) << "[" << cell << "]";
  // Choice 1 gives "4:3" and 2 gives "16:9"; 0 gives the original ratio from the size cell and
  // ignores the third text; -1 returns the third text as it is.
  EXPECT_EQ(AspectRatioFor(1, "1280x720", ""), "4:3");
  EXPECT_EQ(AspectRatioFor(2, "640x480", ""), "16:9");
  EXPECT_EQ(AspectRatioFor(0, "1280x720", "16:9"), "1.7778");
  EXPECT_EQ(AspectRatioFor(-1, "1280x720", "kept"), "kept");
}

// The texts the engine reads keep "." under a locale that writes decimals
// with a comma (the window runs in the user's locale).
TEST(AspectText, CommaDecimalLocale) {
  // Copied into a string because the text setlocale returns can be overwritten by the next
  // setlocale call.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "scripts/deps.sh makes the de_DE.UTF-8 locale";
  EXPECT_EQ(OriginalAspectText("1280x720"), "1.7778");
  EXPECT_EQ(OriginalAspectText("720x480"), "1.5");
  EXPECT_EQ(FrameRateText(30000, 1001), "29.97");
  // Restores the earlier numeric locale so later tests run as before.
  std::setlocale(LC_NUMERIC, before.c_str());
}

// Eleven positions, 0 to 10, each labelled position times 20 percent; position 5 (100%) is level
// 255.
TEST(Volume, TrackBarTable) {
  const int levels[] = {1, 50, 100, 150, 200, 255, 300, 350, 400, 450, 600};
  for (int position = 0; position <= 10; ++position) {
    EXPECT_EQ(VolumeForPosition(position).Level, levels[position]);
    EXPECT_EQ(VolumeForPosition(position).Label, std::to_string(position * 20) + "%");
    EXPECT_EQ(VolumePositionOfPercent(position * 20), position);
  }
  // Past either end: position 11 has no label and -1 falls back to the 100% level; percents that
  // are no multiple of 20, or above 200, have no position.
  EXPECT_EQ(VolumeForPosition(11).Label, "");
  EXPECT_EQ(VolumeForPosition(-1).Level, 255);
  EXPECT_EQ(VolumePositionOfPercent(50), -1);
  EXPECT_EQ(VolumePositionOfPercent(220), -1);
}

}  // namespace
