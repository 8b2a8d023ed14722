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
//
// Where no frame of an overlap can be spliced, the rest of the run falls back
// to one encoder on the caller's thread: it starts at the failed segment's
// pre-roll, without a bit reservoir, so its frames need nothing of the frames
// before them, and takes over at a frame of the overlap (one where the windows
// meet with the same edge when there is one). A splice never fails the run.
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
#include "engine/audio/AudioEncoder.h"
#include "engine/audio/Mp3Frames.h"

namespace engine {

class SegmentedMp3Encoder : public AudioEncoder {
 public:
  // Whether Model (an opened encoder) is one this class can take: libmp3lame
  // at constant bit rate and an MPEG-1 sample rate.
  static bool Suits(const AVCodecContext* model);

  // Model: the stream's opened encoder, whose settings every segment's
  // encoder takes (it must outlive this object). Workers: the segments
  // encoded at once (2 or more). SegmentFrames: frames per segment (0: the
  // default). Splice false takes the fallback at the first junction (tests).
  SegmentedMp3Encoder(const AVCodecContext* model, int workers, int segmentFrames, bool splice = true);
  // Waits for every segment still being encoded and closes its encoder.
  ~SegmentedMp3Encoder() override;

  bool WritesLate() const override { return true; }
  // Add fills the segments; the packets of those encoded by now are written.
  void Add(const uint8_t* samples, int count, const PacketSink& write) override;
  void Finish(const PacketSink& write) override;

 private:
  struct Segment;
  struct Encoded;
  struct Single;

  void Launch(bool last);
  // Takes the oldest segment's packets and splices them to what is held.
  void Collect(const PacketSink& write);
  void Splice(Encoded& next, int64_t frame, const PacketSink& write);
  // The frame of the overlap where Next continues Held, or -1.
  int64_t FindSplice(const Encoded& next) const;
  // Where the one encoder of the fallback takes over from Held.
  int64_t FallbackFrame(const Encoded& single) const;
  Encoded EncodeNow(Segment& segment, int64_t skipFrames);
  // Reads the packets of Out from First on and moves them to the stream's time.
  static void Describe(Encoded& out, const AVCodecContext* context, size_t first);
  std::unique_ptr<Segment> OpenSegment(int64_t firstSample, std::vector<uint8_t> samples, bool last,
                                       bool reservoir = true);
  void WriteHeld(int64_t endFrame, const PacketSink& write);
  // Moves the rest of the run to one encoder, from Failed's first sample on.
  void FallBack(std::unique_ptr<Segment> failed, const PacketSink& write);
  // Encodes the whole frames queued for the one encoder (all that is queued
  // and what it holds back when Last) and writes what is spliced.
  void EncodeSingle(bool last, const PacketSink& write);

  const AVCodecContext* model_;
  const int workers_;
  const bool splice_;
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
  std::unique_ptr<Single> single_;  // the one encoder of the fallback, once taken
};

}  // namespace engine
