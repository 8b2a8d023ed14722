// The generic option path: names the engine does not know go to the
// library's codec, format and scaler option sets; the library parses the
// encoder's rates, GOP, profile and level there, and their numbers go to the
// encoder settings.
#include <string>
#include <vector>

#include "binding/AVFormatHlpr.h"
#include "binding/AVUtilHlpr.h"
#include "binding/Ownership.h"
#include "binding/legacy/Options.h"
#include "tests/engine/EngineTest.h"

namespace enginetest {
namespace {

using engine::ckAudio;
using engine::ckVideo;
using Names = std::vector<std::string>;

class GenericOptionTest : public EngineTest {
 protected:
  AVCodecContext* Set(int kind) { return engine.Options.CodecOptionSets[kind].get(); }
};

TEST_F(GenericOptionTest, CodecOptionsAndTheirOldNames) {
  EXPECT_TRUE(engine.SetGenericOption("g", "30"));
  EXPECT_EQ(engine.Options.Encoder.GopSize, 30);
  EXPECT_TRUE(engine.SetGenericOption("gop", "45"));  // the 2008 name
  EXPECT_EQ(engine.Options.Encoder.GopSize, 45);
  EXPECT_TRUE(engine.SetGenericOptionInt("g", 12));
  EXPECT_EQ(engine.Options.Encoder.GopSize, 12);
  // Held as a number: nothing left to copy as text onto the encoder.
  EXPECT_TRUE(engine.Options.OptionNames.empty());
  EXPECT_TRUE(engine.SetGenericOption("qmin", "3"));  // no field: the generic path
  EXPECT_EQ(engine.Options.OptionNames, (Names{"qmin"}));
}

TEST_F(GenericOptionTest, BitrateNamesPickTheirCodecKind) {
  const engine::TEncoderSettings& encoder = engine.Options.Encoder;
  const int64_t audioDefault = Set(ckAudio)->bit_rate;
  EXPECT_TRUE(engine.SetGenericOption("b", "900000"));  // "b" is a video option
  EXPECT_EQ(encoder.VideoBitRate, 900000);
  // The audio encoder is given its set's own rate, untouched, as it always was.
  EXPECT_EQ(encoder.AudioBitRate, audioDefault);

  EXPECT_TRUE(engine.SetGenericOption("ab", "96k"));  // "ab" loses its letter in the audio set
  EXPECT_EQ(encoder.AudioBitRate, 96000);
  EXPECT_EQ(encoder.VideoBitRate, 900000);
  EXPECT_TRUE(engine.SetGenericOption("vb", "1.5M"));  // "vb" is stripped to "b"
  EXPECT_EQ(encoder.VideoBitRate, 1500000);
  EXPECT_EQ(encoder.AudioBitRate, 96000);
  EXPECT_TRUE(engine.Options.OptionNames.empty());
}

TEST_F(GenericOptionTest, FormatAndScalerOptions) {
  EXPECT_TRUE(engine.SetGenericOption("probesize", "123456"));
  EXPECT_EQ(engine.Options.FormatOptionSet->probesize, 123456);
  EXPECT_TRUE(engine.SetGenericOption("sws_flags", "bilinear"));
  int64_t flags = 0;
  ASSERT_GE(binding::AVUtilHlpr->av_opt_get_int(engine.Options.ScaleOptionSet.get(), "sws_flags", 0, &flags), 0);
  EXPECT_EQ(flags, SWS_BILINEAR);
  EXPECT_EQ(engine.Options.OptionNames, (Names{"probesize", "sws_flags"}));
}

TEST_F(GenericOptionTest, EmptyOrUnknownChangesNothing) {
  EXPECT_FALSE(engine.SetGenericOption("g", ""));
  EXPECT_FALSE(engine.SetGenericOption("g", " \t"));
  EXPECT_FALSE(engine.SetGenericOption(" ", "1"));
  EXPECT_FALSE(engine.SetGenericOption("nosuchoption", "1"));
  EXPECT_FALSE(engine.SetGenericOption("vnosuchoption", "1"));
  EXPECT_FALSE(engine.SetGenericOption("g", "not a number"));  // refused by the library
  EXPECT_TRUE(engine.Options.OptionNames.empty());
  EXPECT_EQ(engine.Options.Encoder.GopSize, engine::TEncoderSettings{}.GopSize);
  // Through the dispatcher, the result is ignored.
  EXPECT_NO_THROW(engine.ParseOption("nosuchoption", "1"));
  EXPECT_TRUE(engine.Options.OptionNames.empty());
}

TEST_F(GenericOptionTest, BeforeResetThereAreNoOptionSets) {
  engine::TCustomFFmpeg fresh;
  EXPECT_FALSE(fresh.SetGenericOption("g", "30"));
  EXPECT_TRUE(fresh.Options.OptionNames.empty());
}

TEST_F(GenericOptionTest, DebugRaisesTheLogLevel) {
  engine.SetVerbose(0);
  EXPECT_TRUE(engine.SetGenericOption("debug", "pict"));
  EXPECT_EQ(engine.Options.Verbose, 2);
  EXPECT_EQ(binding::LogThreshold, 2);
  EXPECT_EQ(binding::AVUtilHlpr->av_log_get_level(), AV_LOG_DEBUG);
}

TEST_F(GenericOptionTest, FormatDebugRaisesTheLogLevelToo) {
  engine.SetVerbose(0);
  EXPECT_TRUE(engine.SetGenericOption("fdebug", "ts"));
  EXPECT_EQ(engine.Options.Verbose, 2);
  EXPECT_EQ(binding::LogThreshold, 2);
}

TEST_F(GenericOptionTest, OtherOptionsLeaveTheLogLevel) {
  engine.SetVerbose(0);
  EXPECT_TRUE(engine.SetGenericOption("g", "30"));
  EXPECT_EQ(engine.Options.Verbose, 0);
  EXPECT_EQ(binding::LogThreshold, 0);
}

TEST_F(GenericOptionTest, CopyOptionValuesHonoursTheFlags) {
  ASSERT_TRUE(engine.SetGenericOption("qmin", "5"));
  ASSERT_TRUE(engine.SetGenericOption("cutoff", "15000"));
  ASSERT_TRUE(engine.SetGenericOption("probesize", "654321"));

  auto video = binding::legacy::avcodec_alloc_context2(AVMEDIA_TYPE_VIDEO);
  engine.CopyOptionValues(video.get(), Set(ckVideo), AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_ENCODING_PARAM);
  EXPECT_EQ(video->qmin, 5);

  auto audio = binding::legacy::avcodec_alloc_context2(AVMEDIA_TYPE_AUDIO);
  engine.CopyOptionValues(audio.get(), Set(ckAudio), AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_ENCODING_PARAM);
  EXPECT_EQ(audio->cutoff, 15000);
  EXPECT_EQ(audio->qmin, 2);  // "qmin" is no audio option

  auto format = binding::FormatContextPtr(binding::AVFormatHlpr->avformat_alloc_context());
  engine.CopyOptionValues(format.get(), engine.Options.FormatOptionSet.get(), AV_OPT_FLAG_DECODING_PARAM);
  EXPECT_EQ(format->probesize, 654321);

  // Null contexts are no error.
  EXPECT_NO_THROW(engine.CopyOptionValues(nullptr, Set(ckVideo), 0));
  EXPECT_NO_THROW(engine.CopyOptionValues(video.get(), nullptr, 0));
}

}  // namespace
}  // namespace enginetest
