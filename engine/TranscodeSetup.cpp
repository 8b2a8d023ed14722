// The first half of a transcode: from the parsed option state to a pipeline
// ready to move packets. Stream tables, source choice, copy or encode, scaling
// and resampling preparation, two-pass files, codecs, metadata, headers.
#include <algorithm>
#include <cstring>

#include "binding/AVUtilHlpr.h"
#include "binding/Messages.h"
#include "binding/MyUtilHlpr.h"
#include "binding/legacy/Log.h"
#include "binding/legacy/Options.h"
#include "engine/CodecLock.h"
#include "engine/CopiedPicture.h"
#include "engine/FFmpeg.h"
#include "engine/IndexAtFront.h"
#include "engine/Messages.h"
#include "engine/SoundDelay.h"
#include "engine/SourceTags.h"
#include "engine/VideoColour.h"
#include "platform/Cores.h"

namespace engine {

using binding::FormatMessage;

namespace {

// The bit rate of Stream of Input: its own when the file or its codec says
// it, else the file's less that of its other streams; 0 when unknown.
int64_t SourceBitRate(const AVFormatContext* input, const AVStream* stream) {
  if (stream->codecpar->bit_rate > 0) return stream->codecpar->bit_rate;
  if (input->bit_rate <= 0) return 0;
  double rate = static_cast<double>(input->bit_rate);  // the header's values may be anything
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const int64_t other = input->streams[i]->codecpar->bit_rate;
    if (input->streams[i] != stream && other > 0) rate -= static_cast<double>(other);
  }
  return rate > 0 ? static_cast<int64_t>(rate) : 0;
}

// The source's colour description into a video encoder that is about to
// open. Returns the warning for HDR pictures that the output's bits cannot
// hold (empty when none).
std::string CarrySourceColours(const InputStreamState& ist, AVCodecContext& enc) {
  const AVCodecParameters& source = *ist.Stream->codecpar;
  CarryColourDescription(source, ist.Codec ? ist.Codec->pix_fmt : AV_PIX_FMT_NONE, enc);
  return FlatColoursWarning(source, enc.pix_fmt);
}

}  // namespace

void TCustomFFmpeg::ReleaseTranscodeTables() { run_.reset(); }

void TCustomFFmpeg::FailSetup(const std::string& message) {
  ReleaseTranscodeTables();
  throw FFMpegException(message);
}

void TCustomFFmpeg::Transcode() {
  run_ = std::make_unique<TTranscodeRun>();
  TranscodeSetup();
  TranscodeLoop();
}

