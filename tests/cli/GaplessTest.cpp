// An album converted track by track plays without gaps: three tracks cut
// from one continuous tone (odd lengths, at the rows' 48 kHz and at 44.1 kHz,
// which is resampled) converted to MP3 and to M4A (and at 22.05 kHz to the
// WAV row's 44.1 kHz), and the same tracks made
// MP3s first and then converted (an MP3 source's decoder drops its encoder's
// delay). Each output decodes to as many samples as its source (the
// encoders' delay and padding are recorded: the LAME tag, the MP4 edit list),
// and the decoded tracks put end to end follow the tone without a gap or a
// click at the joins.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CliRunner.h"
#include "TaggedMedia.h"

namespace clitest {
namespace {

namespace fs = std::filesystem;
using fixtures::CoverJpeg;
using fixtures::DecodeSound;
using fixtures::ReadBack;
using fixtures::ReadTags;
using fixtures::Remux;
using fixtures::Sound;
using fixtures::ToneFrequency;
using fixtures::TrackMark;

constexpr double kToneHz = 441.0;
constexpr double kAmplitude = 0.5;

double Tone(double seconds) { return kAmplitude * std::sin(2 * std::numbers::pi * kToneHz * seconds); }

// A 16-bit stereo WAV of the tone's samples First to First + Count.
void WriteToneWav(const fs::path& path, int rate, int64_t first, int64_t count) {
  std::ofstream out(path, std::ios::binary);
  auto put = [&out](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  const uint32_t dataBytes = static_cast<uint32_t>(count * 4);
  out.write("RIFF", 4);
  put(36 + dataBytes, 4);
  out.write("WAVEfmt ", 8);
  put(16, 4);
  put(1, 2);
  put(2, 2);
  put(static_cast<uint32_t>(rate), 4);
  put(static_cast<uint32_t>(rate * 4), 4);
  put(4, 2);
  put(16, 2);
  out.write("data", 4);
  put(dataBytes, 4);
  for (int64_t i = first; i < first + count; ++i) {
    const auto sample = static_cast<int16_t>(std::lrint(Tone(static_cast<double>(i) / rate) * 32767));
    put(static_cast<uint16_t>(sample), 2);
    put(static_cast<uint16_t>(sample), 2);
  }
}

constexpr const char* kMp3Row = "MP3 - Mpeg Layer3 Audio (*.mp3)";

struct AlbumCase {
  const char* caption;
  const char* extension;
  int sourceRate;
  // The tracks are MP3s made from the WAVs first (by the MP3 row), as a
  // user's library has them: their decoder drops the encoder's delay.
  bool fromMp3 = false;
  int outputRate = 48000;  // the row's rate
};

const AlbumCase kCases[] = {
    {kMp3Row, ".mp3", 48000},
    {kMp3Row, ".mp3", 44100},
    {"M4A - Mpeg4 Audio File (*.m4a)", ".m4a", 48000},
    {"M4A - Mpeg4 Audio File (*.m4a)", ".m4a", 44100},
    {"M4A - Mpeg4 Audio File (*.m4a)", ".m4a", 48000, true},
    {kMp3Row, ".mp3", 48000, true},
    // PCM takes any count of samples: the resampler's tail goes to it at once.
    {"WAV - Waveform Audio (*.wav)", ".wav", 22050, false, 44100},
};

void PrintTo(const AlbumCase& c, std::ostream* os) {
  *os << c.caption << " from " << c.sourceRate << (c.fromMp3 ? " MP3" : " WAV");
}

class Gapless : public ::testing::TestWithParam<AlbumCase> {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("quorvane-gapless-" + std::to_string(::getpid()));
    fs::create_directories(dir / "out");
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_P(Gapless, AlbumTracksJoinWithoutGapOrClick) {
  const AlbumCase& c = GetParam();
  const int outputRate = c.outputRate;
  // Odd lengths, none a whole number of codec frames.
  const std::vector<double> seconds = {1.3713, 0.9171, 1.7349};
  std::vector<std::string> tracks;
  std::vector<int64_t> starts, counts;
  int64_t start = 0;
  for (size_t k = 0; k < seconds.size(); ++k) {
    const int64_t count = std::llround(seconds[k] * c.sourceRate);
    const fs::path track = dir / ("track" + std::to_string(k + 1) + ".wav");
    WriteToneWav(track, c.sourceRate, start, count);
    tracks.push_back(track.string());
    starts.push_back(start);
    counts.push_back(count);
    start += count;
  }
  auto convert = [&](const char* caption, const fs::path& folder, const std::vector<std::string>& inputs) {
    fs::create_directories(folder);
    std::vector<std::string> arguments = {"--all", "-y", "-f", caption, "-o", folder.string()};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    const CliResult result = RunCli(arguments, dir);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  };
  if (c.fromMp3) {
    convert(kMp3Row, dir / "mp3", tracks);
    for (size_t k = 0; k < tracks.size(); ++k)
      tracks[k] = (dir / "mp3" / ("track" + std::to_string(k + 1) + ".mp3")).string();
  }
  convert(c.caption, dir / "out", tracks);
  ASSERT_FALSE(HasFailure());

  double worstEdge = 0, worstMiddle = 0, worstJoin = 0, worstShift = 0;
  float previousLast = 0;
  for (size_t k = 0; k < seconds.size(); ++k) {
    SCOPED_TRACE("track " + std::to_string(k + 1));
    const Sound sound = DecodeSound(dir / "out" / ("track" + std::to_string(k + 1) + c.extension));
    ASSERT_TRUE(sound.error.empty()) << sound.error;
    EXPECT_EQ(sound.decodeErrors, 0);
    ASSERT_EQ(sound.rate, outputRate);
    // What a gapless player plays: up to the end the container declares
    // (an MP4's edit list; FFmpeg's reader keeps the last frame whole).
    std::vector<float> played = sound.samples;
    if (sound.declaredSamples >= 0 && sound.declaredSamples < static_cast<int64_t>(played.size())) {
      EXPECT_LT(played.size() - static_cast<size_t>(sound.declaredSamples), 1024u);
      played.resize(static_cast<size_t>(sound.declaredSamples));
    }
    // As many samples as the source's (at the output's rate): the encoders'
    // delay and padding are recorded exactly, the resampler's tail is kept.
    const double expected = static_cast<double>(counts[k]) * outputRate / c.sourceRate;
    std::printf("[ samples  ] %s from %d Hz%s, track %zu: %zu played (%zu decoded), %.1f in the source\n", c.caption,
                c.sourceRate, c.fromMp3 ? " MP3" : "", k + 1, played.size(), sound.samples.size(), expected);
    EXPECT_NEAR(static_cast<double>(played.size()), expected, c.sourceRate == outputRate ? 0.0 : 1.0);
    if (played.empty()) continue;
    // Each sample against the continuous tone at its place in the album,
    // and the time shift of the track against it (least squares over its
    // middle): priming left in or samples lost shift it.
    const double begin = static_cast<double>(starts[k]) / c.sourceRate;
    constexpr size_t kEdge = 2048;
    double inPhase = 0, quadrature = 0;
    for (size_t m = 0; m < played.size(); ++m) {
      const double phase = 2 * std::numbers::pi * kToneHz * (begin + static_cast<double>(m) / outputRate);
      const double error = std::fabs(played[m] - kAmplitude * std::sin(phase));
      const bool edge = m < kEdge || m + kEdge >= played.size();
      (edge ? worstEdge : worstMiddle) = std::max(edge ? worstEdge : worstMiddle, error);
      if (!edge) {
        inPhase += played[m] * std::sin(phase);
        quadrature += played[m] * std::cos(phase);
      }
    }
    const double shift = std::atan2(quadrature, inPhase) / (2 * std::numbers::pi * kToneHz) * outputRate;
    worstShift = std::max(worstShift, std::fabs(shift));
    // The step across the join, less the tone's own step there.
    if (k > 0) {
      const double own = Tone(begin) - Tone(begin - 1.0 / outputRate);
      worstJoin = std::max(worstJoin, std::fabs((played.front() - previousLast) - own));
    }
    previousLast = played.back();
  }
  std::printf("[ joins    ] %s from %d Hz%s: tracks shifted by %.3f samples at most; worst error %.4f within 2048 "
              "samples of a join, %.4f elsewhere; step across a join off by %.4f\n",
              c.caption, c.sourceRate, c.fromMp3 ? " MP3" : "", worstShift, worstEdge, worstMiddle, worstJoin);
  // One sample of shift is an error of 0.029 on this tone, a gap or a click
  // at a join one of up to its amplitude (0.5). Measured: shifts of 0.04
  // samples at most; the codecs' own error 0.02 within a track (0.03 after
  // two generations), and in the first and last samples of a track, which
  // start and end on a full tone, 0.07 (MP3; 0.10 after two generations) and
  // 0.19 (AAC: the step across a join 0.09 off the tone's).
  EXPECT_LT(worstShift, 0.25);
  EXPECT_LT(worstMiddle, 0.06);
  EXPECT_LT(worstEdge, 0.25);
  EXPECT_LT(worstJoin, 0.15);
}

INSTANTIATE_TEST_SUITE_P(Cli, Gapless, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AlbumCase>& info) {
                           return std::string(info.param.extension + 1) + std::to_string(info.param.sourceRate) +
                                  (info.param.fromMp3 ? "FromMp3" : "");
                         });

}  // namespace
}  // namespace clitest
