// The audio output path: channel and rate conversion, drift correction
// against the input's clock (drop, silence, or resampler compensation),
// framing into the encoder's frame size, encoding and writing.
#include <algorithm>
#include <cmath>

#include "binding/Messages.h"
#include "engine/FFmpeg.h"
#include "engine/Messages.h"

namespace engine {

using binding::FormatMessage;

namespace {

constexpr size_t kAudioScratchSize = 262144;
constexpr int kMaxSilenceBytes = 131072;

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

}  // namespace

void TCustomFFmpeg::OutputAudio(OutputStreamState& ost, InputStreamState& ist, const uint8_t* samples, int size) {
  AVCodecContext* enc = ost.Codec;
  const int decChannels = ist.Decoder->DeliveredChannels();
  const int decRate = ist.Decoder->DeliveredSampleRate();
  const int encChannels = enc->ch_layout.nb_channels;
  const int encRate = enc->sample_rate;
  if (run_->AudioScratchBuffer.size() < kAudioScratchSize) run_->AudioScratchBuffer.resize(kAudioScratchSize);
  if (decChannels <= 0 || encChannels <= 0 || decRate <= 0 || encRate <= 0) return;

  if (encChannels != decChannels) ost.AudioResample = 1;
  if (ost.AudioResample && !ost.Resampler) {
    AVChannelLayout outLayout{}, inLayout{};
    binding::AVUtilHlpr->av_channel_layout_default(&outLayout, encChannels);
    binding::AVUtilHlpr->av_channel_layout_default(&inLayout, decChannels);
    SwrContext* resampler = nullptr;
    int result = binding::SwResampleHlpr->swr_alloc_set_opts2(&resampler, &outLayout, AV_SAMPLE_FMT_S16, encRate,
                                                              &inLayout, AV_SAMPLE_FMT_S16, decRate, 0, nullptr);
    ost.Resampler.reset(resampler);
    if (result >= 0) result = binding::SwResampleHlpr->swr_init(resampler);
    if (result < 0) {
      ost.Resampler.reset();
      throw FFMpegException(FormatMessage(msg::kCannotResample, decChannels, decRate, encChannels, encRate));
    }
  }

  // Drift handling against the sync input's clock. The start is put in place
  // in every mode: the first sample lands at its time relative to the first
  // picture (audio that starts late gets silence in front, audio that starts
  // before the output's start loses what is before it). Without drift
  // handling (mode 0) nothing is corrected after that.
  const double ipts = static_cast<double>(ost.SyncInput->Pts - Options.StartTime) / 1000000.0;
  const double queued = static_cast<double>(ost.SampleFifo.Size()) / (2.0 * encChannels);
  if (Options.AudioSyncMethod == 0 && !ist.IsStart) {
    ost.SyncOpts = std::llrint(ipts * encRate - queued);
  } else {
    const double delta = ipts * encRate - static_cast<double>(ost.SyncOpts) - queued;
    const double idelta = delta * decRate / encRate;
    int64_t byteDelta = static_cast<int64_t>(std::trunc(idelta)) * 2 * decChannels;
    if (Options.AudioSyncMethod == 0 && std::fabs(delta) <= 50) ist.IsStart = 0;
    if (std::fabs(delta) > 50) {
      if (ist.IsStart || (Options.AudioSyncMethod != 0 && std::fabs(delta) > Options.AudioDriftThreshold * encRate)) {
        if (byteDelta < 0) {
          byteDelta = std::max<int64_t>(byteDelta, -size);
          samples += -byteDelta;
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
          const size_t total = static_cast<size_t>(byteDelta) + static_cast<size_t>(size);
          if (run_->SilenceBuffer.size() < total) run_->SilenceBuffer.resize(total);
          std::fill(run_->SilenceBuffer.begin(), run_->SilenceBuffer.begin() + byteDelta, 0);
          std::copy(samples, samples + size, run_->SilenceBuffer.begin() + byteDelta);
          samples = run_->SilenceBuffer.data();
          size += static_cast<int>(byteDelta);
          if (Options.Verbose > 2 && LogHandler)
            Log(1, FormatMessage("adding %d audio samples of silence", static_cast<int>(std::trunc(delta))));
        }
      } else if (Options.AudioSyncMethod > 1 && ost.Resampler) {
        const int comp =
            static_cast<int>(std::clamp<double>(std::trunc(delta), -Options.AudioSyncMethod, Options.AudioSyncMethod));
        if (Options.Verbose > 2 && LogHandler)
          Log(1, FormatMessage("compensating audio timestamp drift:%.2f compensation:%d in:%d", delta, comp, encRate));
        binding::SwResampleHlpr->swr_set_compensation(ost.Resampler.get(), comp, encRate);
      }
    }
  }

  const uint8_t* data = samples;
  int dataSize = size;
  if (ost.AudioResample) {
    // Room for all this block gives (and what the resampler held back), so a
    // large block does not pile up inside the resampler.
    const int64_t outSamples =
        binding::SwResampleHlpr->swr_get_delay(ost.Resampler.get(), encRate) +
        int64_t{size / (2 * decChannels)} * encRate / decRate + 16;
    const size_t outBytes = static_cast<size_t>(outSamples) * 2 * static_cast<size_t>(encChannels);
    if (run_->AudioScratchBuffer.size() < outBytes) run_->AudioScratchBuffer.resize(outBytes);
    uint8_t* out[1] = {run_->AudioScratchBuffer.data()};
    const uint8_t* in[1] = {samples};
    const int produced = binding::SwResampleHlpr->swr_convert(
        ost.Resampler.get(), out, static_cast<int>(run_->AudioScratchBuffer.size() / (2 * encChannels)), in,
        size / (2 * decChannels));
    if (produced < 0) throw FFMpegException(FormatMessage(msg::kCannotResample, decChannels, decRate, encChannels, encRate));
    data = run_->AudioScratchBuffer.data();
    dataSize = produced * 2 * encChannels;
  }

  dataSize =
      static_cast<int>(SamplesBeforeLimit(Options.RecordingTime, ost, dataSize / (2 * encChannels))) * 2 * encChannels;

  // "aframes": at most that many encoded frames; what is left is dropped,
  // also at the end of the run.
  if (enc->frame_size > 1) {
    ost.SampleFifo.Write(data, static_cast<size_t>(dataSize));
    EncodeAudioFrames(ost, false);
  } else if (ost.FrameNumber < Options.MaxFrames[ckAudio] && dataSize > 0) {  // a resampler may give nothing yet
    const int count = dataSize / (2 * encChannels);
    ost.SyncOpts += count;
    EncodeAudioFrame(ost, data, count);
    ++ost.FrameNumber;
  }
}

PacketSink TCustomFFmpeg::WriteTo(OutputStreamState& ost) {
  return [this, &ost](AVPacket* packet) { WriteEncodedPacket(ost, packet); };
}

void TCustomFFmpeg::EncodeAudioFrame(OutputStreamState& ost, const uint8_t* samples, int sampleCount) {
  AVPacket* packet = EncodedPacket(ost);
  const int result = binding::legacy::avcodec_encode_audio(*ost.Encoder, packet,
                                                           reinterpret_cast<const int16_t*>(samples), sampleCount);
  if (result < 0) throw FFMpegException(msg::kAudioEncodingFailed);
  WriteEncodedPacket(ost, packet);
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
    int shortCount = 0;
    if (ost.SampleFifo.Size() < frameBytes) {
      // The last, partial frame. A shorter frame goes only to encoders that
      // take one; the others read a whole frame whatever they are told, so
      // they get one padded with silence and no queued sample is lost.
      samples = static_cast<int>(ost.SampleFifo.Size() / sampleBytes);
      if (enc->codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
        shortCount = samples;
      std::fill(run_->AudioScratchBuffer.begin(),
                run_->AudioScratchBuffer.begin() + static_cast<std::ptrdiff_t>(frameBytes), 0);
    }
    ost.SampleFifo.Read(run_->AudioScratchBuffer.data(), static_cast<size_t>(samples) * sampleBytes);
    if (ost.SegmentedMp3)
      ost.SegmentedMp3->Add(run_->AudioScratchBuffer.data(), shortCount > 0 ? shortCount : enc->frame_size,
                        WriteTo(ost));
    else if (ost.AudioStage)
      ost.AudioStage->Add(run_->AudioScratchBuffer.data(), shortCount, WriteTo(ost));
    else
      EncodeAudioFrame(ost, run_->AudioScratchBuffer.data(), shortCount);
    ost.SyncOpts += samples;
    ++ost.FrameNumber;
  }
  if (ost.FrameNumber >= frameLimit) ost.SampleFifo.Clear();
}

void TCustomFFmpeg::FinishAudioQueue(OutputStreamState& ost) {
  AVCodecContext* enc = ost.Codec;
  // The resampler keeps the last few samples for its filter: they come out
  // when it is drained, into every output (an encoder that takes any count,
  // PCM, gets them at once).
  if (ost.Resampler) {
    if (run_->AudioScratchBuffer.size() < kAudioScratchSize) run_->AudioScratchBuffer.resize(kAudioScratchSize);
    const int sampleBytes = 2 * enc->ch_layout.nb_channels;
    uint8_t* out[1] = {run_->AudioScratchBuffer.data()};
    int produced;
    while ((produced = binding::SwResampleHlpr->swr_convert(
                ost.Resampler.get(), out, static_cast<int>(run_->AudioScratchBuffer.size()) / sampleBytes, nullptr,
                0)) > 0) {
      const auto count = static_cast<int>(SamplesBeforeLimit(Options.RecordingTime, ost, produced));
      if (enc->frame_size > 1) {
        ost.SampleFifo.Write(run_->AudioScratchBuffer.data(), static_cast<size_t>(count) * sampleBytes);
      } else if (ost.FrameNumber < Options.MaxFrames[ckAudio] && count > 0) {
        ost.SyncOpts += count;
        EncodeAudioFrame(ost, run_->AudioScratchBuffer.data(), count);
        ++ost.FrameNumber;
      }
    }
  }
  if (enc->frame_size <= 1) return;
  EncodeAudioFrames(ost, true);
  if (ost.SegmentedMp3) ost.SegmentedMp3->Finish(WriteTo(ost));
  if (ost.AudioStage) ost.AudioStage->Finish(WriteTo(ost));
}

}  // namespace engine