void TCustomFFmpeg::TranscodeSetup() {
  TTranscodeRun& run = *run_;

  // Input files and their streams.
  int inputStreamCount = 0;
  for (int i = 0; i < Options.InputFileCount; ++i) {
    InputFileState file;
    file.FirstStreamIndex = inputStreamCount;
    file.StreamCount = std::min<int>(static_cast<int>(Options.InputFiles[i].Context->nb_streams), MaxStreams);
    inputStreamCount += file.StreamCount;
    run.Files.push_back(file);
  }
  for (int i = 0; i < Options.InputFileCount; ++i) {
    for (int k = 0; k < run.Files[i].StreamCount; ++k) {
      auto ist = std::make_unique<InputStreamState>();
      ist->FileIndex = i;
      ist->StreamIndex = k;
      ist->Stream = Options.InputFiles[i].Context->streams[k];
      ist->Codec = Options.InputFiles[i].StreamCodecs[k].get();
      ist->FrameTimeBase = ist->Codec->time_base;
      ist->NotSelected = 1;
      ist->RateEmu = Options.InputFiles[i].RateEmu;
      if (ist->RateEmu) ist->RateEmuStart = binding::AVUtilHlpr->av_gettime();
      run.Inputs.push_back(std::move(ist));
    }
  }

  // Output streams and the stream maps.
  int outputStreamCount = 0;
  for (int k = 0; k < Options.OutputFileCount; ++k) {
    const unsigned streams = Options.OutputFiles[k].Context->nb_streams;
    if (streams == 0) FailSetup(msg::kNoOutputStream);
    outputStreamCount += static_cast<int>(streams);
  }
  if (Options.StreamMapCount >= 1 && Options.StreamMapCount != outputStreamCount) FailSetup(msg::kStreamMapCount);
  for (int m = 0; m < Options.StreamMapCount; ++m) {
    const TStreamMap& map = Options.StreamMaps[m];
    auto valid = [&](int f, int s) {
      return f >= 0 && f < Options.InputFileCount && s >= 0 && s < run.Files[f].StreamCount;
    };
    if (!valid(map.FileIndex, map.StreamIndex))
      FailSetup(FormatMessage(msg::kNoInputStream, map.FileIndex, map.StreamIndex));
    if (!valid(map.SyncFileIndex, map.SyncStreamIndex))
      FailSetup(FormatMessage(msg::kNoSyncStream, map.SyncFileIndex, map.SyncStreamIndex));
  }

  int n = 0;
  for (int k = 0; k < Options.OutputFileCount; ++k) {
    AVFormatContext* output = Options.OutputFiles[k].Context.get();
    for (unsigned i = 0; i < output->nb_streams; ++i, ++n) {
      auto ost = std::make_unique<OutputStreamState>();
      ost->FileIndex = k;
      ost->StreamIndex = static_cast<int>(i);
      ost->Stream = output->streams[i];
      ost->Codec = Options.OutputFiles[k].StreamCodecs[i].get();
      ost->Copy = Options.OutputFiles[k].Streams[i].Copy;
      ost->Quality = Options.OutputFiles[k].Streams[i].Quality;
      const AVMediaType type = ost->Codec->codec_type;
      auto describeOutput = [&] {
        binding::AVFormatHlpr->av_dump_format(output, k, Options.OutputFiles[k].FileName.c_str(), 1);
      };

      int source = -1;
      if (Options.StreamMapCount > 0) {
        const TStreamMap& map = Options.StreamMaps[n];
        source = run.Files[map.FileIndex].FirstStreamIndex + map.StreamIndex;
        if (run.Inputs[source]->Codec->codec_type != type) {
          describeOutput();
          FailSetup(FormatMessage(msg::kCodecTypeMismatch, map.FileIndex, map.StreamIndex, k, static_cast<int>(i)));
        }
      } else if (Options.ProgramId != 0) {
        for (int f = 0; source < 0 && f < Options.InputFileCount; ++f) {
          const AVFormatContext* input = Options.InputFiles[f].Context.get();
          for (unsigned p = 0; source < 0 && p < input->nb_programs; ++p) {
            const AVProgram* program = input->programs[p];
            if (program->id != Options.ProgramId) continue;
            for (unsigned j = 0; j < program->nb_stream_indexes; ++j) {
              const int index = static_cast<int>(program->stream_index[j]);
              if (index >= run.Files[f].StreamCount) continue;
              const int candidate = run.Files[f].FirstStreamIndex + index;
              if (run.Inputs[candidate]->NotSelected && run.Inputs[candidate]->Codec->codec_type == type &&
                  !IsCoverPicture(run.Inputs[candidate]->Stream)) {
                source = candidate;
                break;
              }
            }
          }
        }
      } else {
        // The first free stream of the type that its file flags as the one to
        // play (a film's main soundtrack before its commentary), else the
        // first free one. A cover picture is never taken for a video.
        auto fits = [&](size_t j) {
          return run.Inputs[j]->Codec->codec_type == type && !IsCoverPicture(run.Inputs[j]->Stream);
        };
        // A source chosen when the stream was made (a surround track's sound,
        // a text subtitle a text encoder can take).
        const TOutputStreamSettings& chosen = Options.OutputFiles[k].Streams[i];
        if (chosen.SourceFile >= 0 && chosen.SourceFile < Options.InputFileCount && chosen.SourceStream >= 0 &&
            chosen.SourceStream < run.Files[chosen.SourceFile].StreamCount &&
            fits(static_cast<size_t>(run.Files[chosen.SourceFile].FirstStreamIndex + chosen.SourceStream)))
          source = run.Files[chosen.SourceFile].FirstStreamIndex + chosen.SourceStream;
        for (size_t j = 0; source < 0 && j < run.Inputs.size(); ++j)
          if (run.Inputs[j]->NotSelected && fits(j) && (run.Inputs[j]->Stream->disposition & AV_DISPOSITION_DEFAULT))
            source = static_cast<int>(j);
        for (size_t j = 0; source < 0 && j < run.Inputs.size(); ++j)
          if (run.Inputs[j]->NotSelected && fits(j)) source = static_cast<int>(j);
        // No free stream of that type: reuse the last one already taken.
        for (size_t j = run.Inputs.size(); source < 0 && j-- > 0;)
          if (fits(j)) source = static_cast<int>(j);
      }
      if (source < 0) {
        describeOutput();
        FailSetup(FormatMessage(msg::kNoMatchingInputStream, k, static_cast<int>(i)));
      }
      ost->SourceIndex = source;
      run.Inputs[source]->NotSelected = 0;
      if (Options.StreamMapCount > 0) {
        const TStreamMap& map = Options.StreamMaps[n];
        ost->SyncInput = run.Inputs[run.Files[map.SyncFileIndex].FirstStreamIndex + map.SyncStreamIndex].get();
      } else {
        ost->SyncInput = run.Inputs[source].get();
      }
      run.Outputs.push_back(std::move(ost));
    }
  }

  for (size_t i = 0; i < run.Outputs.size(); ++i) {
    SetupOutputStream(*run.Outputs[i]);
    OpenPassLogFile(*run.Outputs[i], static_cast<int>(i));
  }
  MarkDefaultTracks();

  // The stream parameters the muxer sees: an encoded stream shows what its
  // encoder is set to make (the opened encoder's own replace them).
  for (const auto& ost : run.Outputs) {
    if (!ost->EncodingNeeded) continue;
    binding::AVCodecHlpr->avcodec_parameters_from_context(ost->Stream->codecpar, ost->Codec);
    if (ost->Codec->codec_type == AVMEDIA_TYPE_VIDEO) ost->Stream->avg_frame_rate = ost->Codec->framerate;
  }
  for (int k = 0; k < Options.OutputFileCount; ++k)
    binding::AVFormatHlpr->av_dump_format(Options.OutputFiles[k].Context.get(), k,
                                          Options.OutputFiles[k].FileName.c_str(), 1);

  if (Options.Verbose >= 0 && LogHandler) {
    Log(1, "Stream mapping:");
    for (const auto& ost : run.Outputs) {
      const InputStreamState& ist = *run.Inputs[ost->SourceIndex];
      Log(1, FormatMessage("  Stream #%d.%d -> #%d.%d", ist.FileIndex, ist.StreamIndex, ost->FileIndex,
                           ost->StreamIndex));
      if (ost->SyncInput != &ist)
        Log(1, FormatMessage(" [sync #%d.%d]", ost->SyncInput->FileIndex, ost->SyncInput->StreamIndex));
    }
  }

  OpenCodecs();

  for (auto& ist : run.Inputs) {
    ist->Pts = 0;
    ist->NextPts = AV_NOPTS_VALUE;
    ist->IsStart = 1;
  }

  for (int m = 0; m < Options.MetaDataMapCount; ++m) {
    const int out = Options.MetaDataMaps[m].OutFile, in = Options.MetaDataMaps[m].InFile;
    if (out < 0 || out >= Options.OutputFileCount) FailSetup(FormatMessage(msg::kInvalidOutputFileIndex, out, out, in));
    if (in < 0 || in >= Options.InputFileCount) FailSetup(FormatMessage(msg::kInvalidInputFileIndex, in, out, in));
    AVFormatContext* output = Options.OutputFiles[out].Context.get();
    const AVFormatContext* input = Options.InputFiles[in].Context.get();
    // Title, author, copyright, comment, album, year, track and genre.
    static constexpr const char* kKeys[] = {"title", "artist", "author", "copyright", "comment",
                                            "album", "date",   "track",  "genre"};
    for (const char* key : kKeys) {
      const AVDictionaryEntry* entry = binding::AVUtilHlpr->av_dict_get(input->metadata, key, nullptr, 0);
      if (!entry) continue;
      const size_t limit = std::strcmp(key, "genre") == 0 ? 31 : 511;
      binding::AVUtilHlpr->av_dict_set(&output->metadata, key, std::string(entry->value).substr(0, limit).c_str(), 0);
    }
  }

  // The source's tags and cover picture, where the user set none.
  struct Cover {
    AVFormatContext* output;
    AVStream* stream;
    const AVStream* source;
  };
  std::vector<Cover> covers;
  for (int k = 0; k < Options.OutputFileCount; ++k) {
    AVFormatContext* output = Options.OutputFiles[k].Context.get();
    const InputStreamState* source = nullptr;
    for (const auto& ost : run.Outputs) {
      if (ost->FileIndex != k) continue;
      const InputStreamState* candidate = run.Inputs[ost->SourceIndex].get();
      if (!source || ost->Codec->codec_type == AVMEDIA_TYPE_AUDIO) source = candidate;
      if (ost->Codec->codec_type == AVMEDIA_TYPE_AUDIO) break;
    }
    if (!source) continue;
    const AVFormatContext& input = *Options.InputFiles[source->FileIndex].Context;
    CopySourceTags(input, source->Stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO ? source->Stream : nullptr,
                   &output->metadata);
    if (const AVStream* cover = CoverPictureFor(input, *output->oformat)) {
      AVStream* stream = binding::AVFormatHlpr->avformat_new_stream(output, nullptr);
      if (!stream || binding::AVCodecHlpr->avcodec_parameters_copy(stream->codecpar, cover->codecpar) < 0)
        FailSetup(msg::kAvMallocFail);
      stream->codecpar->codec_tag = 0;
      stream->disposition = AV_DISPOSITION_ATTACHED_PIC;
      stream->time_base = AVRational{1, 90000};
      covers.push_back({output, stream, cover});
    }
  }

  if (Options.KeepChapters) CopySourceChapters();

  bool allRtp = Options.OutputFileCount > 0;
  for (int k = 0; k < Options.OutputFileCount; ++k) {
    AVFormatContext* output = Options.OutputFiles[k].Context.get();
    allRtp &= std::strcmp(output->oformat->name, "rtp") == 0;
    AVDictionary* options = nullptr;
    // The muxer's own options, tried on a scratch muxer of the same format
    // (the file's own takes them only when its header is written).
    {
      AVFormatContext* scratch = nullptr;
      binding::AVFormatHlpr->avformat_alloc_output_context2(&scratch, output->oformat, nullptr, nullptr);
      const binding::FormatContextPtr owned(scratch);
      SetOwnOptions(scratch ? scratch->priv_data : nullptr, output->oformat->name, &options);
    }
    // Only a loop count asked for: some muxers refuse the "no loop" value -1.
    if (Options.OutputFiles[k].LoopOutput != -1)
      binding::AVUtilHlpr->av_dict_set(&options, "loop", std::to_string(Options.OutputFiles[k].LoopOutput).c_str(), 0);
    // ID3v2.3: the version the iPods of old read (the muxer writes 2.4 unless told).
    if (std::strcmp(output->oformat->name, "mp3") == 0 &&
        !binding::AVUtilHlpr->av_dict_get(options, "id3v2_version", nullptr, 0))
      binding::AVUtilHlpr->av_dict_set(&options, "id3v2_version", "3", 0);
    // The edit list that tells a player where the sound ends is counted in the
    // movie's time scale: in samples of the sound, not the muxer's default
    // milliseconds (which cut up to 47 samples off the end, or add them).
    const AVClass* muxerOptions = output->oformat->priv_class;
    if (const int rate = EncodedSampleRate(k);
        rate > 0 && muxerOptions && !binding::AVUtilHlpr->av_dict_get(options, "movie_timescale", nullptr, 0) &&
        binding::AVUtilHlpr->av_opt_find(&muxerOptions, "movie_timescale", nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ))
      binding::AVUtilHlpr->av_dict_set(&options, "movie_timescale", std::to_string(rate).c_str(), 0);
    // The index at the front of MP4, M4A and MOV files (the muxer's second pass).
    Options.OutputFiles[k].IndexAtFront = TakesIndexAtFront(*output, options);
    if (Options.OutputFiles[k].IndexAtFront) AskIndexAtFront(&options);
    if (Options.OutputFiles[k].PreloadUs > 0)
      binding::AVUtilHlpr->av_dict_set(&options, "preload", std::to_string(Options.OutputFiles[k].PreloadUs).c_str(),
                                       0);
    const int written = binding::AVFormatHlpr->avformat_write_header(output, &options);
    binding::AVUtilHlpr->av_dict_free(&options);
    // A header that could not be written to the file is a write error, not a
    // matter of codec parameters.
    if (written < 0 && output->pb && output->pb->error < 0)
      FailSetup(WriteErrorText(output->pb->error));
    if (written < 0) FailSetup(FormatMessage(msg::kCouldNotWriteHeader, k));
  }
  // Each cover picture is one packet, written before any sound (an MP3's
  // tag, which holds it, comes first in the file).
  for (const Cover& cover : covers) {
    const binding::PacketPtr picture(binding::AVCodecHlpr->av_packet_alloc());
    if (!picture || binding::AVCodecHlpr->av_packet_ref(picture.get(), &cover.source->attached_pic) < 0)
      FailSetup(msg::kAvMallocFail);
    picture->stream_index = cover.stream->index;
    picture->pts = picture->dts = 0;
    picture->duration = 0;
    picture->flags |= AV_PKT_FLAG_KEY;
    const int result = binding::AVFormatHlpr->av_interleaved_write_frame(cover.output, picture.get());
    if (result < 0) FailSetup(WriteErrorText(result));
  }
  ReportUntakenOptions();
  if (allRtp && LogHandler) {
    std::vector<AVFormatContext*> outputs;
    for (int k = 0; k < Options.OutputFileCount; ++k) outputs.push_back(Options.OutputFiles[k].Context.get());
    char sdp[2048] = {};
    binding::AVFormatHlpr->av_sdp_create(outputs.data(), Options.OutputFileCount, sdp, sizeof sdp);
    std::string text = sdp;
    const size_t first = text.find_first_not_of(" \t\r\n\v\f");
    const size_t last = text.find_last_not_of(" \t\r\n\v\f");
    Log(1, "SDP: " + (first == std::string::npos ? std::string() : text.substr(first, last - first + 1)));
  }

  run.TimerStart = binding::AVUtilHlpr->av_gettime();
}

