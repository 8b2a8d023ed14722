// Each catalogue entry's lists and defaults, and what its reading makes of
// them at conversion time.
#include <gtest/gtest.h>

#include "profiles/FillComboOutputFormat.h"
#include "profiles/GetAudioVideoCodec.h"
#include "profiles/GetFrameSizeOOP.h"
#include "profiles/OutputFormats.h"
#include "profiles/formats/Profiles.h"

namespace {

using namespace profiles;
using Items = std::vector<std::string>;

// The five-item bitrate list of the MPEG4 device entries: Apple TV quality, iPhone and iPod.
const Items kDeviceBitrates = {"512 Kbps", "800 Kbps", "1200 Kbps", "1500 Kbps", "2500 Kbps"};
// The eight-item list of the Apple TV H264 entries; a later test checks that count after an audio
// entry.
const Items kH264Bitrates = {"512 Kbps",  "800 Kbps",  "1200 Kbps", "1500 Kbps",
                             "2000 Kbps", "2500 Kbps", "4000 Kbps", "7000 Kbps"};
// Thirteen audio bitrates, shared by the video entries and by the audio entries chosen after
// another entry.
const Items kAudioBitrates = {"32 Kbps",  "40 Kbps",  "48 Kbps",  "64 Kbps",  "80 Kbps",  "96 Kbps", "112 Kbps",
                              "128 Kbps", "160 Kbps", "192 Kbps", "224 Kbps", "256 Kbps", "320 Kbps"};
// Every video entry fills this list, but the reading never copies the chosen rate into FrameRate.
const Items kFrameRates = {"Auto", "14.985 fps", "15.0 fps", "23.975 fps", "25.0 fps", "29.97 fps", "30.0 fps"};
// Single space before "Hz" throughout; the WAV list differs only by two spaces in "8000  Hz".
const Items kSamplingRates = {"8000 Hz",  "16000 Hz", "22050 Hz", "32000 Hz",
                              "44100 Hz", "48000 Hz", "54000 Hz", "96000 Hz"};

// The user's choice of an entry in the output format list.
void Choose(TMemoryControls& c, const std::string& caption) {
  // The ASSERTs inside this void helper end only the helper, so each caller wraps nothing and
  // simply continues after a failure.
  c.OutputFormat.SetItemIndex(c.OutputFormat.IndexOf(caption));
  ASSERT_GE(c.OutputFormat.ItemIndex(), 0) << caption;
  ASSERT_TRUE(ComboOutputFormatChange(c));
}

// Expected lists and defaults for one entry, plus what ReadOutputProfile gives at those defaults.
// resetsChannelsAndAspect tells whether choosing the entry puts channels back to "Stereo" and the
// aspect back to index 0. audioChannels is the expected reading.
struct VideoEntry {
  std::string caption;
  Items codecs;
  std::string size, videoBitrate, frameRate, audioBitrate, samplingRate;
  bool resetsChannelsAndAspect;
  Items videoBitrates;
  // What the reading gives at these defaults.
  std::string videoCodec, frameSize;
  int audioChannels;
};

const std::vector<VideoEntry> kVideoEntries = {
    {"Apple TV (Normal Quality) (*.mp4)", {"MPEG4"}, "640 x 480", "1200 Kbps", "Auto", "96 Kbps", "44100 Hz", true,
     kDeviceBitrates, "mpeg4", "640x480", -1},
    {"Apple TV (Good Quality) (*.mp4)", {"MPEG4"}, "640 x 480", "1500 Kbps", "Auto", "128 Kbps", "44100 Hz", true,
     kDeviceBitrates, "mpeg4", "640x480", -1},
    {"Apple TV H264 (1280 x 720) (*.mp4)", {"H264"}, "1280 x 720", "2500 Kbps", "23.975 fps", "64 Kbps", "48000 Hz",
     true, kH264Bitrates, "libx264", "1280x720", -1},
    {"Apple TV H264 (640 x 480) (*.mp4)", {"H264"}, "640 x 480", "2000 Kbps", "29.97 fps", "64 Kbps", "48000 Hz",
     true, kH264Bitrates, "libx264", "640x480", -1},
    {"Apple TV H264 (320 x 240) (*.mp4)", {"H264"}, "320 x 240", "1200 Kbps", "29.97 fps", "64 Kbps", "48000 Hz",
     true, kH264Bitrates, "libx264", "320x240", -1},
    {"iPhone (*.mp4)", {"MPEG4", "H264"}, "480 x 320", "1200 Kbps", "Auto", "80 Kbps", "44100 Hz", true,
     kDeviceBitrates, "mpeg4", "480x320", 2},
    {"iPhone Extra (640 x 480) (*.mp4)", {"MPEG4", "H264"}, "640 x 480", "1500 Kbps", "Auto", "128 Kbps", "44100 Hz",
     true, kDeviceBitrates, "mpeg4", "640x480", 2},
    {"iPhone Wide Screen (*.mp4)", {"MPEG4", "H264"}, "720 x 480", "1500 Kbps", "Auto", "128 Kbps", "44100 Hz", true,
     kDeviceBitrates, "mpeg4", "720x480", 2},
    {"iPod (*.mp4)", {"MPEG4", "H264"}, "320 x 240", "512 Kbps", "Auto", "64 Kbps", "44100 Hz", false,
     kDeviceBitrates, "mpeg4", "320x240", -1},
    {"iPod Extra (640 x 480) (*.mp4)", {"MPEG4", "H264"}, "640 x 480", "1500 Kbps", "Auto", "64 Kbps", "44100 Hz",
     false, kDeviceBitrates, "mpeg4", "640x480", -1},
    {"iPod Touch (*.mp4)", {"MPEG4", "H264"}, "480 x 320", "1200 Kbps", "Auto", "80 Kbps", "44100 Hz", false,
     kDeviceBitrates, "mpeg4", "480x320", -1},
    {"iPod Touch Extra (640 x 480) (*.mp4)", {"MPEG4", "H264"}, "640 x 480", "1500 Kbps", "Auto", "80 Kbps",
     "44100 Hz", false, kDeviceBitrates, "mpeg4", "640x480", -1},
    {"iPod Touch Wide Screen (*.mp4)", {"MPEG4", "H264"}, "720 x 406", "1500 Kbps", "Auto", "128 Kbps", "44100 Hz",
     true, kDeviceBitrates, "mpeg4", "720x406", -1},
};

// std::stoi stops at the first non-digit, so "1200 Kbps" gives 1200 and then 1200000.
int KbpsOf(const std::string& text) { return std::stoi(text) * 1000; }

TEST(AppleProfiles, ListsDefaultsAndReadingOfEveryEntry) {
  for (const auto& e : kVideoEntries) {
    SCOPED_TRACE(e.caption);
    TMemoryControls c;
    // Runs the change handler once with nothing chosen, filling the initial lists; its result is
    // ignored here.
    ComboOutputFormatChange(c);
    // A user's choices before the entry: "Mono" and "16:9".
    c.AudioChannels.SetItemIndex(1);
    c.AspectRatio.SetItemIndex(2);
    Choose(c, e.caption);

    EXPECT_EQ(c.OutputContainer, "MP4");
    EXPECT_EQ(c.VideoCodec.Items(), e.codecs);
    EXPECT_EQ(c.VideoCodec.ItemIndex(), 0);
    EXPECT_EQ(c.AudioCodec.Items(), Items{"mpeg4aac"});
    EXPECT_EQ(c.AudioCodec.ItemIndex(), 0);
    EXPECT_EQ(c.VideoSize.Items(), Items{e.size});
    EXPECT_EQ(c.VideoSize.Text(), e.size);
    EXPECT_EQ(c.VideoBitrate.Items(), e.videoBitrates);
    EXPECT_EQ(c.VideoBitrate.Text(), e.videoBitrate);
    EXPECT_EQ(c.VideoFramerate.Items(), kFrameRates);
    EXPECT_EQ(c.VideoFramerate.Text(), e.frameRate);
    EXPECT_EQ(c.AudioBitrate.Items(), kAudioBitrates);
    EXPECT_EQ(c.AudioBitrate.Text(), e.audioBitrate);
    EXPECT_EQ(c.SamplingRate.Items(), kSamplingRates);
    EXPECT_EQ(c.SamplingRate.Text(), e.samplingRate);
    // Entries that do not reset keep the earlier "Mono" and aspect index 2; the others show
    // "Stereo" and index 0.
    EXPECT_EQ(c.AudioChannels.Text(), e.resetsChannelsAndAspect ? "Stereo" : "Mono");
    EXPECT_EQ(c.AspectRatio.ItemIndex(), e.resetsChannelsAndAspect ? 0 : 2);
    EXPECT_EQ(c.AudioChannels.Items(), (Items{"Stereo", "Mono"}));

    // The reading at these defaults (channels "Stereo" for a fair comparison).
    c.AudioChannels.SetItemIndex(0);
    component::TOutputOptions o;
    ReadOutputProfile(c, o);
    EXPECT_EQ(o.VideoCodec, e.videoCodec);
    EXPECT_EQ(o.AudioCodec, "libfaac");
    EXPECT_EQ(o.FrameSize, e.frameSize);
    EXPECT_EQ(o.VideoBitrate, KbpsOf(e.videoBitrate));
    EXPECT_EQ(o.AudioBitrate, KbpsOf(e.audioBitrate));
    EXPECT_EQ(o.AudioSampleRate, std::stoi(e.samplingRate));
    // The iPhone entries read 2 channels; every other entry reads -1 even with "Stereo" chosen.
    EXPECT_EQ(o.AudioChannels, e.audioChannels);
    EXPECT_FALSE(o.DisableVideo);
    EXPECT_EQ(o.FrameRate, "");  // the frame-rate list reaches no field
  }
}

// The reset depends on the entry, not on the order of choices: iPod keeps a "Mono" set after Apple
// TV, and iPod Touch Wide Screen then undoes it.
TEST(AppleProfiles, iPodKeepsMonoWhileiPodTouchWideScreenResetsIt) {
  TMemoryControls c;
  Choose(c, "Apple TV (Normal Quality) (*.mp4)");
  c.AudioChannels.SetItemIndex(1);
  Choose(c, "iPod (*.mp4)");
  EXPECT_EQ(c.AudioChannels.Text(), "Mono");
  component::TOutputOptions o;
  ReadOutputProfile(c, o);
  EXPECT_EQ(o.AudioChannels, -1);  // the device reading ignores it
  Choose(c, "iPod Touch Wide Screen (*.mp4)");
  EXPECT_EQ(c.AudioChannels.Text(), "Stereo");
}

// Choosing H264 (index 1) for iPhone moves the reading onto the general path, where "Mono" reads
// as 1 channel instead of being ignored.
TEST(AppleProfiles, iPhoneWithH264ReadsThroughTheGeneralReading) {
  TMemoryControls c;
  Choose(c, "iPhone (*.mp4)");
  c.VideoCodec.SetItemIndex(1);
  c.AudioChannels.SetItemIndex(1);
  component::TOutputOptions o;
  ReadOutputProfile(c, o);
  EXPECT_EQ(o.VideoCodec, "libx264");
  EXPECT_EQ(o.AudioCodec, "libfaac");
  EXPECT_EQ(o.FrameSize, "480x320");
  EXPECT_EQ(o.VideoBitrate, 1200000);
  EXPECT_EQ(o.AudioBitrate, 80000);
  EXPECT_EQ(o.AudioSampleRate, 44100);
  EXPECT_EQ(o.AudioChannels, 1);
}

struct AudioEntry {
  std::string caption, container, codecItem;
  Items audioBitrates, samplingRates;
  std::string audioBitrate, samplingRate;
  std::string audioCodec;  // the reading's encoder name
};

TEST(AudioProfiles, ListsDefaultsAndReadingAfterAnotherEntry) {
  // WAV's lowest rate has two spaces before "Hz".
  const Items wavRates = {"8000  Hz", "16000 Hz", "22050 Hz", "32000 Hz",
                          "44100 Hz", "48000 Hz", "54000 Hz", "96000 Hz"};
  // After the first entry (Apple TV) the AAC profile selects in its lists.
  const std::vector<AudioEntry> entries = {
      {"AAC - Advance Audio Coding (*.aac)", "AAC", "aac", kAudioBitrates, kSamplingRates, "128 Kbps", "48000 Hz",
       "libfaac"},
      {"M4A - Mpeg4 Audio File (*.m4a)", "M4A", "mpeg4aac", kAudioBitrates, kSamplingRates, "128 Kbps", "48000 Hz",
       "libfaac"},
      {"MP3 - Mpeg Layer3 Audio (*.mp3)", "MP3", "mp3", kAudioBitrates, kSamplingRates, "192 Kbps", "48000 Hz",
       "libmp3lame"},
      {"WAV - Waveform Audio (*.wav)", "WAV", "pcm_s16le", kAudioBitrates, wavRates, "128 Kbps", "44100 Hz",
       "pcm_s16le"},
  };
  for (const auto& e : entries) {
    SCOPED_TRACE(e.caption);
    TMemoryControls c;
    ComboOutputFormatChange(c);
    c.AudioChannels.SetItemIndex(1);
    c.AspectRatio.SetItemIndex(1);
    Choose(c, e.caption);
    EXPECT_EQ(c.OutputContainer, e.container);
    // An audio entry empties all four video lists and leaves them with no selection.
    for (const IComboBox* video : {&c.VideoCodec, &c.VideoSize, &c.VideoBitrate, &c.VideoFramerate}) {
      EXPECT_EQ(video->Count(), 0);
      EXPECT_EQ(video->ItemIndex(), -1);
    }
    EXPECT_EQ(c.AudioCodec.Items(), Items{e.codecItem});
    EXPECT_EQ(c.AudioBitrate.Items(), e.audioBitrates);
    EXPECT_EQ(c.AudioBitrate.Text(), e.audioBitrate);
    EXPECT_EQ(c.SamplingRate.Items(), e.samplingRates);
    EXPECT_EQ(c.SamplingRate.Text(), e.samplingRate);
    EXPECT_EQ(c.AudioChannels.Text(), "Stereo");
    // Every audio entry resets channels to "Stereo" and the aspect to index 0.
    EXPECT_EQ(c.AspectRatio.ItemIndex(), 0);

    component::TOutputOptions o;
    ReadOutputProfile(c, o);
    EXPECT_EQ(o.AudioCodec, e.audioCodec);
    EXPECT_EQ(o.AudioBitrate, KbpsOf(e.audioBitrate));
    EXPECT_EQ(o.AudioSampleRate, std::stoi(e.samplingRate));
    EXPECT_EQ(o.AudioChannels, 2);
    EXPECT_TRUE(o.DisableVideo);
    EXPECT_EQ(o.VideoCodec, "");
    EXPECT_EQ(o.FrameSize, "");
    EXPECT_EQ(o.VideoBitrate, 0);  // a cleared list reads as 0
  }
}

// As the first choice, AAC leaves the initial lists in place: 10 bitrates and 7 rates at 44100 Hz.
// After another entry it refills them to 13 and 8 at 48000 Hz.
TEST(AudioProfiles, AacAsTheFirstProfileKeepsTheWindowsInitialLists) {
  TMemoryControls c;
  c.OutputFormat.SetItemIndex(c.OutputFormat.IndexOf("AAC - Advance Audio Coding (*.aac)"));
  ComboOutputFormatChange(c);
  EXPECT_EQ(c.AudioBitrate.Count(), 10);
  EXPECT_EQ(c.AudioBitrate.Text(), "128 Kbps");
  EXPECT_EQ(c.SamplingRate.Count(), 7);
  EXPECT_EQ(c.SamplingRate.Text(), "44100 Hz");
  component::TOutputOptions o;
  ReadOutputProfile(c, o);
  EXPECT_EQ(o.AudioSampleRate, 44100);
}

TEST(AudioProfiles, VideoEntryAfterAnAudioEntryRefillsTheVideoLists) {
  TMemoryControls c;
  Choose(c, "MP3 - Mpeg Layer3 Audio (*.mp3)");
  Choose(c, "Apple TV H264 (320 x 240) (*.mp4)");
  EXPECT_EQ(c.VideoCodec.Items(), Items{"H264"});
  // The eight-item H264 bitrate list is back after the audio entry had cleared it.
  EXPECT_EQ(c.VideoBitrate.Count(), 8);
}

// LeadingNumber reads only the digits before the double space, so the rate still converts to 8000.
TEST(AudioProfiles, WavLowestRateWithTwoSpacesReadsAsEightThousand) {
  TMemoryControls c;
  Choose(c, "WAV - Waveform Audio (*.wav)");
  c.SamplingRate.SetItemIndex(0);
  ASSERT_EQ(c.SamplingRate.Text(), "8000  Hz");
  component::TOutputOptions o;
  ReadOutputProfile(c, o);
  EXPECT_EQ(o.AudioSampleRate, 8000);
}

TEST(AudioProfiles, Mp2VariantOfferMp2At224Kbps) {
  TMemoryControls c;
  // Any variant text other than "mp3" gives the mp2 codec, defaulting to 224 Kbps.
  FillMP3(c, "anything but mp3");
  EXPECT_EQ(c.AudioCodec.Items(), Items{"mp2"});
  EXPECT_EQ(c.AudioBitrate.Text(), "224 Kbps");
}

// Trailing labels and spaces are dropped; "Original Video Size" becomes "original", and an empty
// text stays empty.
TEST(Readings, FrameSizeTexts) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"320 x 240 (VGA)", "320x240"}, {"1280 x 720", "1280x720"},   {"128 x 96   (SQCIF)", "128x96"},
      {"480 x 320", "480x320"},       {"Original Video Size", "original"}, {"", ""},
      {"320 x 240 ", "320x240"}};
  for (const auto& [text, size] : cases) EXPECT_EQ(GetFrameSizeOOP(text), size) << text;
}

