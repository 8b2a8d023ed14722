// The per-run tables of a transcode: one record per input file, per input
// stream and per output stream, created by the set-up and released at the end
// of the run or before a set-up failure is raised.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "binding/Ownership.h"
#include "binding/legacy/Codec.h"
#include "engine/SegmentedMp3Encoder.h"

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
};

struct CFileClose {
  void operator()(FILE* file) const;
};
using CFilePtr = std::unique_ptr<FILE, CFileClose>;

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
  binding::SwrContextPtr Resampler;
  ByteFifo SampleFifo;
  CFilePtr PassLogFile;
  // The end of the last packet written (pts + duration), in the stream's time
  // base: the muxer's running presentation time of the stream.
  int64_t MuxedPts = 0;
  // The dts of the last packet written (stream time base), so that none goes
  // back or repeats; and whether a copied stream's was mended (logged once).
  int64_t LastDts = AV_NOPTS_VALUE;
  bool DtsMendLogged = false;
  binding::PacketPtr EncodedPacket;  // what the stream's encoder handed out last
  // MP3 encoded on several cores: takes the samples in place of Encoder.
  std::unique_ptr<SegmentedMp3Encoder> Segments;
};

struct TranscodeTables {
  std::vector<InputFileState> Files;
  std::vector<std::unique_ptr<InputStreamState>> Inputs;
  std::vector<std::unique_ptr<OutputStreamState>> Outputs;
};

}  // namespace engine