void TCustomFFmpeg::SetupOutputStream(OutputStreamState& ost) {
  InputStreamState& ist = *run_->Inputs[ost.SourceIndex];
  AVCodecContext* enc = ost.Codec;
  const AVCodecContext* dec = ist.Codec;

  // Language and disposition of the source.
  if (!binding::AVUtilHlpr->av_dict_get(ost.Stream->metadata, "language", nullptr, 0)) {
    if (const AVDictionaryEntry* language =
            binding::AVUtilHlpr->av_dict_get(ist.Stream->metadata, "language", nullptr, 0))
      binding::AVUtilHlpr->av_dict_set(&ost.Stream->metadata, "language",
                                       std::string(language->value).substr(0, 3).c_str(), 0);
  }
  ost.Stream->disposition = ist.Stream->disposition;

  if (ost.Copy) {
    CopyCodecParameters(ost, ist);
    return;
  }

  switch (enc->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
      ost.AudioResample = enc->sample_rate != dec->sample_rate || Options.AudioSyncMethod > 1;
      ist.DecodingNeeded = 1;
      ost.EncodingNeeded = 1;
      break;
    case AVMEDIA_TYPE_VIDEO: {
      ost.VideoCrop = (Options.CropTop + Options.CropBottom + Options.CropLeft + Options.CropRight) != 0;
      ost.VideoPad = (Options.PadTop + Options.PadBottom + Options.PadLeft + Options.PadRight) != 0;
      if (ost.VideoCrop) {
        ost.CropTop = Options.CropTop;
        ost.CropLeft = Options.CropLeft;
      }
      if (ost.VideoPad) {
        ost.PadTop = Options.PadTop;
        ost.PadBottom = Options.PadBottom;
        ost.PadLeft = Options.PadLeft;
        ost.PadRight = Options.PadRight;
      }
      ist.Orientation = DisplayOrientationOf(*ist.Stream);
      int width = dec->width, height = dec->height;
      UprightSize(ist.Orientation, width, height);
      if (const char* failure = SetupScaler(ost, width, height, dec->pix_fmt)) FailSetup(failure);
      if (Options.SameQuality && ost.Quality == 0) {
        const int64_t rate = SourceBitRate(Options.InputFiles[ist.FileIndex].Context.get(), ist.Stream);
        if (rate > 0) enc->bit_rate = rate;
        Log(1, FormatMessage(rate > 0 ? msg::kSameQualityBitRate : msg::kSameQualityUnknownBitRate,
                             static_cast<long long>(enc->bit_rate / 1000)));
      }
      ist.Width = width;
      ist.Height = height;
      ist.PixelFormat = dec->pix_fmt;
      ost.EncodingNeeded = 1;
      ist.DecodingNeeded = 1;
      break;
    }
    case AVMEDIA_TYPE_SUBTITLE:
      ost.EncodingNeeded = 1;
      ist.DecodingNeeded = 1;
      break;
    default:
      FailSetup(msg::kInvalidOutputCodecType);
  }
}