TEST(Readings, CodecNames) {
  const std::vector<std::pair<std::string, std::string>> video = {
      {"MPEG4", "mpeg4"}, {"H264", "libx264"}, {"XVid", "libxvid"}, {"XVID", "libxvid"}, {"H263", "h263"},
      {"MPEG2VIDEO", "mpeg2video"}, {"WMV2", "wmv2"}, {"RAWVIDEO", "rawvideo"}, {"", ""}};
  for (const auto& [text, name] : video) EXPECT_EQ(VideoCodecName(text), name) << text;
  const std::vector<std::pair<std::string, std::string>> audio = {
      {"mp3", "libmp3lame"}, {"mpeg4aac", "libfaac"}, {"aac", "libfaac"},   {"amr_nb", "libamr_nb"},
      {"mp2", "mp2"},        {"pcm_s16be", "pcm_s16be"}, {"AC3", "ac3"}};
  for (const auto& [text, name] : audio) EXPECT_EQ(AudioCodecName(text), name) << text;
}

TEST(Readings, GeneralReadingEdgeCases) {
  TMemoryControls c;
  c.OutputContainer = "MP4";
  // Index 0 of the initial size list is "Original Video Size". The general reading gives an empty
  // FrameSize, while the device reading gives "original".
  c.VideoSize.SetItemIndex(0);  // "Original Video Size" of the initial list
  // A "bps" text is kept as it is by the general reading (12200). The device reading multiplies it
  // by 1000.
  c.AudioBitrate.Refill({"12200 bps"}, 0);
  c.SamplingRate.Refill({"8000  Hz"}, 0);
  c.AudioCodec.Refill({"mp3"}, 0);
  component::TOutputOptions o;
  GetAudioVideoCodec(c, o);
  EXPECT_EQ(o.FrameSize, "");
  EXPECT_EQ(o.AudioBitrate, 12200);
  EXPECT_EQ(o.AudioSampleRate, 8000);
  EXPECT_EQ(o.AudioCodec, "libmp3lame");
  EXPECT_FALSE(o.DisableVideo);

  component::TOutputOptions device;
  GetMP4DeviceCodec(c, device);
  EXPECT_EQ(device.FrameSize, "original");
  EXPECT_EQ(device.AudioBitrate, 12200000);  // always kilobits in the device reading

  // Both 3GP and 3G2 force one audio channel in the general reading.
  for (const char* container : {"3GP", "3G2"}) {
    c.OutputContainer = container;
    component::TOutputOptions o3;
    GetAudioVideoCodec(c, o3);
    EXPECT_EQ(o3.AudioChannels, 1) << container;
  }
  // Matching covers both cases, lowercase "aac", "wma" and "ra" as well as uppercase names; an
  // empty container counts as having video.
  for (const char* container : {"aac", "M4A", "mp3", "WAV", "MP2", "wma", "AU", "ra", "ASF", "AMR"})
    EXPECT_TRUE(IsNoVideoContainer(container)) << container;
  for (const char* container : {"MP4", "3GP", "AVI", ""}) EXPECT_FALSE(IsNoVideoContainer(container)) << container;
}

