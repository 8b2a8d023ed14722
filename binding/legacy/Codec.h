// The 2008 one-call decode and encode operations on today's send/receive API.
//
// A 2008 call takes a buffer and gives back at most one result. Today's codecs
// take packets or frames and give back results when they are ready, with
// delay. A CodecState sits beside each opened codec context and keeps what
// the one-call API cannot return yet: frames decoded ahead, packets encoded
// ahead, the sample converter from the interleaved signed 16-bit samples the
// engine encodes to the encoder's own sample format, and the facts about the
// last encoded frame that 2008 encoders reported as "coded frame".
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "binding/Ownership.h"

namespace binding::legacy {

// What an encoder reported about the frame it coded last.
struct CodedFrame {
  int64_t pts = AV_NOPTS_VALUE;  // in the encoder's time base
  int64_t dts = AV_NOPTS_VALUE;  // in the encoder's time base
  int64_t duration = 0;          // in the encoder's time base
  bool key_frame = false;
  int quality = 0;  // lambda (quantiser x FF_QP2LAMBDA)
  int pict_type = AV_PICTURE_TYPE_NONE;
  std::array<uint64_t, 4> error{};  // sum of squared errors per plane, when the encoder computes them
  // First-pass statistics text of the frame. Today's encoders clear their
  // stats_out on the next call, so the text is kept with its packet.
  std::string stats;
};

class CodecState {
 public:
  // Context is not owned; it must outlive this state.
  explicit CodecState(AVCodecContext* context);
  ~CodecState();
  CodecState(const CodecState&) = delete;
  CodecState& operator=(const CodecState&) = delete;

  AVCodecContext* Context() const { return context_; }

  // Whether frames are decoded that no call has handed out yet.
  bool HasDecodedFrames() const { return !decoded_.empty(); }

  CodedFrame coded_frame;

  // Video decoders: the dts of the packet the picture delivered last would
  // have come with from a decoder without frame threads (those deliver each
  // picture threads - 1 packets later); AV_NOPTS_VALUE when that is the
  // packet just given, or unknown.
  int64_t picture_dts = AV_NOPTS_VALUE;

 private:
  friend int avcodec_decode_audio(CodecState&, AVFrame*, int*, const uint8_t*, int, const AVPacket*);
  friend int avcodec_next_audio_frame(CodecState&, AVFrame*, int*);
  friend int avcodec_decode_video(CodecState&, AVFrame*, int*, const uint8_t*, int, const AVPacket*);
  friend int avcodec_encode_audio(CodecState&, AVPacket*, const int16_t*, int);
  friend int avcodec_encode_video(CodecState&, AVPacket*, const AVFrame*);
  friend int avcodec_close(CodecState&);
  friend int avcodec_open(CodecState&, const AVCodec*, AVDictionary**);
  friend int avcodec_decode_subtitle(CodecState&, AVSubtitle*, int*, const uint8_t*, int, const AVPacket*);

  int SendPacket(const uint8_t* data, int size, const AVPacket* source);
  int DrainFrames();
  // Collects the frames ready, gives the decoder Data (without data: the
  // signal to drain) and collects what that made ready.
  int Decode(const uint8_t* data, int size, const AVPacket* source);
  // Moves the oldest frame decoded into Frame; false when there is none.
  bool TakeDecoded(AVFrame* frame);
  int SendFrame(const AVFrame* frame);
  int DrainPackets();
  int TakePacket(AVPacket* packet);
  // The packets a frame-threaded decoder holds before it delivers the first picture.
  size_t FrameThreadDelay() const;
  // Notes a packet given to the decoder, or the end, and sets picture_dts for
  // the picture this call delivers.
  void TrackPictureDts(const AVPacket* source, bool hasData, bool gotPicture);

  AVCodecContext* context_;
  PacketPtr packet_;
  FramePtr frame_;
  std::deque<FramePtr> decoded_;
  std::deque<PacketPtr> encoded_;
  std::deque<std::string> encodedStats_;  // stats_out of each packet in encoded_
  std::deque<int64_t> sentDts_;  // dts of the packets a frame-threaded decoder still holds
  bool draining_ = false;
  bool drained_ = false;
  // Interleaved 16-bit samples to the encoder's format.
  SwrContextPtr converter_;
  int64_t nextAudioPts_ = 0;
};

// Options: settings of the codec's own (private) options; those it takes are
// removed from the dictionary.
int avcodec_open(CodecState& state, const AVCodec* codec, AVDictionary** options = nullptr);
// Closes the codec; the context stays allocated (it is freed with its file).
int avcodec_close(CodecState& state);

// Decodes audio: Frame gets the oldest frame decoded and not yet handed out
// (a reference to the decoder's frame, in its own sample format, channel
// layout and rate; *gotFrame 1), if any. Returns the bytes of Buf consumed,
// or a negative error. Without data (Buf null, size 0) the decoder is
// drained. Source, when given, is the demuxed packet that Buf comes from: a
// whole packet goes to the decoder with its timestamps and side data (the
// samples to skip at the start and end of the stream, for one).
int avcodec_decode_audio(CodecState& state, AVFrame* frame, int* gotFrame, const uint8_t* buf, int bufSize,
                         const AVPacket* source = nullptr);
// Hands out the next frame already decoded (a packet may give several),
// without giving the decoder anything. Returns 0.
int avcodec_next_audio_frame(CodecState& state, AVFrame* frame, int* gotFrame);
// Decodes at most one picture into Picture (a reference to the decoder's
// frame). Returns the bytes consumed or a negative error.
int avcodec_decode_video(CodecState& state, AVFrame* picture, int* gotPicture, const uint8_t* buf, int bufSize,
                         const AVPacket* source = nullptr);
// Source, when given, is the demuxed packet Buf comes from: text subtitles
// take their display time from its duration.
int avcodec_decode_subtitle(CodecState& state, AVSubtitle* subtitle, int* gotSubtitle, const uint8_t* buf,
                            int bufSize, const AVPacket* source = nullptr);

// The encode calls hand out the coded packet itself (a reference, timestamps
// in the encoder's time base) in Packet, which they clear first; it stays
// empty when the encoder holds the frame back. They return its size (0 when
// none), or a negative error, and fill coded_frame.
//
// Encodes one frame of the encoder's frame size of interleaved 16-bit samples;
// Samples null drains. SampleCount, when above 0, gives a shorter last frame
// instead (the encoder's frame size stays as it is: the library pads what the
// encoder needs); codecs without a frame size (PCM) take SampleCount samples.
int avcodec_encode_audio(CodecState& state, AVPacket* packet, const int16_t* samples, int sampleCount = 0);
// Encodes one picture (null drains).
int avcodec_encode_video(CodecState& state, AVPacket* packet, const AVFrame* picture);
int avcodec_encode_subtitle(CodecState& state, uint8_t* buf, int bufSize, const AVSubtitle* subtitle);

}  // namespace binding::legacy