const char* TCustomFFmpeg::SetupScaler(OutputStreamState& ost, int width, int height, AVPixelFormat format) {
  AVCodecContext* enc = ost.Codec;
  ost.ScaleContext.reset();
  ost.PicturesUnusable = true;
  ost.VideoResample =
      enc->width + Options.CropLeft + Options.CropRight != width + Options.PadLeft + Options.PadRight ||
      enc->height + Options.CropTop + Options.CropBottom != height + Options.PadTop + Options.PadBottom ||
      enc->pix_fmt != format;
  if ((ost.VideoPad || ost.VideoResample) && !ost.TempPicture) {
    const char* failure = ost.VideoResample ? msg::kCannotAllocateTempPicture : msg::kAvpictureAllocFail;
    ost.TempPicture.reset(binding::AVUtilHlpr->av_frame_alloc());
    if (!ost.TempPicture) return failure;
    ost.TempPicture->format = enc->pix_fmt;
    ost.TempPicture->width = enc->width;
    ost.TempPicture->height = enc->height;
    if (enc->pix_fmt == AV_PIX_FMT_NONE || enc->width <= 0 || enc->height <= 0 ||
        binding::AVUtilHlpr->av_frame_get_buffer(ost.TempPicture.get(), 0) < 0) {
      ost.TempPicture.reset();
      return failure;
    }
  }
  if (ost.VideoResample) {
    Options.SwsFlags = static_cast<int>(binding::legacy::av_get_int(Options.ScaleOptionSet.get(), "sws_flags"));
    const int srcWidth = width - Options.CropLeft - Options.CropRight,
              srcHeight = height - Options.CropTop - Options.CropBottom;
    const int dstWidth = enc->width - Options.PadLeft - Options.PadRight,
              dstHeight = enc->height - Options.PadTop - Options.PadBottom;
    if (srcWidth > 0 && srcHeight > 0 && dstWidth > 0 && dstHeight > 0 && format != AV_PIX_FMT_NONE)
      ost.ScaleContext.reset(binding::SwScaleHlpr->sws_getContext(
          srcWidth, srcHeight, format, dstWidth, dstHeight, enc->pix_fmt, Options.SwsFlags, nullptr, nullptr, nullptr));
    if (!ost.ScaleContext) return msg::kCannotGetResamplingContext;
    ost.ResampleHeight = srcHeight;
  }
  ost.PicturesUnusable = false;
  return nullptr;
}

