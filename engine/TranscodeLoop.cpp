// The second half of a transcode: the read loop that picks the input to read
// next and decides when to stop, the timestamp corrections of each packet,
// the end of a run, and WriteFrame, through which every packet is written.
#include <algorithm>
#include <climits>
#include <cmath>

#include "binding/Messages.h"
#include "binding/MyUtilHlpr.h"
#include "binding/legacy/Log.h"
#include "engine/FFmpeg.h"
#include "engine/InputEnd.h"
#include "engine/Messages.h"
#include "engine/SoundDelay.h"
#include "engine/Timestamps.h"

namespace engine {

using binding::FormatMessage;

void TCustomFFmpeg::TranscodeLoop() {
  TTranscodeRun& run = *run_;
  run.ReadPacket.reset(binding::AVCodecHlpr->av_packet_alloc());
  if (!run.ReadPacket) FailSetup(msg::kAvMallocFail);
  AVPacket* packet = run.ReadPacket.get();
  int64_t lastReport = run.TimerStart;

  while (!StopRequested) {
    platform::TThread::PauseGate();
    if (StopRequested) break;

    // The input whose output lags most (or, with input sync, whose input lags most).
    double iptsMin = 1e100, optsMin = 1e100;
    int chosen = -1;
    for (const auto& ost : run.Outputs) {
      const InputStreamState& ist = *run.Inputs[ost->SourceIndex];
      double opts;
      // Encoded video counts its frames; copied video (whose time base may
      // be a millisecond) and audio count what reached the muxer.
      if (ost->Codec->codec_type == AVMEDIA_TYPE_VIDEO && !ost->Copy)
        opts = static_cast<double>(ost->SyncOpts) * av_q2d(ost->Codec->time_base);
      else if (ost->AudioEncoder && ost->AudioEncoder->WritesLate())  // counts what went to its encoder
        opts = static_cast<double>(ost->SyncOpts) / ost->Codec->sample_rate;
      else
        opts = static_cast<double>(ost->MuxedPts) * av_q2d(ost->Stream->time_base);
      const double ipts = static_cast<double>(ist.Pts);
      if (!run.Files[ist.FileIndex].EofReached) {
        if (ipts < iptsMin) {
          iptsMin = ipts;
          if (Options.InputSync) chosen = ist.FileIndex;
        }
        if (opts < optsMin) {
          optsMin = opts;
          if (!Options.InputSync) chosen = ist.FileIndex;
        }
      }
      const int kind = ost->Codec->codec_type;
      if (kind >= 0 && kind < 4 && ost->FrameNumber >= Options.MaxFrames[kind]) {
        chosen = -1;
        break;
      }
    }
    if (chosen < 0) break;
    if (optsMin >= static_cast<double>(Options.RecordingTime) / 1000000.0) break;
    if (Options.LimitFileSize != 0) {
      AVIOContext* pb = Options.OutputFiles[0].Context->pb;
      if (pb && binding::AVFormatHlpr->avio_seek(pb, 0, SEEK_CUR) > static_cast<int64_t>(Options.LimitFileSize)) break;
    }

    AVFormatContext* input = Options.InputFiles[chosen].Context.get();
    if (const int read = binding::AVFormatHlpr->av_read_frame(input, packet); read < 0) {
      run.Files[chosen].EofReached = 1;
      // Anything but the end of the file, or an end before the one the
      // input declares, ends this input early: the run goes on, and the
      // user is told how far the input went.
      const bool ioError = input->pb && input->pb->error < 0 && input->pb->error != AVERROR_EOF;
      const std::string name = input->url ? input->url : "";
      const std::string warning = ShortInputWarning(*input, run.Files[chosen].ReadEndUs, read != AVERROR_EOF || ioError);
      if (!warning.empty()) {
        InputReadError = true;
        Log(0, FormatOpenError(name, AVERROR(EIO)));
        Warnings.push_back(Options.InputFileCount > 1 ? name + ": " + warning : warning);
      }
      if (Options.Shortest) break;
      continue;
    }
    // (The no-time value is the smallest 64-bit integer: any time beats it.)
    if (packet->stream_index >= 0 && static_cast<unsigned>(packet->stream_index) < input->nb_streams)
      run.Files[chosen].ReadEndUs =
          std::max(run.Files[chosen].ReadEndUs, PacketEndUs(*input->streams[packet->stream_index], *packet));
    // The dump was asked for: it is shown at the usual verbosity.
    if (Options.DoPktDump && packet->stream_index >= 0 &&
        static_cast<unsigned>(packet->stream_index) < input->nb_streams)
      binding::AVFormatHlpr->av_pkt_dump_log2(nullptr, AV_LOG_INFO, packet, Options.DoHexDump,
                                              input->streams[packet->stream_index]);

    const InputFileState& file = run.Files[chosen];
    if (packet->stream_index < file.StreamCount &&
        !run.Inputs[file.FirstStreamIndex + packet->stream_index]->NotSelected) {
      const int index = file.FirstStreamIndex + packet->stream_index;
      InputStreamState& ist = *run.Inputs[index];
      const AVRational base = ist.Stream->time_base;
      const int64_t offset = Rescale(Options.InputFileTsOffset[chosen], kMicroseconds, base);
      if (packet->dts != AV_NOPTS_VALUE) packet->dts += offset;
      if (packet->pts != AV_NOPTS_VALUE) packet->pts += offset;
      if (const double scale = Options.InputTsScale[chosen][packet->stream_index]; scale != 0) {
        if (packet->pts != AV_NOPTS_VALUE)
          packet->pts = static_cast<int64_t>(std::nearbyint(static_cast<double>(packet->pts) * scale));
        if (packet->dts != AV_NOPTS_VALUE)
          packet->dts = static_cast<int64_t>(std::nearbyint(static_cast<double>(packet->dts) * scale));
      }

      // A jump of the input's clock moves the file's offset so the output stays
      // continuous. Subtitles are sparse: a gap between cues is no jump.
      const AVMediaType type = ist.Stream->codecpar->codec_type;
      if (packet->dts != AV_NOPTS_VALUE && ist.NextPts != AV_NOPTS_VALUE && !Options.CopyTs &&
          (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO)) {
        const int64_t packetDts = Rescale(packet->dts, base, kMicroseconds);
        const int64_t delta = packetDts - ist.NextPts;
        if (std::llabs(delta) > static_cast<int64_t>(Options.DtsDeltaThreshold * 1000000.0) ||
            packetDts + 1 < ist.Pts) {
          Options.InputFileTsOffset[chosen] -= delta;
          if (Options.Verbose >= 3)
            Log(1, FormatMessage("timestamp discontinuity %lld, new offset= %lld", static_cast<long long>(delta),
                                 static_cast<long long>(Options.InputFileTsOffset[chosen])));
          const int64_t shift = Rescale(delta, kMicroseconds, base);
          packet->dts -= shift;
          if (packet->pts != AV_NOPTS_VALUE) packet->pts -= shift;
        }
      }

      if (ProcessInputPacket(ist, index, packet) < 0) {
        if (Options.Verbose >= 0)
          Log(1, FormatMessage("Error while decoding stream #%d.%d", ist.FileIndex, ist.StreamIndex));
        binding::AVCodecHlpr->av_packet_unref(packet);
        continue;
      }
      // A copied stream's span is its packets'; a decoded one's is what
      // decoded (ProcessInputPacket notes it): the damaged end of a cut file
      // has nothing an output could hold.
      if (!ist.DecodingNeeded) NoteCopiedPacketSpan(ist, *packet);
    }
    binding::AVCodecHlpr->av_packet_unref(packet);

    const int64_t now = binding::AVUtilHlpr->av_gettime();
    if (now - lastReport > ProgressIntervalUs) {
      lastReport = now;
      PrintReport(false);
    }
  }

  // The end of every run, also after a stop request: flush, trailers, report, close.
  for (size_t i = 0; i < run.Inputs.size(); ++i)
    if (run.Inputs[i]->DecodingNeeded) ProcessInputPacket(*run.Inputs[i], static_cast<int>(i), nullptr);
  // A write that fails only when the trailer flushes the file is a failed run too.
  for (int k = 0; k < Options.OutputFileCount; ++k) {
    AVFormatContext* output = Options.OutputFiles[k].Context.get();
    int result = binding::AVFormatHlpr->av_write_trailer(output);
    if (result >= 0 && output->pb && output->pb->error < 0) result = output->pb->error;
    if (result < 0) throw FFMpegException(WriteErrorText(result));
    Options.OutputFiles[k].TrailerWritten = true;
  }
  PrintReport(true);
  NoteWrittenFiles();
  Finished = !StopRequested;
  // The run's destruction closes the codecs (inside CodecLock) and frees the rest.
  ReleaseTranscodeTables();
}

void TCustomFFmpeg::WidenSourceSpan(InputStreamState& ist, int64_t startUs, int64_t endUs) {
  ist.SpanStartUs = ist.SpanStartUs == AV_NOPTS_VALUE ? startUs : std::min(ist.SpanStartUs, startUs);
  ist.SpanEndUs = std::max(ist.SpanEndUs, endUs);  // (the no-time value is the smallest)
}

void TCustomFFmpeg::NoteCopiedPacketSpan(InputStreamState& ist, const AVPacket& packet) {
  const int64_t time = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
  if (time == AV_NOPTS_VALUE) return;
  const AVRational base = ist.Stream->time_base;
  const int64_t start = Rescale(time, base, kMicroseconds);
  // A picture lasts one frame when its packet does not say.
  const bool picture = ist.Stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
  const int64_t length = packet.duration > 0 ? Rescale(packet.duration, base, kMicroseconds)
                         : picture && ist.FrameTimeBase.num > 0 ? Rescale(1, ist.FrameTimeBase, kMicroseconds)
                                                                : 0;
  WidenSourceSpan(ist, start, start + length);
}

void TCustomFFmpeg::NoteWrittenFiles() {
  const TTranscodeRun& run = *run_;
  WrittenFiles.clear();
  bool frameLimit = false;
  for (const int limit : Options.MaxFrames) frameLimit = frameLimit || limit != INT32_MAX;  // "vframes", "aframes"...
  for (int k = 0; k < Options.OutputFileCount; ++k) {
    TWrittenFile file;
    file.FileName = Options.OutputFiles[k].FileName;
    file.Streams.resize(Options.OutputFiles[k].Context->nb_streams);
    file.LengthsComparable = Options.LimitFileSize == 0 && !Options.Shortest && !frameLimit;
    const AVFormatContext& output = *Options.OutputFiles[k].Context;
    for (unsigned c = 0; c < output.nb_chapters; ++c) {
      const AVDictionaryEntry* title =
          binding::AVUtilHlpr->av_dict_get(output.chapters[c]->metadata, "title", nullptr, 0);
      file.ChapterTitles.emplace_back(title ? title->value : "");
    }
    file.IndexAtFront = Options.OutputFiles[k].IndexAtFront;
    WrittenFiles.push_back(std::move(file));
  }
  for (const auto& ost : run.Outputs) {
    if (ost->FileIndex >= static_cast<int>(WrittenFiles.size())) continue;
    auto& streams = WrittenFiles[ost->FileIndex].Streams;
    if (ost->StreamIndex < 0 || ost->StreamIndex >= static_cast<int>(streams.size())) continue;
    const InputStreamState& ist = *run.Inputs[ost->SourceIndex];
    TWrittenStream& written = streams[ost->StreamIndex];
    written.Kind = ost->Codec->codec_type;
    if (const AVDictionaryEntry* language =
            binding::AVUtilHlpr->av_dict_get(ost->Stream->metadata, "language", nullptr, 0))
      written.Language = language->value;
    if (written.Kind == AVMEDIA_TYPE_AUDIO) {
      written.SourceChannels = ist.Stream->codecpar->ch_layout.nb_channels;
      written.Surround = Options.OutputFiles[ost->FileIndex].Streams[ost->StreamIndex].Surround;
    }
    if (ist.SpanStartUs == AV_NOPTS_VALUE || ist.SpanEndUs == AV_NOPTS_VALUE) continue;
    // The output's clock starts at 0, or at the start time (an "ss" given
    // for the output: what comes before it is left out), and stops at the
    // time limit after that.
    const int64_t start = std::max<int64_t>(ist.SpanStartUs, Options.StartTime) - Options.StartTime;
    const int64_t end = std::min(ist.SpanEndUs - Options.StartTime, Options.RecordingTime);
    if (end <= start) continue;
    written.SourceStartUs = start;
    written.SourceEndUs = end;
    if (written.Kind == AVMEDIA_TYPE_VIDEO && ist.FrameTimeBase.num > 0)
      written.SourceFrameUs = Rescale(1, ist.FrameTimeBase, kMicroseconds);
  }
}

AVPacket* TCustomFFmpeg::EncodedPacket(OutputStreamState& ost) {
  if (!ost.EncodedPacket) ost.EncodedPacket.reset(binding::AVCodecHlpr->av_packet_alloc());
  if (!ost.EncodedPacket) throw FFMpegException(msg::kAvMallocFail);
  return ost.EncodedPacket.get();
}

void TCustomFFmpeg::DrainEncoder(OutputStreamState& ost) {
  for (;;) {
    AVPacket* packet = EncodedPacket(ost);
    if (binding::legacy::avcodec_encode_video(*ost.Encoder, packet, nullptr) <= 0) break;
    WriteEncodedPacket(ost, packet);
  }
}

void TCustomFFmpeg::WriteEncodedPacket(OutputStreamState& ost, AVPacket* packet) {
  if (packet->size <= 0) return;  // the encoder holds the frame back
  const AVCodecContext* enc = ost.Codec;
  const bool video = enc->codec_type == AVMEDIA_TYPE_VIDEO;
  (video ? Counters.VideoSize : Counters.AudioSize) += packet->size;
  // A picture is one frame long at least, so the container's last one keeps
  // its duration; every audio packet starts a frame of its own.
  if (video && packet->duration <= 0) packet->duration = 1;
  if (!video) packet->flags |= AV_PKT_FLAG_KEY;
  const AVRational from = enc->time_base, to = ost.Stream->time_base;
  if (!video && ost.PlayedDelay > 0) {
    const int64_t delay = PlayedDelayInEncoderTime(*enc, ost.PlayedDelay);
    if (packet->pts != AV_NOPTS_VALUE) packet->pts += delay;
    if (packet->dts != AV_NOPTS_VALUE) packet->dts += delay;
  }
  if (packet->pts != AV_NOPTS_VALUE) packet->pts = Rescale(packet->pts, from, to);
  if (packet->dts != AV_NOPTS_VALUE) packet->dts = Rescale(packet->dts, from, to);
  packet->duration = Rescale(packet->duration, from, to);
  // Only a packet that came out has first-pass statistics of its own.
  if (video && ost.PassLogFile && !ost.Encoder->coded_frame.stats.empty())
    binding::MyUtilHlpr->fprintf(ost.PassLogFile.get(), "%s", ost.Encoder->coded_frame.stats.c_str());
  WriteFrame(ost, packet);
}

void TCustomFFmpeg::WriteFrame(OutputStreamState& ost, AVPacket* packet) {
  AVFormatContext* output = Options.OutputFiles[ost.FileIndex].Context.get();
  packet->stream_index = ost.StreamIndex;
  KeepDtsIncreasing(ost, packet);
  if (packet->pts != AV_NOPTS_VALUE) ost.MuxedPts = std::max(ost.MuxedPts, packet->pts + packet->duration);
  else if (packet->dts != AV_NOPTS_VALUE) ost.MuxedPts = std::max(ost.MuxedPts, packet->dts + packet->duration);
  const int result = binding::AVFormatHlpr->av_interleaved_write_frame(output, packet);
  if (result < 0) throw FFMpegException(WriteErrorText(result));
}

}  // namespace engine

namespace engine {

// Muxers refuse a dts that does not increase. Encoded packets can repeat one
// when rounded into a coarse stream time base (AVI counts audio in frames, and
// a short last frame rounds onto its predecessor); copied streams may bring
// one. The packet goes one tick after its predecessor.
void TCustomFFmpeg::KeepDtsIncreasing(OutputStreamState& ost, AVPacket* packet) {
  if (packet->dts == AV_NOPTS_VALUE) return;
  if (ost.LastDts != AV_NOPTS_VALUE && packet->dts <= ost.LastDts) {
    if (ost.Copy && !ost.DtsMendLogged && LogHandler) {
      Log(0, FormatMessage("Stream #%d.%d: dts %lld does not follow %lld; written as %lld", ost.FileIndex,
                           ost.StreamIndex, static_cast<long long>(packet->dts), static_cast<long long>(ost.LastDts),
                           static_cast<long long>(ost.LastDts + 1)));
      ost.DtsMendLogged = true;
    }
    packet->dts = ost.LastDts + 1;
    if (packet->pts != AV_NOPTS_VALUE && packet->pts < packet->dts) packet->pts = packet->dts;
  }
  ost.LastDts = packet->dts;
}

}  // namespace engine
