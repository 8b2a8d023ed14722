#include "engine/verify/Verifier.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/verify/DeviceRules.h"
#include "engine/verify/FactsReader.h"
#include "engine/verify/Mp4Index.h"
#include "engine/verify/ReadBack.h"
#include "engine/verify/TrackChecks.h"

namespace engine {

namespace {

// Timestamps are rounded to each stream's clock: a millisecond of slack
// beside the one frame the rule allows.
constexpr int64_t kRoundingUs = 1000;

const char* KindText(AVMediaType kind) { return kind == AVMEDIA_TYPE_VIDEO ? "video" : "audio"; }

bool Timed(const TWrittenStream& source, const TStreamReadBack& output) {
  return (source.Kind == AVMEDIA_TYPE_VIDEO || source.Kind == AVMEDIA_TYPE_AUDIO) && source.Kind == output.Kind &&
         source.SourceStartUs != AV_NOPTS_VALUE && source.SourceEndUs != AV_NOPTS_VALUE &&
         output.StartUs != AV_NOPTS_VALUE && output.EndUs != AV_NOPTS_VALUE;
}

// The lengths and starts of the written streams against their sources'.
// Each side is measured from its own earliest stream start, so a container
// that moves its clock's zero changes nothing; streams keep their offsets.
void CheckLengths(const TWrittenFile& written, const TReadBack& readBack, TVerifyResult& result) {
  const size_t count = std::min(written.Streams.size(), readBack.Streams.size());
  int64_t sourceOrigin = INT64_MAX, outputOrigin = INT64_MAX, pictureUs = 0;
  for (size_t i = 0; i < count; ++i) {
    const TWrittenStream& source = written.Streams[i];
    const TStreamReadBack& output = readBack.Streams[i];
    if (!Timed(source, output)) continue;
    sourceOrigin = std::min(sourceOrigin, source.SourceStartUs);
    outputOrigin = std::min(outputOrigin, output.StartUs);
    if (output.Kind == AVMEDIA_TYPE_VIDEO) pictureUs = std::max(pictureUs, output.FrameUs);
  }
  for (size_t i = 0; i < count; ++i) {
    const TWrittenStream& source = written.Streams[i];
    const TStreamReadBack& output = readBack.Streams[i];
    if (!Timed(source, output)) continue;
    // One frame; and where the file cannot tell the decoder the sound
    // encoder's delay and last frame's padding, up to a coded frame of each
    // more (a player plays them as silence).
    int64_t ownFrameUs = std::max(output.FrameUs, pictureUs) + (output.DelayRecorded ? 0 : 2 * output.FrameUs);
    // Pictures at another rate than the source's: each grid's frame.
    if (output.Kind == AVMEDIA_TYPE_VIDEO && std::llabs(source.SourceFrameUs - output.FrameUs) > kRoundingUs)
      ownFrameUs += source.SourceFrameUs;
    const int64_t outputEnd = output.EndUs - outputOrigin, sourceEnd = source.SourceEndUs - sourceOrigin;
    ++result.Checks;
    if (std::llabs(outputEnd - sourceEnd) > ownFrameUs + kRoundingUs) {
      result.Failure = std::string(KindText(output.Kind)) + " output ends at " + SecondsText(outputEnd) +
                       " s, source at " + SecondsText(sourceEnd) + " s";
      return;
    }
    // Nothing of the source is missing at the start. A stream may start
    // earlier than its source: the engine fills the time before (silence, the
    // first picture repeated), so that sound and pictures start together;
    // its content stays in step, as its end, checked above, shows.
    const int64_t outputStart = output.StartUs - outputOrigin, sourceStart = source.SourceStartUs - sourceOrigin;
    ++result.Checks;
    if (outputStart - sourceStart > ownFrameUs + kRoundingUs) {
      result.Failure = std::string(KindText(output.Kind)) + " output starts at " + SecondsText(outputStart) +
                       " s, source at " + SecondsText(sourceStart) + " s";
      return;
    }
  }
}

// The rules of Device that apply to a file of these facts (the count the
// user is shown; the rules themselves are DeviceRules'): the container and,
// for H.264 on a player that needs it, its iPod atom; codec, B-frames,
// picture layout, profile (H.264: with level, reference frames, CABAC),
// size, rate and bits in any second of the pictures; codec, object type,
// channels, sampling rate and bit rate of the sound.
int DeviceRuleCount(const TMediaFacts& facts, const TDeviceProfile& device) {
  const bool h264 = facts.Video.Present && facts.Video.Codec == "h264";
  const bool hevc = facts.Video.Present && facts.Video.Codec == "hevc";
  int count = 1 + (h264 && device.IpodMuxer ? 1 : 0) + (device.IndexAtFront ? 1 : 0);
  if (facts.Video.Present) count += h264 || hevc ? 10 : 7;
  if (facts.Audio.Present) count += 5;
  return count;
}

void CheckDeviceRules(const std::string& fileName, const TDeviceProfile& device, TVerifyResult& result) {
  TMediaFacts facts;
  std::string error;
  if (!ReadMediaFacts(fileName, facts, error)) {
    ++result.Checks;
    result.Failure = error;
    return;
  }
  result.Checks += DeviceRuleCount(facts, device);
  if (const auto broken = FirstBrokenRule(facts, device)) result.Failure = *broken;
}

// Languages, subtitle tracks, chapters and the surround track.
void CheckTracks(const TWrittenFile& written, const TDeviceProfile* device, TVerifyResult& result) {
  TFileTracks tracks;
  std::string error;
  if (!ReadFileTracks(written.FileName, tracks, error)) {
    ++result.Checks;
    result.Failure = error;
    return;
  }
  if (const auto broken = FirstBrokenTrackRule(written, tracks, device, result.Checks)) result.Failure = *broken;
}

}  // namespace

TVerifyResult VerifyWrittenFile(const TWrittenFile& written, const TDeviceProfile* device, int threads,
                                const std::atomic<bool>* stop) {
  TVerifyResult result;
  const TReadBack readBack = ReadBackFile(written.FileName, threads, stop);
  if (readBack.Stopped) {
    result.Stopped = true;
    return result;
  }
  ++result.Checks;  // every packet read, every frame decoded
  if (!readBack.Error.empty()) {
    result.Failure = readBack.Error;
    return result;
  }
  if (written.LengthsComparable) CheckLengths(written, readBack, result);
  // A file cut inside its last packet: what came before may be long enough.
  if (result.Failure.empty() && readBack.CutAtUs != AV_NOPTS_VALUE)
    result.Failure = "the output ends inside a packet at " + SecondsText(readBack.CutAtUs) + " s";
  // An MP4, M4A or MOV file has its index at the front, where the muxer's
  // second pass put it, so it starts playing before it is fully read.
  if (result.Failure.empty() && written.IndexAtFront) {
    ++result.Checks;
    if (!ReadMp4Index(written.FileName).AtFront) result.Failure = "the index is not at the front of the file";
  }
  if (result.Failure.empty()) CheckTracks(written, device, result);
  if (result.Failure.empty() && device) CheckDeviceRules(written.FileName, *device, result);
  result.Passed = result.Failure.empty();
  return result;
}

}  // namespace engine