void TCustomFFmpeg::CopyCodecParameters(OutputStreamState& ost, InputStreamState& ist) {
  AVCodecContext* enc = ost.Codec;
  const AVCodecContext* dec = ist.Codec;
  const AVOutputFormat* format = Options.OutputFiles[ost.FileIndex].Context->oformat;

  switch (dec->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
      if (CustomHookHandler) FailSetup(msg::kVideoCopyWithCustomHook);
      if (Options.UsingVHook) FailSetup(msg::kVideoCopyWithVHook);
      break;
    case AVMEDIA_TYPE_AUDIO:
      if (Options.AudioVolume != 256) FailSetup(msg::kAudioCopyWithVolume);
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      break;
    default:
      FailSetup(msg::kInvalidOutputCodecType);
  }

  // The stream's parameters as the demuxer found them, extradata included.
  AVCodecParameters* parameters = ost.Stream->codecpar;
  const unsigned ownTag = parameters->codec_tag ? parameters->codec_tag : enc->codec_tag;
  if (binding::AVCodecHlpr->avcodec_parameters_copy(parameters, ist.Stream->codecpar) < 0)
    FailSetup(msg::kAvMallocFail);
  // Keep the source's tag only where the container knows it for this codec
  // (or has no tag table); otherwise the muxer chooses its own.
  unsigned tag = ownTag;
  if (!tag) {
    const unsigned sourceTag = ist.Stream->codecpar->codec_tag;
    const AVCodecTag* const* table = format->codec_tag;
    if (!table || binding::AVFormatHlpr->av_codec_get_id(table, sourceTag) == dec->codec_id ||
        binding::AVFormatHlpr->av_codec_get_tag(table, dec->codec_id) == 0)
      tag = sourceTag;
  }
  parameters->codec_tag = tag;
  enc->codec_id = dec->codec_id;
  enc->codec_type = dec->codec_type;
  enc->codec_tag = tag;
  enc->bit_rate = dec->bit_rate;

  // The decoder's time base when it is coarser than a fine stream time base.
  const AVRational streamBase = ist.Stream->time_base;
  if (av_q2d(dec->time_base) > av_q2d(streamBase) && av_q2d(streamBase) < 1.0 / 1000 && dec->time_base.num > 0)
    enc->time_base = dec->time_base;
  else
    enc->time_base = streamBase;
  ost.Stream->time_base = enc->time_base;

  switch (dec->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
      enc->pix_fmt = dec->pix_fmt;
      enc->width = dec->width;
      enc->height = dec->height;
      enc->has_b_frames = dec->has_b_frames;
      ost.Stream->avg_frame_rate = ist.Stream->avg_frame_rate;
      ost.Stream->r_frame_rate = ist.Stream->r_frame_rate;
      CarryCopiedPictureShape(*ist.Stream, *ost.Stream);
      break;
    case AVMEDIA_TYPE_AUDIO:
      enc->sample_rate = dec->sample_rate;
      binding::AVUtilHlpr->av_channel_layout_uninit(&enc->ch_layout);
      binding::AVUtilHlpr->av_channel_layout_copy(&enc->ch_layout, &dec->ch_layout);
      enc->frame_size = dec->frame_size;
      // A demuxer that does not parse the stream (Matroska) leaves an AC-3
      // frame's size unset; every AC-3 frame holds 1536 samples, and the MP4
      // muxer refuses the packets of a track without it.
      if (enc->frame_size <= 0 && enc->codec_id == AV_CODEC_ID_AC3) enc->frame_size = 1536;
      if (parameters->frame_size <= 0) parameters->frame_size = enc->frame_size;
      enc->block_align = dec->block_align;
      if ((enc->block_align == 1 && enc->codec_id == AV_CODEC_ID_MP3) || enc->codec_id == AV_CODEC_ID_AC3)
        enc->block_align = 0;
      parameters->block_align = enc->block_align;
      break;
    default:
      break;
  }
}

