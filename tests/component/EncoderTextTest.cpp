// The encoder settings given as option text ("vb=900k", "level=30"): each
// reaches the opened encoder as the number the library reads from the text;
// the record's rates win over the text, the text over the device's choice.
// Read back from the outputs: libx264 writes the settings it was opened with
// into the stream ("options: ... bitrate=900 ... keyint=12"), the decoder
// reports the level, B-pictures and reference frames, and an MP3 at a fixed
// rate shows its rate in its size.
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>

#include "ComponentTest.h"
#include "Fixtures.h"
#include "Playback.h"
#include "component/MediaConverter.h"

namespace componenttest {
namespace {

using Settings = std::map<std::string, std::string>;

// The "name=value" settings libx264 wrote into the file; empty without them.
Settings X264Settings(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const size_t start = bytes.find("options: ");
  if (start == std::string::npos) return {};
  std::istringstream words(bytes.substr(start + 9, bytes.find('\0', start) - start - 9));
  Settings settings;
  for (std::string word; words >> word;)
    if (const size_t equals = word.find('='); equals != std::string::npos)
      settings[word.substr(0, equals)] = word.substr(equals + 1);
  return settings;
}

std::string At(const Settings& settings, const std::string& name) {
  const auto found = settings.find(name);
  return found == settings.end() ? "(none)" : found->second;
}

// A camera-like source: 29.97 fps, 48 kHz stereo, an odd length.
std::filesystem::path Source() {
  fixtures::ClipSpec spec = fixtures::H264AacMp4Spec();
  spec.name = "encoder-text";
  spec.frameRate = {30000, 1001};
  spec.audio.sampleRate = 48000;
  spec.seconds = 1.3;
  return fixtures::MakeClip(spec);
}

struct Case {
  const char* name;
  std::string text;  // the option text, one "name=value" a line
  std::function<void(component::TOutputOptions&)> record = {};
  std::function<void(const Settings& x264, const fixtures::Playback& play)> check;
  const char* logged = nullptr;  // a line the task logs
};

class EncoderTextTest : public ComponentTest {};

TEST_F(EncoderTextTest, TextOptionsReachTheOpenedEncoder) {
  const std::vector<Case> cases = {
      {"rates caps gop frames level audio", "vb=900k\nmaxrate=1M\nbufsize=2M\ng=12\nbf=0\nrefs=2\nlevel=30\nab=96k",
       nullptr,
       [](const Settings& x264, const fixtures::Playback& play) {
         EXPECT_EQ(At(x264, "bitrate"), "900");
         EXPECT_EQ(At(x264, "vbv_maxrate"), "1000");
         EXPECT_EQ(At(x264, "vbv_bufsize"), "2000");
         EXPECT_EQ(At(x264, "keyint"), "12");
         EXPECT_EQ(At(x264, "bframes"), "0");
         EXPECT_EQ(At(x264, "ref"), "2");
         const fixtures::StreamReport* video = play.report.First(AVMEDIA_TYPE_VIDEO);
         ASSERT_NE(video, nullptr);
         EXPECT_EQ(video->level, 30);
         EXPECT_EQ(video->bFrames, 0);
         EXPECT_EQ(video->referenceFrames, 2);
         EXPECT_NEAR(play.audioBitRate, 96000, 96000 * 0.05);
       }},
      {"b is the video's", "b=1.5M", nullptr,
       [](const Settings& x264, const fixtures::Playback&) { EXPECT_EQ(At(x264, "bitrate"), "1500"); }},
      {"an expression", "vb=300k*2\nrefs=1+2", nullptr,
       [](const Settings& x264, const fixtures::Playback&) {
         EXPECT_EQ(At(x264, "bitrate"), "600");
         EXPECT_EQ(At(x264, "ref"), "3");
       }},
      {"a bad value is refused, the encoder keeps its own", "g=twelve", nullptr,
       [](const Settings& x264, const fixtures::Playback&) { EXPECT_EQ(At(x264, "keyint"), "250"); },
       "Value 'twelve' of option 'g' refused; ignored"},
      // (libmp3lame takes a rate below 1 kb/s as its own default.)
      {"a rate below 1000 is warned of", "ab=900", nullptr, [](const Settings&, const fixtures::Playback&) {},
       "WARNING: The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s"},
      {"the record's rate wins over the text", "vb=900k\nmaxrate=3M\nbufsize=2M",
       [](component::TOutputOptions& options) {
         options.VideoBitrate = 600000;
         options.VideoMaxRate = 700000;
         options.VideoBufSize = 1400000;
       },
       [](const Settings& x264, const fixtures::Playback&) {
         EXPECT_EQ(At(x264, "bitrate"), "600");
         EXPECT_EQ(At(x264, "vbv_maxrate"), "700");
         EXPECT_EQ(At(x264, "vbv_bufsize"), "1400");
       }},
      {"the device's level and B-frames apply without text", "",
       [](component::TOutputOptions& options) {
         options.Encoder.Level = 31;
         options.Encoder.BFrames = 0;
       },
       [](const Settings& x264, const fixtures::Playback& play) {
         EXPECT_EQ(At(x264, "bframes"), "0");
         EXPECT_EQ(play.report.First(AVMEDIA_TYPE_VIDEO)->level, 31);
       }},
      {"the user's level and B-frames win over the device's", "level=30\nbf=2",
       [](component::TOutputOptions& options) {
         options.Encoder.Level = 31;
         options.Encoder.BFrames = 0;
       },
       [](const Settings& x264, const fixtures::Playback& play) {
         EXPECT_EQ(At(x264, "bframes"), "2");
         EXPECT_EQ(play.report.First(AVMEDIA_TYPE_VIDEO)->level, 30);
       }},
  };

  const std::filesystem::path source = Source();
  for (size_t i = 0; i < cases.size(); ++i) {
    component::TOutputOptions options;
    options.VideoCodec = "libx264";
    options.AudioCodec = "libmp3lame";
    options.ExtraOptions = cases[i].text;
    if (cases[i].record) cases[i].record(options);
    ASSERT_EQ(AddTask(source, "out" + std::to_string(i) + ".mp4", &options), static_cast<int>(i)) << cases[i].name;
  }
  converter->RunTasks(2);
  ASSERT_TRUE(events.WaitForFinalNotice(120s));
  const std::vector<LogNotice> logs = events.Logs();
  for (const TerminateNotice& notice : events.Terminates()) {
    if (notice.index < 0) continue;
    EXPECT_TRUE(notice.finished) << cases[notice.index].name << ": " << notice.message;
  }

  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::filesystem::path output = outputDir / ("out" + std::to_string(i) + ".mp4");
    const fixtures::Playback play = fixtures::Play(output);
    // Every output plays whole: 39 pictures and 1.3 s of sound.
    EXPECT_TRUE(play.Clean()) << play.Describe();
    EXPECT_EQ(play.pictures, 39) << play.Describe();
    EXPECT_NEAR(play.audioSeconds, 1.3, 0.06) << play.Describe();
    const Settings x264 = X264Settings(output);
    ASSERT_FALSE(x264.empty());
    cases[i].check(x264, play);
    if (cases[i].logged) {
      bool found = false;
      for (const LogNotice& line : logs) found |= line.index == static_cast<int>(i) && line.text == cases[i].logged;
      EXPECT_TRUE(found) << cases[i].logged;
    }
  }
}

}  // namespace
}  // namespace componenttest
