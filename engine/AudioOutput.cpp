// The audio output path: one pass from the decoded format, channels and rate
// to the encoder's, drift correction against the input's clock (drop,
// silence, or resampler compensation), volume, framing into the encoder's
// frame size, and the hand-over to the stream's audio encoder.
#include <algorithm>
#include <array>
#include <cmath>

#include "binding/Messages.h"
#include "binding/SwResampleHlpr.h"
#include "engine/FFmpeg.h"
#include "engine/Messages.h"

namespace engine {

using binding::FormatMessage;

namespace {

constexpr int kMaxSilenceBytes = 131072;
// The most planes a decoded frame may have (one per channel).
constexpr int kMaxPlanes = 64;

// How many of `samples` new samples start before the time limit, after those
// already encoded or queued. Samples past it are not encoded, as pictures
// past it are not shown: the read loop stops by the slowest stream, and a
// decoder's reordering and frame threads hold pictures back while the sound
// reads on.
int64_t SamplesBeforeLimit(int64_t recordingTimeUs, const OutputStreamState& ost, int64_t samples) {
  if (recordingTimeUs == INT64_MAX) return samples;
  const AVCodecContext* enc = ost.Codec;
  const auto limit = static_cast<int64_t>(
      std::ceil(static_cast<double>(recordingTimeUs) / 1000000.0 * enc->sample_rate - 1e-6));
  const size_t sampleBytes = 2 * static_cast<size_t>(enc->ch_layout.nb_channels);
  const auto queued = static_cast<int64_t>(ost.SampleFifo.Size() / sampleBytes);
  return std::clamp<int64_t>(limit - ost.SyncOpts - queued, 0, samples);
}

// "vol": scales the samples by Volume / 256, clipped at full scale.
void ApplyVolume(uint8_t* data, size_t bytes, int volume) {
  auto* samples = reinterpret_cast<int16_t*>(data);
  for (size_t i = 0; i < bytes / 2; ++i)
    samples[i] = static_cast<int16_t>(std::clamp((samples[i] * volume + 128) >> 8, -32768, 32767));
}

}  // namespace

void TCustomFFmpeg::OutputAudio(OutputStreamState& ost, InputStreamState& ist, const AVFrame& frame) {
  AVCodecContext* enc = ost.Codec;
  const int decChannels = frame.ch_layout.nb_channels;
  const int decRate = frame.sample_rate;
  const int encChannels = enc->ch_layout.nb_channels;
  const int encRate = enc->sample_rate;
  if (decChannels <= 0 || encChannels <= 0 || decRate <= 0 || encRate <= 0 || frame.nb_samples <= 0) return;
  const int planeCount = PlaneCount(frame);
  if (planeCount > kMaxPlanes)
    throw FFMpegException(FormatMessage(msg::kCannotResample, decChannels, decRate, encChannels, encRate));

  // One pass takes the decoded samples to the encoder's channels and rate in
  // interleaved 16-bit. Only samples that already are that skip it, unless
  // drift is stretched or the pass was once needed (its filter holds the
  // last samples). Frames of another shape (a stream that changes its rate
  // or channels) get a pass of their own after the old one's tail.
  if (encChannels != decChannels) ost.AudioResample = 1;
  if (ost.Resampler.IsOpen() && !ost.Resampler.Takes(frame)) EncodeResamplerTail(ost);
  const bool pass = ost.AudioResample || ost.Resampler.IsOpen() || frame.format != AV_SAMPLE_FMT_S16 ||
                    decRate != encRate;
  if (pass && !ost.Resampler.Takes(frame) && !ost.Resampler.Open(frame, encChannels, encRate))
    throw FFMpegException(FormatMessage(msg::kCannotResample, decChannels, decRate, encChannels, encRate));

  std::array<const uint8_t*, kMaxPlanes> planes{};
  std::copy(frame.extended_data, frame.extended_data + planeCount, planes.begin());
  const size_t planeSampleBytes = PlaneSampleBytes(frame);
  // Sizes in bytes of 16-bit samples at the decoded channel count, as the
  // drift rules count them.
  const int inSampleBytes = 2 * decChannels;
  int size = frame.nb_samples * inSampleBytes;
  int silenceBytes = 0;

  // Drift handling against the sync input's clock. The start is put in place
  // in every mode: the first sample lands at its time relative to the first
  // picture (audio that starts late gets silence in front, audio that starts
  // before the output's start loses what is before it). Without drift
  // handling (mode 0) nothing is corrected after that.
  const double ipts = static_cast<double>(ost.SyncInput->Pts - Options.StartTime) / 1000000.0;
  const double queued = static_cast<double>(ost.SampleFifo.Size()) / (2.0 * encChannels);
  if (Options.AudioSyncMethod == 0 && !ist.IsStart) {
    ost.SyncOpts = std::llrint(ipts * encRate - queued) + ost.PlayedDelay;
  } else {
    const double delta = ipts * encRate - static_cast<double>(ost.SyncOpts) - queued;
    const double idelta = delta * decRate / encRate;
    int64_t byteDelta = static_cast<int64_t>(std::trunc(idelta)) * inSampleBytes;
    if (Options.AudioSyncMethod == 0 && std::fabs(delta) <= 50) ist.IsStart = 0;
    if (std::fabs(delta) > 50) {
      if (ist.IsStart || (Options.AudioSyncMethod != 0 && std::fabs(delta) > Options.AudioDriftThreshold * encRate)) {
        if (byteDelta < 0) {
          byteDelta = std::max<int64_t>(byteDelta, -size);
          const size_t dropped = static_cast<size_t>(-byteDelta / inSampleBytes);
          for (int i = 0; i < planeCount; ++i) planes[static_cast<size_t>(i)] += dropped * planeSampleBytes;
          size += static_cast<int>(byteDelta);
          if (Options.Verbose > 2 && LogHandler)
            Log(1, FormatMessage("discarding %d audio samples", static_cast<int>(std::trunc(-delta))));
          if (size <= 0) return;
          ist.IsStart = 0;
        } else {
          if (byteDelta + size <= kMaxSilenceBytes)
            ist.IsStart = 0;
          else
            byteDelta = std::max<int64_t>(kMaxSilenceBytes - size, 0);
          silenceBytes = static_cast<int>(byteDelta);
          if (Options.Verbose > 2 && LogHandler)
            Log(1, FormatMessage("adding %d audio samples of silence", static_cast<int>(std::trunc(delta))));
        }
      } else if (Options.AudioSyncMethod > 1 && ost.Resampler.IsOpen()) {
        const int limit = Options.AudioSyncMethod;
        const int comp = static_cast<int>(std::clamp<double>(std::trunc(delta), -limit, limit));
        if (Options.Verbose > 2 && LogHandler)
          Log(1, FormatMessage("compensating audio timestamp drift:%.2f compensation:%d in:%d", delta, comp, encRate));
        binding::SwResampleHlpr->swr_set_compensation(ost.Resampler.Context(), comp, encRate);
      }
    }
  }

  // The block in interleaved 16-bit at the encoder's channels and rate: the
  // decoded frame itself, or what the pass gives into the scratch buffer.
  const int count = size / inSampleBytes;
  const int silence = silenceBytes / inSampleBytes;
  std::vector<uint8_t>& scratch = run_->AudioScratchBuffer;
  size_t scratchUsed = 0;
  const uint8_t* data = planes[0];
  if (ost.Resampler.IsOpen()) {
    if (silence > 0) {
      // Silence in the decoded format (unsigned 8-bit is silent at 0x80),
      // every plane reading the same zeros.
      const auto format = static_cast<AVSampleFormat>(frame.format);
      const uint8_t zero = format == AV_SAMPLE_FMT_U8 || format == AV_SAMPLE_FMT_U8P ? 0x80 : 0;
      run_->SilenceBuffer.assign(static_cast<size_t>(silence) * planeSampleBytes, zero);
      std::array<const uint8_t*, kMaxPlanes> zeros{};
      zeros.fill(run_->SilenceBuffer.data());
      if (ost.Resampler.Convert(zeros.data(), silence, scratch, scratchUsed) < 0)
        throw FFMpegException(FormatMessage(msg::kCannotResample, decChannels, decRate, encChannels, encRate));
    }
    if (ost.Resampler.Convert(planes.data(), count, scratch, scratchUsed) < 0)
      throw FFMpegException(FormatMessage(msg::kCannotResample, decChannels, decRate, encChannels, encRate));
    data = scratch.data();
  } else if (silence > 0 || Options.AudioVolume != 256) {
    scratchUsed = static_cast<size_t>(silenceBytes + size);
    if (scratch.size() < scratchUsed) scratch.resize(scratchUsed);
    std::fill(scratch.begin(), scratch.begin() + silenceBytes, 0);
    std::copy(planes[0], planes[0] + size, scratch.begin() + silenceBytes);
    data = scratch.data();
  } else {
    scratchUsed = static_cast<size_t>(size);
  }
  if (Options.AudioVolume != 256) ApplyVolume(scratch.data(), scratchUsed, Options.AudioVolume);
  EncodeAudioBlock(ost, data, static_cast<int>(scratchUsed / (2 * static_cast<size_t>(encChannels))));
}

void TCustomFFmpeg::EncodeAudioBlock(OutputStreamState& ost, const uint8_t* data, int count) {
  // "aframes": at most that many encoded frames; what is left is dropped,
  // also at the end of the run.
  const AVCodecContext* enc = ost.Codec;
  const size_t sampleBytes = 2 * static_cast<size_t>(enc->ch_layout.nb_channels);
  count = static_cast<int>(SamplesBeforeLimit(Options.RecordingTime, ost, count));
  if (enc->frame_size > 1) {
    ost.SampleFifo.Write(data, static_cast<size_t>(count) * sampleBytes);
    EncodeAudioFrames(ost, false);
  } else if (ost.FrameNumber < Options.MaxFrames[ckAudio] && count > 0) {  // a resampler may give nothing yet
    ost.SyncOpts += count;
    ost.AudioEncoder->Add(data, count, WriteTo(ost));
    ++ost.FrameNumber;
  }
}

PacketSink TCustomFFmpeg::WriteTo(OutputStreamState& ost) {
  return [this, &ost](AVPacket* packet) { WriteEncodedPacket(ost, packet); };
}

void TCustomFFmpeg::EncodeAudioFrames(OutputStreamState& ost, bool last) {
  AVCodecContext* enc = ost.Codec;
  const size_t sampleBytes = static_cast<size_t>(2 * enc->ch_layout.nb_channels);
  const size_t frameBytes = sampleBytes * static_cast<size_t>(enc->frame_size);
  if (run_->AudioScratchBuffer.size() < frameBytes) run_->AudioScratchBuffer.resize(frameBytes);
  const int frameLimit = Options.MaxFrames[ckAudio];
  while (ost.FrameNumber < frameLimit &&
         (ost.SampleFifo.Size() >= frameBytes || (last && ost.SampleFifo.Size() >= sampleBytes))) {
    int samples = enc->frame_size;
    int encoded = enc->frame_size;
    if (ost.SampleFifo.Size() < frameBytes) {
      // The last, partial frame. A shorter frame goes only to encoders that
      // take one; the others read a whole frame whatever they are told, so
      // they get one padded with silence and no queued sample is lost.
      samples = static_cast<int>(ost.SampleFifo.Size() / sampleBytes);
      if (enc->codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
        encoded = samples;
      std::fill(run_->AudioScratchBuffer.begin(),
                run_->AudioScratchBuffer.begin() + static_cast<std::ptrdiff_t>(frameBytes), 0);
    }
    ost.SampleFifo.Read(run_->AudioScratchBuffer.data(), static_cast<size_t>(samples) * sampleBytes);
    ost.AudioEncoder->Add(run_->AudioScratchBuffer.data(), encoded, WriteTo(ost));
    ost.SyncOpts += samples;
    ++ost.FrameNumber;
  }
  if (ost.FrameNumber >= frameLimit) ost.SampleFifo.Clear();
}

void TCustomFFmpeg::EncodeResamplerTail(OutputStreamState& ost) {
  // The resampler keeps the last few samples for its filter: they come out
  // when it is drained, into every output (an encoder that takes any count,
  // PCM, gets them at once).
  const size_t sampleBytes = 2 * static_cast<size_t>(ost.Codec->ch_layout.nb_channels);
  for (;;) {
    size_t used = 0;
    if (ost.Resampler.Convert(nullptr, 0, run_->AudioScratchBuffer, used) <= 0) break;
    // The held samples get the volume the others had.
    if (Options.AudioVolume != 256) ApplyVolume(run_->AudioScratchBuffer.data(), used, Options.AudioVolume);
    EncodeAudioBlock(ost, run_->AudioScratchBuffer.data(), static_cast<int>(used / sampleBytes));
  }
}

void TCustomFFmpeg::FinishAudioQueue(OutputStreamState& ost) {
  if (ost.Resampler.IsOpen()) EncodeResamplerTail(ost);
  if (ost.Codec->frame_size > 1) EncodeAudioFrames(ost, true);
  ost.AudioEncoder->Finish(WriteTo(ost));
}

}  // namespace engine