void TCustomFFmpeg::OpenPassLogFile(OutputStreamState& ost, int index) {
  AVCodecContext* enc = ost.Codec;
  if (!ost.EncodingNeeded || !(enc->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2))) return;
  std::string name = (Options.PassLogFileName.empty() ? std::string("ffmpeg2pass") : Options.PassLogFileName) + "-" +
                     std::to_string(index) + ".log";
  if (name.size() >= 1024) name.resize(1023);
  // An encoder that keeps its own statistics file (libx264's "stats") is
  // told this name, so that tasks at once never share its default file.
  const bool ownStatistics =
      enc->priv_data && binding::AVUtilHlpr->av_opt_find(enc->priv_data, "stats", nullptr, 0, 0) &&
      binding::AVUtilHlpr->av_opt_set(enc->priv_data, "stats", name.c_str(), 0) >= 0;
  const auto& c = binding::MyUtilHlpr.Api_();
  if (enc->flags & AV_CODEC_FLAG_PASS1) {
    if (ownStatistics) return;  // the encoder writes the file itself
    ost.PassLogFile.reset(c.fopen(name.c_str(), "w"));
    if (!ost.PassLogFile) FailSetup(msg::kCreatePassFileFail + name);
    return;
  }
  binding::CFilePtr file(c.fopen(name.c_str(), "r"));
  if (!file) FailSetup(msg::kOpenPassFileFail + name);
  c.fseek(file.get(), 0, SEEK_END);
  const long size = c.ftell(file.get());
  c.fseek(file.get(), 0, SEEK_SET);
  if (size < 0) FailSetup(msg::kOpenPassFileFail + name);
  auto* text = static_cast<char*>(binding::AVUtilHlpr->av_malloc(static_cast<size_t>(size) + 1));
  if (!text) FailSetup(msg::kCouldNotAllocateLogBuffer);
  const size_t read = c.fread(text, 1, static_cast<size_t>(size), file.get());
  text[read] = '\0';
  binding::AVUtilHlpr->av_freep(&enc->stats_in);
  enc->stats_in = text;
}