TEST(Readings, ThreeGpReadingTakesTheAmrBitrateAsIs) {
  TMemoryControls c;
  c.OutputContainer = "3GP";
  c.VideoCodec.Refill({"H263"}, 0);
  c.VideoSize.Refill({"176 x 144 (QCIF)"}, 0);
  c.VideoBitrate.Refill({"128 Kbps"}, 0);
  // The 3GP reading takes "7400 bps" as 7400 without scaling, and reads "8000  bps" as 8000.
  c.AudioBitrate.Refill({"7400 bps"}, 0);
  c.SamplingRate.Refill({"8000  bps"}, 0);
  component::TOutputOptions o;
  Get3GPCodec(c, o);
  EXPECT_EQ(o.VideoCodec, "h263");
  EXPECT_EQ(o.AudioCodec, "libamr_nb");
  EXPECT_EQ(o.FrameSize, "176x144");
  EXPECT_EQ(o.VideoBitrate, 128000);
  EXPECT_EQ(o.AudioBitrate, 7400);
  EXPECT_EQ(o.AudioSampleRate, 8000);
  EXPECT_EQ(o.AudioChannels, 1);
}

TEST(Readings, AnEmptyAudioListRaisesAfterTheNamesWereWritten) {
  TMemoryControls c;
  Choose(c, "MP3 - Mpeg Layer3 Audio (*.mp3)");
  // An empty bitrate list leaves no number to read, so StrToInt throws EConvertError partway
  // through the reading.
  c.AudioBitrate.Clear();
  component::TOutputOptions o;
  EXPECT_THROW(ReadOutputProfile(c, o), EConvertError);
  EXPECT_EQ(o.AudioCodec, "libmp3lame");
  EXPECT_EQ(o.AudioChannels, 2);
  EXPECT_TRUE(o.DisableVideo);
  // The integers come last, in order: the video bitrate (a cleared list, 0)
  // was written, the sampling rate after the failing audio bitrate was not.
  EXPECT_EQ(o.VideoBitrate, 0);
  EXPECT_EQ(o.AudioSampleRate, -1);
}

// StrToInt accepts only an optional minus and digits that fit an int. Empty text, trailing
// letters, a leading space, a decimal, a lone sign and a too-large value all throw.
TEST(Readings, IntegerConversion) {
  EXPECT_EQ(StrToInt("1200000"), 1200000);
  EXPECT_EQ(StrToInt("-5"), -5);
  EXPECT_EQ(StrToInt("000"), 0);
  for (const char* bad : {"", "12a", " 12", "1.5", "+", "99999999999"})
    EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
  EXPECT_EQ(LeadingNumber("384  Kbps"), "384");
  // LeadingNumber returns the digits before the first non-digit, and an empty string when the text
  // starts with a letter.
  EXPECT_EQ(LeadingNumber("Auto"), "");
}

}  // namespace
