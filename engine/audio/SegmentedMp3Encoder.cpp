#include "engine/audio/SegmentedMp3Encoder.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "binding/AVCodecHlpr.h"
#include "binding/AVUtilHlpr.h"
#include "binding/legacy/Codec.h"
#include "engine/FFMpegException.h"
#include "engine/CodecLock.h"
#include "engine/Messages.h"

namespace engine {

namespace {

constexpr int64_t kFrameSamples = 1152;        // an MPEG-1 Layer III frame
constexpr int64_t kDefaultSegmentFrames = 625;  // 15 s at 48 kHz
constexpr int64_t kPreRollFrames = 12;          // coded before a segment's own samples
constexpr int64_t kPostRollFrames = 6;          // coded past its end
// A segment's first frames are coded without the history of the signal
// before them, and its last ones against the silence a flush adds: the
// splice stays clear of both.
constexpr int64_t kWarmFrames = 6;
constexpr int64_t kTailFrames = 3;
// Segments encoded again, each time starting one frame later, when no frame
// of the overlap qualifies for a splice.
constexpr int kRetries = 6;

}  // namespace

struct SegmentedMp3Encoder::Encoded {
  int64_t FirstFrame = 0;  // the stream's frame number of Packets[0]
  int64_t InputSamples = 0;
  bool Last = false;
  bool Usable = true;  // every packet is one aligned, well-formed frame
  std::vector<binding::PacketPtr> Packets;
  std::vector<Mp3FrameLayout> Layouts;
  std::vector<size_t> AreaStart;  // each frame's main data area in the segment's reservoir stream
  std::vector<size_t> FreeAtEnd;  // bytes after the end of the main data up to and including each frame
  size_t AreaEnd = 0;    // the end of the last described frame's main data area
  int64_t UsedEnd = 0;   // the end of the main data described so far

  // The byte at Position of the reservoir stream (the main data areas one after the other).
  uint8_t* AreaByte(size_t position) {
    const auto next = std::upper_bound(AreaStart.begin(), AreaStart.end(), position);
    const size_t index = static_cast<size_t>(next - AreaStart.begin()) - 1;
    AVPacket* packet = Packets[index].get();
    if (binding::AVCodecHlpr->av_packet_make_writable(packet) < 0) throw FFMpegException(msg::kAvMallocFail);
    return packet->data + Layouts[index].HeaderBytes + (position - AreaStart[index]);
  }
};

struct SegmentedMp3Encoder::Single {
  std::unique_ptr<Segment> Encoder;  // its samples: those queued and not yet encoded
  Encoded Out;                       // its packets, until it takes over from Held
  bool TookOver = false;
  bool Drained = false;
};

struct SegmentedMp3Encoder::Segment {
  int64_t FirstSample = 0;
  std::vector<uint8_t> Samples;
  bool Last = false;
  binding::CodecContextPtr Context;
  std::unique_ptr<binding::legacy::CodecState> State;
  std::future<Encoded> Result;