void TCustomFFmpeg::OpenEncoder(OutputStreamState& ost) {
  AVCodecContext* enc = ost.Codec;
  // The encoder chosen by name when the stream was made (two encoders may
  // share a codec id: "libxvid" and "mpeg4"), else the one for the id.
  const AVCodec* codec = enc->codec && binding::AVCodecHlpr->av_codec_is_encoder(enc->codec)
                             ? enc->codec
                             : binding::AVCodecHlpr->avcodec_find_encoder(enc->codec_id);
  if (!codec) FailSetup(FormatMessage(msg::kUnsupportedOutputCodec, ost.FileIndex, ost.StreamIndex));
  if (enc->codec_type == AVMEDIA_TYPE_SUBTITLE) {
    // Text subtitle encoders write their styles from the header the source's
    // decoder made (its own, or a default one).
    const AVCodecContext* dec = run_->Inputs[ost.SourceIndex]->Codec;
    if (!enc->subtitle_header && dec->subtitle_header && dec->subtitle_header_size > 0) {
      enc->subtitle_header = static_cast<uint8_t*>(
          binding::AVUtilHlpr->av_mallocz(static_cast<size_t>(dec->subtitle_header_size) + 1));
      if (!enc->subtitle_header) FailSetup(msg::kAvMallocFail);
      std::memcpy(enc->subtitle_header, dec->subtitle_header, static_cast<size_t>(dec->subtitle_header_size));
      enc->subtitle_header_size = dec->subtitle_header_size;
    }
  }
  ost.Encoder = std::make_unique<binding::legacy::CodecState>(enc);
  {
    std::lock_guard lock(CodecLock());
    // The encoder's own options; its context was made for it (and holds
    // them) when it is the encoder opened here.
    if (enc->codec == codec) SetOwnOptions(enc->priv_data, codec->name);
    if (enc->codec == codec && enc->codec_type == AVMEDIA_TYPE_VIDEO)
      for (const auto& [name, value] : Options.Encoder.VideoEncoderOptions)
        if (binding::AVUtilHlpr->av_opt_set(enc->priv_data, name.c_str(), value.c_str(), 0) < 0)
          Log(0, binding::FormatMessage(msg::kOptionValueRefusedBy, value.c_str(), name.c_str(), codec->name));
    if (enc->codec_type == AVMEDIA_TYPE_VIDEO) {
      const std::string warning = CarrySourceColours(*run_->Inputs[ost.SourceIndex], *enc);
      if (!warning.empty()) {
        Log(0, warning);
        Warnings.push_back(warning);
      }
    }
    // An encoder with threads of its own (libx264's frame threads) gets three
    // per core, so they keep the cores busy while the run's thread decodes
    // and scales. One with frame threads gets one per core. One with only
    // slice threads (mpeg4) gets them where the decoder's threads leave cores
    // to spare, with more than two: on two its slices made the run's thread
    // wait for each picture. The measurements are in docs/platform-choices.md.
    if (codec->capabilities & AV_CODEC_CAP_OTHER_THREADS)
      SetCodecThreads(enc, 3);
    else if ((codec->capabilities & AV_CODEC_CAP_FRAME_THREADS) || CoresOfRun() > 2)
      SetCodecThreads(enc, 1);
    const int opened = binding::legacy::avcodec_open(*ost.Encoder, codec, nullptr);
    if (opened < 0) {
      ost.Encoder.reset();
      FailSetup(FormatMessage(msg::kErrorOpeningEncoder, ost.FileIndex, ost.StreamIndex));
    }
    run_->OpenEncoders.push_back(ost.Encoder.get());
  }
  Counters.ExtraSize += enc->extradata_size;
  // The output's sound starts the encoder's delay ahead: the drift rules
  // then leave out as many samples at the start.
  ost.PlayedDelay = PlayedEncoderDelay(*Options.OutputFiles[ost.FileIndex].Context, *enc);
  ost.SyncOpts = ost.PlayedDelay;
  // The muxer takes the opened encoder's parameters and time base.
  binding::AVCodecHlpr->avcodec_parameters_from_context(ost.Stream->codecpar, enc);
  ost.Stream->time_base = enc->time_base;
  if (enc->codec_type == AVMEDIA_TYPE_VIDEO) ost.Stream->avg_frame_rate = enc->framerate;
  // HDR10's mastering display and light levels, as the MP4 muxer's 'mdcv' and
  // 'clli' boxes. (Not as the stream's own SEI: libx265 then repeats its
  // parameter sets in the samples, which an 'hvc1' track keeps in its entry.)
  if (enc->codec_type == AVMEDIA_TYPE_VIDEO && IsHdrTransfer(enc->color_trc) && BitDepthOf(enc->pix_fmt) >= 10)
    CarryHdrSideData(*run_->Inputs[ost.SourceIndex]->Stream, *ost.Stream);
}

