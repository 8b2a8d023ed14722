// MP3 (libmp3lame, constant bit rate) encoded on several cores at once.
//
// The samples are cut into segments; each goes to an encoder of its own,
// opened with the settings of the stream's encoder, with a pre-roll of the
// samples before it and some frames past its end, so neighbouring segments
// overlap. An encoder started at a multiple of the frame size codes the same
// frames at the same places as one encoder over the whole stream, so the
// output is spliced at a frame of the overlap where the windows of both sides
// meet with the same edge, long or short (the decoder's overlap-add then
// cancels the aliasing as within one encoder's output), and where the frames
// kept before it leave room at their end for the bit reservoir the frame after
// it reads, which is copied there. Packets come out in order with the
// timestamps one encoder would have given them.
#pragma once

#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "binding/Ownership.h"
#include "engine/Mp3Frames.h"
#include "engine/PacketSink.h"

namespace engine {

class SegmentedMp3Encoder {
 public:
  // Whether Model (an opened encoder) is one this class can take: libmp3lame
  // at constant bit rate and an MPEG-1 sample rate.
  static bool Suits(const AVCodecContext* model);

  // Model: the stream's opened encoder, whose settings every segment's
  // encoder takes (it must outlive this object). Workers: the segments
  // encoded at once (2 or more). SegmentFrames: frames per segment (0: the default).
  SegmentedMp3Encoder(const AVCodecContext* model, int workers, int segmentFrames);
  // Waits for every segment still being encoded and closes its encoder.
  ~SegmentedMp3Encoder();
  SegmentedMp3Encoder(const SegmentedMp3Encoder&) = delete;
  SegmentedMp3Encoder& operator=(const SegmentedMp3Encoder&) = delete;

  // Adds Count interleaved signed 16-bit sample frames; the packets ready by
  // now go to Write, in order. A worker's failure is raised here.
  void Add(const uint8_t* samples, int count, const PacketSink& write);
  // Encodes what is left and writes every remaining packet.
  void Finish(const PacketSink& write);

 private:
  struct Segment;
  struct Encoded;

  void Launch(bool last);
  // Takes the oldest segment's packets and splices them to what is held.
  void Collect(const PacketSink& write);
  void Splice(Encoded& next, const PacketSink& write);
  // The frame of the overlap where Next continues Held, or -1.
  int64_t FindSplice(const Encoded& next) const;
  Encoded EncodeNow(Segment& segment, int64_t skipFrames);
  std::unique_ptr<Segment> OpenSegment(int64_t firstSample, std::vector<uint8_t> samples, bool last);
  void WriteHeld(int64_t endFrame, const PacketSink& write);

  const AVCodecContext* model_;
  const int workers_;
  const int64_t segmentSamples_;
  const size_t sampleBytes_;
  const size_t pendingCapacity_;  // a segment with its pre-roll and post-roll, in bytes
  // Samples not yet in a segment, from pendingStart_ on (absolute sample numbers).
  std::vector<uint8_t> pending_;
  int64_t pendingStart_ = 0;
  int64_t nextSegmentStart_ = 0;  // where the next segment's own samples start
  std::deque<std::unique_ptr<Segment>> inFlight_;
  std::unique_ptr<Encoded> held_;  // the last segment's packets not yet written
  int64_t heldFrom_ = 0;           // the first frame of Held still to write
};

}  // namespace engine