  ~Segment() {
    if (Result.valid()) Result.wait();
    std::lock_guard lock(CodecLock());
    if (State) binding::legacy::avcodec_close(*State);
    State.reset();
    Context.reset();
  }
};

namespace {

void Take(int result, binding::PacketPtr packet, std::vector<binding::PacketPtr>& packets) {
  if (result < 0) throw FFMpegException(msg::kAudioEncodingFailed);
  if (result > 0) packets.push_back(std::move(packet));
}

// Encodes Count sample frames of Samples, the last one short as with one
// encoder, and appends what the encoder hands out to Packets.
void EncodeSamples(binding::legacy::CodecState& state, const uint8_t* samples, int64_t count, size_t sampleBytes,
                   std::vector<binding::PacketPtr>& packets) {
  const AVCodecContext* context = state.Context();
  const bool shortLast =
      (context->codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) != 0;
  std::vector<uint8_t> padded;
  for (int64_t done = 0; done < count; done += kFrameSamples) {
    const int64_t n = std::min(kFrameSamples, count - done);
    const uint8_t* frame = samples + static_cast<size_t>(done) * sampleBytes;
    int sampleCount = static_cast<int>(n);
    if (n < kFrameSamples && !shortLast) {
      // As with one encoder: a whole frame padded with silence.
      padded.assign(static_cast<size_t>(kFrameSamples) * sampleBytes, 0);
      std::memcpy(padded.data(), frame, static_cast<size_t>(n) * sampleBytes);
      frame = padded.data();
      sampleCount = 0;
    } else if (n == kFrameSamples) {
      sampleCount = 0;
    }
    binding::PacketPtr packet(binding::AVCodecHlpr->av_packet_alloc());
    if (!packet) throw FFMpegException(msg::kAvMallocFail);
    const int result = binding::legacy::avcodec_encode_audio(state, packet.get(),
                                                             reinterpret_cast<const int16_t*>(frame), sampleCount);
    Take(result, std::move(packet), packets);
  }
}

// Appends every packet the encoder still holds to Packets.
void Drain(binding::legacy::CodecState& state, std::vector<binding::PacketPtr>& packets) {
  for (;;) {
    binding::PacketPtr packet(binding::AVCodecHlpr->av_packet_alloc());
    if (!packet) throw FFMpegException(msg::kAvMallocFail);
    const int result = binding::legacy::avcodec_encode_audio(state, packet.get(), nullptr);
    if (result == 0) break;
    Take(result, std::move(packet), packets);
  }
}

// The encoder's timestamps moved to the stream's: it started FirstFrame frames into the stream.
int64_t StreamShift(const AVCodecContext* context, int64_t firstFrame) {
  return binding::AVUtilHlpr->av_rescale_q(firstFrame * kFrameSamples, AVRational{1, context->sample_rate},
                                           context->time_base);
}

void MoveTimestamps(AVPacket* packet, int64_t shift) {
  if (packet->pts != AV_NOPTS_VALUE) packet->pts += shift;
  if (packet->dts != AV_NOPTS_VALUE) packet->dts += shift;
}

}  // namespace

bool SegmentedMp3Encoder::Suits(const AVCodecContext* model) {
  if (!model || !model->codec || std::strcmp(model->codec->name, "libmp3lame") != 0) return false;
  const int rate = model->sample_rate;
  const int channels = model->ch_layout.nb_channels;
  return !(model->flags & AV_CODEC_FLAG_QSCALE) && model->bit_rate > 0 &&
         (rate == 32000 || rate == 44100 || rate == 48000) && (channels == 1 || channels == 2) &&
         model->frame_size == kFrameSamples;
}

SegmentedMp3Encoder::SegmentedMp3Encoder(const AVCodecContext* model, int workers, int segmentFrames, bool splice)
    : model_(model),
      workers_(std::max(workers, 1)),
      splice_(splice),
      segmentSamples_(kFrameSamples * std::max<int64_t>(segmentFrames > 0 ? segmentFrames : kDefaultSegmentFrames,
                                                         kPreRollFrames + kPostRollFrames)),
      sampleBytes_(2 * static_cast<size_t>(model->ch_layout.nb_channels)),
      pendingCapacity_(static_cast<size_t>(segmentSamples_ + (kPreRollFrames + kPostRollFrames) * kFrameSamples) *
                       sampleBytes_) {
  pending_.reserve(pendingCapacity_);
}

SegmentedMp3Encoder::~SegmentedMp3Encoder() = default;

std::unique_ptr<SegmentedMp3Encoder::Segment> SegmentedMp3Encoder::OpenSegment(int64_t firstSample,
                                                                              std::vector<uint8_t> samples,
                                                                              bool last, bool reservoir) {
  auto segment = std::make_unique<Segment>();
  segment->FirstSample = firstSample;
  segment->Samples = std::move(samples);
  segment->Last = last;
  std::lock_guard lock(CodecLock());
  segment->Context.reset(binding::AVCodecHlpr->avcodec_alloc_context3(model_->codec));
  AVCodecContext* context = segment->Context.get();
  if (!context) throw FFMpegException(msg::kAvMallocFail);
  // The settings of the stream's encoder, its own options included.
  context->bit_rate = model_->bit_rate;
  context->sample_rate = model_->sample_rate;
  context->sample_fmt = model_->sample_fmt;
  context->time_base = model_->time_base;
  context->flags = model_->flags;
  context->flags2 = model_->flags2;
  context->global_quality = model_->global_quality;
  context->compression_level = model_->compression_level;
  context->cutoff = model_->cutoff;
  if (binding::AVUtilHlpr->av_channel_layout_copy(&context->ch_layout, &model_->ch_layout) < 0 ||
      binding::AVUtilHlpr->av_opt_copy(context->priv_data, model_->priv_data) < 0 ||
      (!reservoir && binding::AVUtilHlpr->av_opt_set(context->priv_data, "reservoir", "0", 0) < 0))
    throw FFMpegException(msg::kAvMallocFail);
  segment->State = std::make_unique<binding::legacy::CodecState>(context);
  if (binding::legacy::avcodec_open(*segment->State, model_->codec, nullptr) < 0 ||
      context->frame_size != model_->frame_size || context->initial_padding != model_->initial_padding) {
    segment->State.reset();
    throw FFMpegException(msg::kAudioEncodingFailed);
  }
  return segment;
}

void SegmentedMp3Encoder::Describe(Encoded& out, const AVCodecContext* context, size_t first) {
  // Each packet must be one frame at its place: frame j starts j frames
  // after the encoder's first sample, less the encoder's delay. A frame wholly
  // past the end of the input (the flush's padding) keeps the time the encoder
  // gives it: after a short last frame the encoder's queue of timestamps is
  // empty and its guess is off the grid, as with one encoder.
  const AVRational samplesBase{1, context->sample_rate};
  const int64_t shift = StreamShift(context, out.FirstFrame);
  for (size_t j = first; j < out.Packets.size(); ++j) {
    AVPacket* packet = out.Packets[j].get();
    const int64_t place = static_cast<int64_t>(j) * kFrameSamples;
    const bool pastInput = place - context->initial_padding >= out.InputSamples;
    const int64_t start = binding::AVUtilHlpr->av_rescale_q(packet->pts, context->time_base, samplesBase) +
                          context->initial_padding;
    const auto layout = ParseMp3Frame(packet->data, static_cast<size_t>(packet->size));
    if (packet->pts == AV_NOPTS_VALUE || (start != place && !pastInput) || !layout ||
        layout->FrameBytes != static_cast<size_t>(packet->size)) {
      out.Usable = false;
      out.Layouts.emplace_back();
    } else {
      out.Layouts.push_back(*layout);
    }
    const Mp3FrameLayout& frame = out.Layouts.back();
    out.AreaStart.push_back(out.AreaEnd);
    const int64_t begin = static_cast<int64_t>(out.AreaEnd) - frame.MainDataBegin;
    const int64_t areaEnd = static_cast<int64_t>(out.AreaEnd + frame.AreaBytes());
    out.UsedEnd = std::max(out.UsedEnd, begin + frame.MainDataBytes);
    if (begin < 0 || out.UsedEnd > areaEnd) out.Usable = false;
    out.FreeAtEnd.push_back(static_cast<size_t>(std::max<int64_t>(areaEnd - out.UsedEnd, 0)));
    out.AreaEnd = static_cast<size_t>(areaEnd);
    // The stream's timestamps, as one encoder would give them.
    MoveTimestamps(packet, shift);
  }
}

SegmentedMp3Encoder::Encoded SegmentedMp3Encoder::EncodeNow(Segment& segment, int64_t skipFrames) {
  Encoded out;
  const int64_t skip = skipFrames * kFrameSamples;
  const int64_t total = static_cast<int64_t>(segment.Samples.size() / sampleBytes_);
  out.FirstFrame = (segment.FirstSample + skip) / kFrameSamples;
  out.InputSamples = total - skip;
  out.Last = segment.Last;
  EncodeSamples(*segment.State, segment.Samples.data() + static_cast<size_t>(skip) * sampleBytes_, out.InputSamples,
                sampleBytes_, out.Packets);
  Drain(*segment.State, out.Packets);
  Describe(out, segment.State->Context(), 0);
  return out;
}

void SegmentedMp3Encoder::Launch(bool last) {
  // The queued samples start at this segment's pre-roll and end at most at
  // its post-roll: they become the segment's own, and the next one's pre-roll
  // (with what came past this one's end) starts the queue again.
  const int64_t pendingEnd = pendingStart_ + static_cast<int64_t>(pending_.size() / sampleBytes_);
  const int64_t end = last ? pendingEnd : nextSegmentStart_ + segmentSamples_ + kPostRollFrames * kFrameSamples;
  nextSegmentStart_ += segmentSamples_;
  const int64_t keep = std::min(pendingEnd, std::max<int64_t>(0, nextSegmentStart_ - kPreRollFrames * kFrameSamples));
  std::vector<uint8_t> queue;
  queue.reserve(pendingCapacity_);
  queue.assign(pending_.begin() + static_cast<std::ptrdiff_t>((keep - pendingStart_) * sampleBytes_), pending_.end());
  pending_.resize(static_cast<size_t>(end - pendingStart_) * sampleBytes_);
  auto segment = OpenSegment(pendingStart_, std::move(pending_), last);
  pending_ = std::move(queue);
  pendingStart_ = keep;
  segment->Result = std::async(std::launch::async, [this, s = segment.get()] { return EncodeNow(*s, 0); });
  inFlight_.push_back(std::move(segment));
}

void SegmentedMp3Encoder::Add(const uint8_t* samples, int count, const PacketSink& write) {
  if (single_) {
    pending_.insert(pending_.end(), samples, samples + static_cast<size_t>(count) * sampleBytes_);
    EncodeSingle(false, write);
    return;
  }
  // Samples are queued up to the end of the next segment's post-roll, so the
  // queue never grows past the capacity it was given.
  const int64_t needed = segmentSamples_ + kPostRollFrames * kFrameSamples;
  while (count > 0) {
    const int64_t pendingEnd = pendingStart_ + static_cast<int64_t>(pending_.size() / sampleBytes_);
    const int taken = static_cast<int>(std::min<int64_t>(count, nextSegmentStart_ + needed - pendingEnd));
    pending_.insert(pending_.end(), samples, samples + static_cast<size_t>(taken) * sampleBytes_);
    samples += static_cast<size_t>(taken) * sampleBytes_;
    count -= taken;
    if (pendingEnd + taken == nextSegmentStart_ + needed) {
      if (static_cast<int>(inFlight_.size()) >= workers_) Collect(write);
      if (single_) return Add(samples, count, write);  // fell back to one encoder
      Launch(false);
    }
  }
}

void SegmentedMp3Encoder::Finish(const PacketSink& write) {
  if (single_) {
    EncodeSingle(true, write);
    return;
  }
  const int64_t pendingEnd = pendingStart_ + static_cast<int64_t>(pending_.size() / sampleBytes_);
  if (pendingEnd > nextSegmentStart_) Launch(true);
  while (!inFlight_.empty() && !single_) Collect(write);
  if (single_) {
    EncodeSingle(true, write);
    return;
  }
  if (held_) WriteHeld(held_->FirstFrame + static_cast<int64_t>(held_->Packets.size()), write);
  held_.reset();
}

int64_t SegmentedMp3Encoder::FindSplice(const Encoded& next) const {
  const Encoded& held = *held_;
  if (!held.Usable || !next.Usable || heldFrom_ - held.FirstFrame >= static_cast<int64_t>(held.Packets.size()))
    return -1;
  const int64_t low = std::max(heldFrom_ + 1, next.FirstFrame + kWarmFrames);
  const int64_t high = std::min({held.FirstFrame + held.InputSamples / kFrameSamples - kTailFrames,
                                 held.FirstFrame + static_cast<int64_t>(held.Packets.size()),
                                 next.FirstFrame + static_cast<int64_t>(next.Packets.size()) - 1});
  const size_t keptStart = held.AreaStart[static_cast<size_t>(heldFrom_ - held.FirstFrame)];
  auto qualifies = [&](int64_t frame) {
    const size_t before = static_cast<size_t>(frame - 1 - held.FirstFrame);
    const size_t after = static_cast<size_t>(frame - next.FirstFrame);
    const Mp3FrameLayout& last = held.Layouts[before];
    const Mp3FrameLayout& first = next.Layouts[after];
    const size_t reservoir = static_cast<size_t>(first.MainDataBegin);
    const size_t heldEnd = held.AreaStart[before] + last.AreaBytes();
    // The windows meet with the same edge in every channel (long with long,
    // short with short), and the reservoir the first frame of Next reads fits
    // in the room at the end of the held frames.
    return last.ShortAtEnd == first.ShortAtStart && !last.MixedBlocks && !first.MixedBlocks &&
           held.FreeAtEnd[before] >= reservoir && next.AreaStart[after] >= reservoir &&
           heldEnd - reservoir >= keptStart;
  };
  // From the middle of the overlap outwards.
  const int64_t middle = (low + high) / 2;
  for (int64_t distance = 0; middle - distance >= low || middle + distance <= high; ++distance) {
    if (middle - distance >= low && qualifies(middle - distance)) return middle - distance;
    if (distance > 0 && middle + distance <= high && qualifies(middle + distance)) return middle + distance;
  }
  return -1;
}

void SegmentedMp3Encoder::WriteHeld(int64_t endFrame, const PacketSink& write) {
  for (int64_t frame = heldFrom_; frame < endFrame; ++frame)
    write(held_->Packets[static_cast<size_t>(frame - held_->FirstFrame)].get());
  heldFrom_ = endFrame;
}

void SegmentedMp3Encoder::Splice(Encoded& next, int64_t frame, const PacketSink& write) {
  const size_t before = static_cast<size_t>(frame - 1 - held_->FirstFrame);
  const size_t after = static_cast<size_t>(frame - next.FirstFrame);
  // The reservoir the first frame of Next reads goes into the free room at
  // the end of the last frame kept before it.
  const size_t reservoir = static_cast<size_t>(next.Layouts[after].MainDataBegin);
  const size_t heldEnd = held_->AreaStart[before] + held_->Layouts[before].AreaBytes();
  for (size_t k = 1; k <= reservoir; ++k) *held_->AreaByte(heldEnd - k) = *next.AreaByte(next.AreaStart[after] - k);
  WriteHeld(frame, write);
  held_ = std::make_unique<Encoded>(std::move(next));
  heldFrom_ = frame;
}

void SegmentedMp3Encoder::Collect(const PacketSink& write) {
  std::unique_ptr<Segment> segment = std::move(inFlight_.front());
  inFlight_.pop_front();
  Encoded next = segment->Result.get();
  if (!held_ && (next.Usable || next.Last)) {
    held_ = std::make_unique<Encoded>(std::move(next));
    heldFrom_ = held_->FirstFrame;
    return;
  }
  int64_t frame = splice_ && held_ ? FindSplice(next) : -1;
  for (int retry = 1; splice_ && held_ && frame < 0 && retry <= kRetries; ++retry) {
    // No frame of the overlap qualifies: the segment is coded again from a
    // frame later, which gives its frames another reservoir and blocks.
    auto again = OpenSegment(segment->FirstSample, std::move(segment->Samples), segment->Last);
    segment = std::move(again);
    next = EncodeNow(*segment, retry);
    frame = FindSplice(next);
  }
  if (frame < 0) return FallBack(std::move(segment), write);
  Splice(next, frame, write);
}

int64_t SegmentedMp3Encoder::FallbackFrame(const Encoded& single) const {
  const Encoded& held = *held_;
  // Both sides must have the frames around the junction: held up to the frame
  // before it, the one encoder from it on.
  const int64_t heldEnd = held.FirstFrame + static_cast<int64_t>(held.Packets.size());
  const int64_t singleEnd = single.FirstFrame + static_cast<int64_t>(single.Packets.size());
  const int64_t low = std::max(heldFrom_ + 1, single.FirstFrame);
  const int64_t high = std::min(heldEnd, singleEnd - 1);
  if (low > high) throw FFMpegException(msg::kAudioEncodingFailed);  // the two never meet
  // A frame where the windows meet with the same edge, else the middle of
  // the frames both sides coded warm (one granule's aliasing then stays,
  // a faint click at most; the stream decodes throughout).
  const int64_t frame = FindSplice(single);
  if (frame >= 0) return frame;
  const int64_t warmLow = std::max(low, single.FirstFrame + kWarmFrames);
  const int64_t warmHigh = std::min(high, held.FirstFrame + held.InputSamples / kFrameSamples - kTailFrames);
  return warmLow <= warmHigh ? (warmLow + warmHigh) / 2 : (low + high) / 2;
}

void SegmentedMp3Encoder::FallBack(std::unique_ptr<Segment> failed, const PacketSink& write) {
  // Every sample from the failed segment's first on, once: its own, those of
  // the segments after it past what came before, and the queue.
  const int64_t start = failed->FirstSample;
  std::vector<uint8_t> samples = std::move(failed->Samples);
  bool last = failed->Last;
  failed.reset();
  auto append = [&](int64_t from, const std::vector<uint8_t>& more) {
    const int64_t end = start + static_cast<int64_t>(samples.size() / sampleBytes_);
    const int64_t moreEnd = from + static_cast<int64_t>(more.size() / sampleBytes_);
    if (from > end) throw FFMpegException(msg::kAudioEncodingFailed);  // a gap: cannot happen
    if (moreEnd > end)
      samples.insert(samples.end(), more.begin() + static_cast<std::ptrdiff_t>((end - from) * sampleBytes_),
                     more.end());
  };
  for (auto& segment : inFlight_) {
    if (segment->Result.valid()) segment->Result.wait();
    append(segment->FirstSample, segment->Samples);
    last = last || segment->Last;
  }
  inFlight_.clear();
  if (!last) append(pendingStart_, pending_);
  pending_ = std::move(samples);
  pendingStart_ = start;

  single_ = std::make_unique<Single>();
  single_->Encoder = OpenSegment(start, {}, false, false);
  single_->Out.FirstFrame = start / kFrameSamples;
  EncodeSingle(last, write);
}

void SegmentedMp3Encoder::EncodeSingle(bool last, const PacketSink& write) {
  Single& single = *single_;
  if (single.Drained) return;
  single.Drained = last;
  Encoded& out = single.Out;
  const int64_t queued = static_cast<int64_t>(pending_.size() / sampleBytes_);
  const int64_t count = last ? queued : queued / kFrameSamples * kFrameSamples;
  const size_t before = out.Packets.size();
  EncodeSamples(*single.Encoder->State, pending_.data(), count, sampleBytes_, out.Packets);
  if (last) Drain(*single.Encoder->State, out.Packets);
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count * sampleBytes_));
  pendingStart_ += count;
  out.InputSamples += count;
  const AVCodecContext* context = single.Encoder->State->Context();

  if (single.TookOver) {
    // Written as they come, in the stream's time.
    const int64_t shift = StreamShift(context, out.FirstFrame);
    for (size_t j = before; j < out.Packets.size(); ++j) {
      MoveTimestamps(out.Packets[j].get(), shift);
      write(out.Packets[j].get());
    }
    out.Packets.clear();
    return;
  }
  // The first call encodes what the failed segment and those after it held,
  // which reaches past the end of Held: the junction is chosen now.
  Describe(out, context, before);
  if (held_) {
    const int64_t frame = FallbackFrame(out);
    Splice(out, frame, write);  // Held becomes the one encoder's packets from Frame on
  } else {
    held_ = std::make_unique<Encoded>(std::move(out));
    heldFrom_ = held_->FirstFrame;
  }
  WriteHeld(held_->FirstFrame + static_cast<int64_t>(held_->Packets.size()), write);
  held_.reset();
  // What the one encoder hands out from now on follows at once; its
  // timestamps are moved by where it started.
  single.Out = Encoded{};
  single.Out.FirstFrame = single.Encoder->FirstSample / kFrameSamples;
  single.TookOver = true;
}

}  // namespace engine