int TCustomFFmpeg::EncodedSampleRate(int file) const {
  for (const auto& ost : run_->Outputs)
    if (ost->FileIndex == file && ost->EncodingNeeded && ost->Codec->codec_type == AVMEDIA_TYPE_AUDIO)
      return ost->Codec->sample_rate;
  return 0;
}

int TCustomFFmpeg::CoresOfRun() const {
  // The component's share of the cores when it gave one, else every core the
  // process may use.
  return CoreShare > 0 ? CoreShare : platform::UsableCores();
}

void TCustomFFmpeg::SetCodecThreads(AVCodecContext* codec, int threadsPerCore) const {
  // The "threads" option is refused: the engine decides. Video codecs take
  // the engine's share of the cores, with frame threads where the codec has
  // them (decoded pictures are bit-exact; libx264 codes ahead), else slice
  // threads. With more than one core, several threads per core keep the
  // cores busy while the engine's own thread works between the codec calls.
  if (codec->codec_type != AVMEDIA_TYPE_VIDEO) return;
  const int share = CoresOfRun();
  codec->thread_count = share > 1 ? std::min(share * threadsPerCore, kMaxCodecThreads) : 1;
  codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
}

void TCustomFFmpeg::ChooseAudioEncoders(bool encoderThreadsFillCores) {
  // Beside encoded pictures, sound may be encoded on a thread of its own
  // while the run's thread decodes, scales and encodes the pictures. Not when
  // an encoder's own threads already keep the cores busy: there it only added
  // time (docs/platform-choices.md has the measurements).
  TTranscodeRun& run = *run_;
  const bool encodesPictures = std::any_of(run.Outputs.begin(), run.Outputs.end(), [](const auto& ost) {
    return ost->EncodingNeeded && ost->Codec->codec_type == AVMEDIA_TYPE_VIDEO;
  });
  for (auto& ost : run.Outputs) {
    if (!ost->Encoder || ost->Codec->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    AudioEncoderSetting setting;
    setting.Cores = CoresOfRun();
    setting.AloneInFile = Options.OutputFiles[ost->FileIndex].Context->nb_streams == 1;
    setting.BesidePictures = encodesPictures && !encoderThreadsFillCores;
    setting.SegmentFrames = AudioSegmentFrames;
    setting.SegmentSplices = AudioSegmentSplices;
    ost->AudioEncoder = MakeAudioEncoder(*ost->Encoder, setting);
  }
}

void TCustomFFmpeg::OpenCodecs() {
  TTranscodeRun& run = *run_;
  run.UnclaimedTaken.assign(Options.UnclaimedOptions.size(), false);
  // Subtitle encoders last: they take the header of their source's decoder.
  for (auto& ost : run.Outputs)
    if (ost->EncodingNeeded && ost->Codec->codec_type != AVMEDIA_TYPE_SUBTITLE) OpenEncoder(*ost);
  // Decoders get three frame threads per core, one when an encoder's own
  // threads already keep the cores busy (more would only hold more
  // pictures); docs/platform-choices.md has the measurements.
  const bool encoderThreadsFillCores = std::any_of(run.Outputs.begin(), run.Outputs.end(), [](const auto& ost) {
    return ost->EncodingNeeded && ost->Codec->codec && (ost->Codec->codec->capabilities & AV_CODEC_CAP_OTHER_THREADS);
  });
  ChooseAudioEncoders(encoderThreadsFillCores);
  for (auto& ist : run.Inputs) {
    if (!ist->DecodingNeeded) continue;
    AVCodecContext* dec = ist->Codec;
    const AVCodec* codec = binding::AVCodecHlpr->avcodec_find_decoder(dec->codec_id);
    if (!codec)
      FailSetup(FormatMessage(msg::kUnsupportedInputCodec, static_cast<int>(dec->codec_id), ist->FileIndex,
                              ist->StreamIndex));
    ist->Decoder = std::make_unique<binding::legacy::CodecState>(dec);
    // Text subtitles take their display time from the packet's duration.
    if (dec->codec_type == AVMEDIA_TYPE_SUBTITLE) dec->pkt_timebase = ist->Stream->time_base;
    SetCodecThreads(dec, encoderThreadsFillCores ? 1 : 3);
    std::lock_guard lock(CodecLock());
    if (binding::legacy::avcodec_open(*ist->Decoder, codec) < 0) {
      ist->Decoder.reset();
      FailSetup(FormatMessage(msg::kErrorOpeningDecoder, ist->FileIndex, ist->StreamIndex));
    }
    run.OpenDecoders.push_back(ist->Decoder.get());
  }
  for (auto& ost : run.Outputs)
    if (ost->EncodingNeeded && ost->Codec->codec_type == AVMEDIA_TYPE_SUBTITLE) OpenEncoder(*ost);
}

void TCustomFFmpeg::CloseOpenCodecs() { ReleaseTranscodeTables(); }

}  // namespace engine
