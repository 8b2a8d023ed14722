// The run: everything one Transcode opens and allocates, owned by one
// TTranscodeRun. Transcode makes it; its destruction frees all of it, on
// every path (the end of the run, a stop, a set-up failure, a failure in the
// read loop): the codecs it opened are closed there, inside CodecLock, and
// nowhere else. It holds one record per input file, per input stream and per
// output stream, the codec states, scalers, resamplers, sample queues,
// first-pass statistics files, and the packets, frames and buffers reused
// from packet to packet.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "binding/Ownership.h"
#include "binding/legacy/Codec.h"
#include "platform/Bitmap.h"
#include "engine/audio/AudioEncoder.h"
#include "engine/audio/AudioResampler.h"
#include "engine/UprightPicture.h"

namespace engine {

// A growable byte queue for samples waiting for a full encoder frame.
class ByteFifo {
 public:
  size_t Size() const { return data_.size() - head_; }
  void Write(const uint8_t* bytes, size_t count);
  // Reads Count bytes (at most Size()).
  void Read(uint8_t* bytes, size_t count);
  void Clear() {
    data_.clear();
    head_ = 0;
  }

 private:
  std::vector<uint8_t> data_;
  size_t head_ = 0;
};

struct InputFileState {
  int EofReached = 0;
  // The latest packet end read (microseconds, the file's own clock).
  int64_t ReadEndUs = AV_NOPTS_VALUE;
  int FirstStreamIndex = 0;
  int StreamCount = 0;
};

struct InputStreamState {
  int FileIndex = 0;
  int StreamIndex = 0;
  AVStream* Stream = nullptr;
  AVCodecContext* Codec = nullptr;  // the decoder context the engine keeps for the stream
  // One frame (video) of the stream, as found when the input was opened;
  // decoders may change their context's time base while they decode.
  AVRational FrameTimeBase{0, 1};
  std::unique_ptr<binding::legacy::CodecState> Decoder;
  int NotSelected = 0;
  int DecodingNeeded = 0;
  bool RateEmu = false;
  int64_t RateEmuStart = 0;
  int RateEmuFrame = 0;
  int64_t NextPts = 0;
  int64_t Pts = 0;
  int IsStart = 0;
  float Quality = 0;  // of the last decoded picture
  // Video: the picture size and format the outputs' scalers are set up for.
  // A decoded picture of another geometry (a stream that changes size, a
  // damaged header) gets new scalers before it goes on: the old ones would
  // read it past its end.
  int Width = 0, Height = 0;
  int PixelFormat = -1;
  // The display rotation its pictures are turned by, and the buffers of the
  // turned picture (and of a conversion before it, for formats the turn
  // cannot walk).
  TDisplayOrientation Orientation;
  binding::FramePtr UprightPicture;
  binding::FramePtr UprightSource;
  binding::SwsContextPtr UprightConverter;
  // The span of what was decoded (or, for a copied stream, of the packets
  // read), on the output's clock (µs); none before any.
  int64_t SpanStartUs = AV_NOPTS_VALUE;
  int64_t SpanEndUs = AV_NOPTS_VALUE;
};

struct OutputStreamState {
  int FileIndex = 0;
  int StreamIndex = 0;
  int SourceIndex = 0;
  AVStream* Stream = nullptr;
  AVCodecContext* Codec = nullptr;  // the encoder context the engine keeps for the stream
  std::unique_ptr<binding::legacy::CodecState> Encoder;
  bool Copy = false;
  float Quality = 0;  // fixed quality of the stream's frames (lambda)
  int EncodingNeeded = 0;
  int FrameNumber = 0;
  InputStreamState* SyncInput = nullptr;
  int64_t SyncOpts = 0;
  // Video
  int VideoResample = 0;
  binding::FramePtr TempPicture;
  binding::FramePtr LastPicture;  // the picture last encoded, shown in the slots before the next
  binding::SwsContextPtr ScaleContext;
  int ResampleHeight = 0;
  int VideoCrop = 0, CropTop = 0, CropLeft = 0;
  int VideoPad = 0, PadTop = 0, PadBottom = 0, PadLeft = 0, PadRight = 0;
  // The source's pictures cannot be scaled to the output (a crop larger than
  // the picture after a size change): they are left out.
  bool PicturesUnusable = false;
  // Audio
  int AudioResample = 0;
  AudioResampler Resampler;
  ByteFifo SampleFifo;
  // The encoder's delay, in samples, that the container plays as sound
  // (engine/SoundDelay.h): the packets start that much later, and as many
  // samples of the source's start are left out, so the sound stays in step.
  int64_t PlayedDelay = 0;
  binding::CFilePtr PassLogFile;
  // The end of the last packet written (pts + duration), in the stream's time
  // base: the muxer's running presentation time of the stream.
  int64_t MuxedPts = 0;
  // The dts of the last packet written (stream time base), so that none goes
  // back or repeats; and whether a copied stream's was mended (logged once).
  int64_t LastDts = AV_NOPTS_VALUE;
  bool DtsMendLogged = false;
  binding::PacketPtr EncodedPacket;  // what the stream's encoder handed out last
  // Audio: what encodes the samples with Encoder (on the run's thread, a
  // thread of its own, or in segments on several cores).
  std::unique_ptr<engine::AudioEncoder> AudioEncoder;
};

class TTranscodeRun {
 public:
  TTranscodeRun() = default;
  // Frees the encoders' second-pass statistics input, ends the audio
  // encoders (and their threads), closes every codec still open (encoders, then
  // decoders, in the order they were opened) holding CodecLock, then frees
  // the rest.
  ~TTranscodeRun();
  TTranscodeRun(const TTranscodeRun&) = delete;
  TTranscodeRun& operator=(const TTranscodeRun&) = delete;

  // The tables: input files, input streams, output streams.
  std::vector<InputFileState> Files;
  std::vector<std::unique_ptr<InputStreamState>> Inputs;
  std::vector<std::unique_ptr<OutputStreamState>> Outputs;

  // The codecs opened by the run, in opening order (the states live in the
  // stream records). The codec contexts belong to the engine's files, which
  // outlive the run.
  std::vector<binding::legacy::CodecState*> OpenEncoders;
  std::vector<binding::legacy::CodecState*> OpenDecoders;

  int64_t TimerStart = 0;  // wall clock (µs) at which the read loop started
  // Which of the engine's UnclaimedOptions an encoder or a muxer took.
  std::vector<bool> UnclaimedTaken;

  // Reused from packet to packet (each engine has its own run).
  binding::PacketPtr ReadPacket;
  binding::PacketPtr CopyPacket;
  binding::FramePtr DecodedPicture;
  binding::FramePtr EncodeFrame;
  binding::FramePtr DecodedAudio;
  std::vector<uint8_t> AudioScratchBuffer;
  std::vector<uint8_t> SilenceBuffer;
  std::vector<uint8_t> SubtitleEncodeBuffer;

  // Pre-processing and the bitmap hook: the work picture (a decoded picture
  // may point into it until the next one), the 24-bit picture, its scalers
  // and the bitmap handed to the hook's handler, made at its first frame.
  binding::LibBlock<uint8_t> HookBuffer;
  int HookBufferSize = 0;
  binding::LibBlock<uint8_t> HookRgbBuffer;
  int HookRgbBufferSize = 0;
  binding::SwsContextPtr ToRgbContext;
  binding::SwsContextPtr FromRgbContext;
  std::unique_ptr<platform::TBitmap> HookBitmap;
};

}  // namespace engine
