// Opening input files: forced formats and decoders, the demuxer's parameters,
// stream analysis, start position, and the source's settings copied back into
// the option state so that the output defaults to them.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <vector>

#include "binding/AVFormatHlpr.h"
#include "binding/Messages.h"
#include "binding/Ownership.h"
#include "binding/legacy/Aliases.h"
#include "binding/legacy/Log.h"
#include "engine/CodecLock.h"
#include "engine/FFmpeg.h"
#include "engine/Messages.h"
#include "engine/StreamLimits.h"
#include "engine/UprightPicture.h"

namespace engine {

using binding::FormatMessage;

namespace {

// Deleter for a dictionary held by std::unique_ptr: av_dict_free takes the address of a pointer,
// so it is given the address of the local copy, and frees the dictionary with all its entries.
struct DictionaryFree {
  void operator()(AVDictionary* dictionary) const { binding::AVUtilHlpr->av_dict_free(&dictionary); }
};

// The 2008 error codes of the open-error table, by the meaning of today's codes.
int LegacyOpenErrorCode(int code) {
  // Several of the library's codes fall onto one table code, so they share one message in
  // FormatOpenError: AVERROR(EIO) and AVERROR_EOF both give -5, which FormatOpenError words as a
  // truncated or corrupted input.
  switch (code) {
    case AVERROR_DEMUXER_NOT_FOUND:
    case AVERROR_PROTOCOL_NOT_FOUND:
    case AVERROR_DECODER_NOT_FOUND:
      return -42;
    case AVERROR(EDOM):
      return -33;
    case AVERROR_INVALIDDATA:
    case AVERROR(EINVAL):
      return -22;
    case AVERROR(ENOMEM):
      return -12;
    case AVERROR(EIO):
    case AVERROR_EOF:
      return -5;
    case AVERROR(ENOENT):
      return -2;
    default:
      return 0;  // today's codes share no meaning with the other old ones (-42 is ENOMSG)
  }
}

// True when the lower-cased extension (with its dot) is a leading part of
// ".rmvb": RealMedia decoders may report no pixel format.
bool IsRealMediaExtension(const std::string& fileName) {
  // extension() keeps the leading dot and is empty for a name without one, so "clip" returns false
  // while "clip.RM" goes on as ".rm".
  std::string extension = std::filesystem::path(fileName).extension().string();
  if (extension.empty()) return false;
  // Each char passes through unsigned char before std::tolower, which is undefined for negative
  // values other than EOF.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The extension is matched as a prefix of ".rmvb": ".rm", ".rmv" and ".rmvb" give true, ".rmvbx"
  // and ".ra" give false.
  return std::string_view(".rmvb").starts_with(extension);
}

// Whether any demuxer recognises the start of the named file by its
// content (the name's extension alone makes the library try one anyway).
bool FormatRecognised(const std::string& fileName) {
  // A file that cannot be opened here counts as recognised, so the caller keeps the open error it
  // already has and does not turn it into "Unknown format".
  AVIOContext* io = nullptr;
  if (binding::AVFormatHlpr->avio_open(&io, fileName.c_str(), AVIO_FLAG_READ) < 0) return true;
  const AVInputFormat* format = nullptr;
  // Probes from offset 0; the maximum probe size of 0 lets the library use its default.
  const int probed = binding::AVFormatHlpr->av_probe_input_buffer2(io, &format, nullptr, nullptr, 0, 0);
  binding::AVFormatHlpr->avio_closep(&io);
  // Only a probe that found no format and failed with AVERROR_INVALIDDATA means unrecognised; a
  // probe that failed with any other error still counts as recognised.
  return probed != AVERROR_INVALIDDATA || format;
}

}  // namespace

// Picks the message by the table code from LegacyOpenErrorCode, so unlisted codes get the generic
// text. The "%%d" in the -33 text is printf escaping, shown to the user as "%d".
std::string TCustomFFmpeg::FormatOpenError(const std::string& fileName, int code) {
  const char* name = fileName.c_str();
  switch (LegacyOpenErrorCode(code)) {
    case -42: return FormatMessage("%s: Unknown format", name);
    case -33:
      return FormatMessage(
          "%s: Incorrect image filename syntax.\r\nUse '%%d' to specify the image number:\r\n"
          "  for img1.jpg, img2.jpg, ..., use 'img%%d.jpg';\r\n  for img001.jpg, img002.jpg, ..., use 'img%%03d.jpg'.",
          name);
    case -22: return FormatMessage("%s: Error while parsing header", name);
    case -12: return FormatMessage("%s: memory allocation error occurred", name);
    case -5:
      return FormatMessage("%s: I/O error occurred\r\nUsually that means that input file is truncated and/or corrupted.",
                           name);
    case -2: return FormatMessage("%s: no such file or directory", name);
    default: return FormatMessage("%s: Error while opening file", name);
  }
}

// I/O-like codes reuse the open-error wording with the call's name in place of a file name, e.g.
// "av_interleaved_write_frame(): I/O error occurred..."; every other code is worded by av_strerror
// into a buffer that starts zeroed.
std::string TCustomFFmpeg::WriteErrorText(int code) {
  if (LegacyOpenErrorCode(code) == -5) return FormatOpenError(msg::kWriteFrameCall, code);
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  binding::AVUtilHlpr->av_strerror(code, text, sizeof text);
  return FormatMessage("%s: %s", msg::kWriteFrameCall, text);
}

// Both outputs are reset first, so after a failure codecId is AV_CODEC_ID_NONE and *codecOut is
// null. An empty name forces no codec and succeeds. The lookup uses the aliased name, but messages
// quote the name as given.
bool TCustomFFmpeg::FindCodecId(const std::string& name, AVMediaType type, bool encoder, AVCodecID& codecId,
                                const AVCodec** codecOut) {
  codecId = AV_CODEC_ID_NONE;
  if (codecOut) *codecOut = nullptr;
  if (name.empty()) return true;
  const std::string current = binding::legacy::CodecNameAlias(name);
  const AVCodec* codec = encoder ? binding::AVCodecHlpr->avcodec_find_encoder_by_name(current.c_str())
                                 : binding::AVCodecHlpr->avcodec_find_decoder_by_name(current.c_str());
  const char* kind = encoder ? "encoder" : "decoder";
  if (!codec) {
    LastErrorMessage = FormatMessage(msg::kUnknownCodec, kind, name.c_str());
    return false;
  }
  // A codec that exists under that name but serves another media type, e.g. an audio decoder named
  // for the video stream, is refused.
  if (codec->type != type) {
    LastErrorMessage = FormatMessage(msg::kInvalidCodecType, kind, name.c_str());
    return false;
  }
  codecId = codec->id;
  if (codecOut) *codecOut = codec;
  return true;
}

// These options apply to the next input only; they are cleared after every open, whether it
// succeeded, failed or threw, so a later file never inherits them.
void TCustomFFmpeg::ClearInputSideOptions() {
  Options.VideoCodecName.reset();
  Options.AudioCodecName.reset();
  Options.SubtitleCodecName.reset();
  Options.ForcedInputFormat = nullptr;
  Options.ForcedOutputFormat = nullptr;
  Options.VideoChannel = 0;
  Options.RateEmu = 0;
}

// Order matters: codec ids and format options go onto the context before it is opened; the header
// is checked before and after stream analysis; the seek follows analysis; and the file's slot and
// count change only after every stream has been applied.
bool TCustomFFmpeg::OpenInputFile(const std::string& fileName) {
  auto fail = [this](std::string message) {
    LastErrorMessage = std::move(message);
    ClearInputSideOptions();
    return false;
  };
  // InputFiles and InputFileTsOffset are indexed by InputFileCount, so the count is checked before
  // anything is allocated.
  if (Options.InputFileCount >= MaxFiles) return fail(FormatMessage(msg::kTooManyInputFiles, MaxFiles));

  binding::FormatContextPtr context(binding::AVFormatHlpr->avformat_alloc_context());
  if (!context) return fail(FormatOpenError(fileName, AVERROR(ENOMEM)));

  // The format parameters, as the options of the demuxers that take them.
  AVDictionary* rawParameters = nullptr;
  // Entries are added only for options that have a value, except sample_rate and channels, which
  // are always set, even to 0.
  auto setParameter = [&rawParameters](const char* key, const std::string& value) {
    binding::AVUtilHlpr->av_dict_set(&rawParameters, key, value.c_str(), 0);
  };
  std::unique_ptr<AVDictionary, DictionaryFree> parameters;
  if (Options.FrameRate.num > 0 && Options.FrameRate.den > 0)
    setParameter("framerate", std::to_string(Options.FrameRate.num) + "/" + std::to_string(Options.FrameRate.den));
  setParameter("sample_rate", std::to_string(Options.AudioSampleRate));
  setParameter("channels", std::to_string(Options.AudioChannels));
  // The size asked of the demuxer includes the padding: FrameWidth 640 with PadLeft and PadRight
  // of 16 gives a width of 672.
  const int width = Options.FrameWidth + Options.PadLeft + Options.PadRight;
  const int height = Options.FrameHeight + Options.PadTop + Options.PadBottom;
  if (width > 0 && height > 0) setParameter("video_size", std::to_string(width) + "x" + std::to_string(height));
  // A negative FramePixFmt (AV_PIX_FMT_NONE is -1) means no format was asked for; an unknown
  // format number has no name and is skipped.
  if (Options.FramePixFmt >= 0) {
    if (const char* name = binding::AVUtilHlpr->av_get_pix_fmt_name(static_cast<AVPixelFormat>(Options.FramePixFmt)))
      setParameter("pixel_format", name);
  }
  if (Options.VideoChannel) setParameter("channel", std::to_string(Options.VideoChannel));
  if (Options.VideoStandard) setParameter("standard", Options.VideoStandard.get());
  if (Options.LoopInput) setParameter("loop", "1");  // image sequences read again from the start
  parameters.reset(rawParameters);

  // The || chain stops at the first codec name that fails, whose LastErrorMessage is handed to
  // fail; on success every id has been written, even AV_CODEC_ID_NONE for names left empty.
  AVCodecID videoId, audioId, subtitleId;
  if (!FindCodecId(Options.VideoCodecName ? Options.VideoCodecName.get() : "", AVMEDIA_TYPE_VIDEO, false, videoId) ||
      !FindCodecId(Options.AudioCodecName ? Options.AudioCodecName.get() : "", AVMEDIA_TYPE_AUDIO, false, audioId) ||
      !FindCodecId(Options.SubtitleCodecName ? Options.SubtitleCodecName.get() : "", AVMEDIA_TYPE_SUBTITLE, false,
                   subtitleId))
    return fail(LastErrorMessage);
  // PgmyuvHack overrides any video decoder that was named.
  if (Options.PgmyuvHack) videoId = AV_CODEC_ID_PGMYUV;

  CopyOptionValues(context.get(), Options.FormatOptionSet.get(), AV_OPT_FLAG_DECODING_PARAM);
  context->video_codec_id = videoId;
  context->audio_codec_id = audioId;
  context->subtitle_codec_id = subtitleId;

  // On failure the library frees the context it was given.
  AVFormatContext* opening = context.release();
  rawParameters = parameters.release();
  const int opened =
      binding::AVFormatHlpr->avformat_open_input(&opening, fileName.c_str(), Options.ForcedInputFormat, &rawParameters);
  parameters.reset(rawParameters);
  if (opened < 0) {
    // Data no demuxer takes is an unknown format, not a damaged header.
    const bool unknown = opened == AVERROR_INVALIDDATA && !Options.ForcedInputFormat && !FormatRecognised(fileName);
    return fail(FormatOpenError(fileName, unknown ? AVERROR_DEMUXER_NOT_FOUND : opened));
  }
  binding::InputContextPtr input(opening);

  // A nonzero ProgramId discards every other program; streams that belong to no program are left
  // alone.
  if (Options.ProgramId != 0) {
    for (unsigned i = 0; i < input->nb_programs; ++i)
      if (input->programs[i]->id != Options.ProgramId) input->programs[i]->discard = AVDISCARD_ALL;
  }

  // The header's claims are checked before the stream analysis decodes by
  // them, and again after it (decoders read headers of their own).
  auto implausible = [&](const AVFormatContext& context) -> std::optional<std::string> {
    // Returns the first stream with a reason. The message names the file by InputFileCount, the
    // index this file receives if it opens.
    for (unsigned i = 0; i < context.nb_streams; ++i) {
      const std::string reason = ImplausibleStreamReason(*context.streams[i]);
      if (!reason.empty())
        return FormatMessage(msg::kImplausibleStream, fileName.c_str(), Options.InputFileCount, static_cast<int>(i),
                             reason.c_str());
    }
    return std::nullopt;
  };
  if (auto reason = implausible(*input)) return fail(*reason);
  int analysed;
  {
    // The decoders the analysis opens refuse pictures beyond the limit
    // rather than allocate them.
    std::vector<AVDictionary*> analysisOptions(input->nb_streams, nullptr);
    for (AVDictionary*& options : analysisOptions)
      binding::AVUtilHlpr->av_dict_set(&options, "max_pixels", std::to_string(kMaxPicturePixels).c_str(), 0);
    // The analysis opens decoders, so it holds CodecLock for the whole call.
    std::lock_guard lock(CodecLock());
    analysed = binding::AVFormatHlpr->avformat_find_stream_info(input.get(), analysisOptions.data());
    for (AVDictionary*& options : analysisOptions) binding::AVUtilHlpr->av_dict_free(&options);
  }
  if (auto reason = implausible(*input)) return fail(*reason);
  // With negative verbosity a failed analysis is tolerated, and the file is kept with whatever
  // parameters were found.
  if (analysed < 0 && Options.Verbose >= 0) return fail(FormatMessage(msg::kNoCodecParameters, fileName.c_str()));

  // The requested start is relative to the file's own start: a StartTime of 5 s and a start_time
  // of 1.4 s seek back to a key point at or before 6.4 s. With StartTime 0, start is just
  // start_time, used in the offset below.
  int64_t start = Options.StartTime;
  if (input->start_time != AV_NOPTS_VALUE) start += input->start_time;
  if (Options.StartTime != 0) {
    binding::AVFormatHlpr->av_seek_frame(input.get(), -1, start, AVSEEK_FLAG_BACKWARD);
    // StartTime is reset so it applies only to this input.
    Options.StartTime = 0;
  }

  const int index = Options.InputFileCount;
  TInputFile& file = Options.InputFiles[index];
  // Streams past MaxStreams are ignored, because StreamCodecs holds MaxStreams entries.
  if (input->nb_streams > static_cast<unsigned>(MaxStreams))
    Log(0, FormatMessage("%s: only the first %d streams are used", fileName.c_str(), MaxStreams));
  // If ApplyInputStream throws, the codec contexts stored so far are freed and the options
  // cleared, then the exception goes on; the input context is freed by its owner as the stack
  // unwinds, and file.Context is never set.
  try {
    for (unsigned i = 0; i < input->nb_streams && i < static_cast<unsigned>(MaxStreams); ++i) {
      // The stream analysis puts back the codec id the demuxer found; a
      // forced decoder must still decide the stream's decoder.
      AVCodecParameters* parameters = input->streams[i]->codecpar;
      const AVCodecID forced = parameters->codec_type == AVMEDIA_TYPE_VIDEO      ? input->video_codec_id
                               : parameters->codec_type == AVMEDIA_TYPE_AUDIO    ? input->audio_codec_id
                               : parameters->codec_type == AVMEDIA_TYPE_SUBTITLE ? input->subtitle_codec_id
                                                                                 : AV_CODEC_ID_NONE;
      if (forced != AV_CODEC_ID_NONE) parameters->codec_id = forced;
      ApplyInputStream(file, input->streams[i], fileName);
    }
  } catch (...) {
    for (auto& codec : file.StreamCodecs) codec.reset();
    ClearInputSideOptions();
    throw;
  }

  // TotalDurationMs keeps the longest input duration, in milliseconds capped at INT32_MAX:
  // 90,500,000 µs gives 90,500.
  if (input->duration != AV_NOPTS_VALUE && input->duration / 1000 > Options.TotalDurationMs)
    Options.TotalDurationMs = static_cast<int>(std::min<int64_t>(input->duration / 1000, INT32_MAX));

  file.RateEmu = Options.RateEmu != 0;
  // Without CopyTs, the file's start is subtracted so its timestamps begin at InputTsOffset: a
  // start_time of 1.4 s with an offset of 0 gives -1.4 s.
  Options.InputFileTsOffset[index] = Options.CopyTs ? Options.InputTsOffset : Options.InputTsOffset - start;
  if (Options.Verbose >= 0) binding::AVFormatHlpr->av_dump_format(input.get(), index, fileName.c_str(), 0);
  // The context goes into the slot only now, so a failed open leaves the slot empty and the count
  // unchanged.
  file.Context = std::move(input);
  ++Options.InputFileCount;
  ClearInputSideOptions();
  return true;
}

// Builds the stream's decoder context and copies the stream's size, pixel format, rate and
// channels into Options, where they become the output's defaults; a later stream of the same type
// overwrites the values of an earlier one.
void TCustomFFmpeg::ApplyInputStream(TInputFile& file, AVStream* stream, const std::string& fileName) {
  const AVCodecParameters* parameters = stream->codecpar;
  // AVMEDIA_TYPE_UNKNOWN is the lowest valid value (-1), and AVMEDIA_TYPE_NB is one past the
  // highest.
  if (parameters->codec_type < AVMEDIA_TYPE_UNKNOWN || parameters->codec_type >= AVMEDIA_TYPE_NB)
    throw FFMpegException(msg::kInvalidCodecTypeOfStream);

  // The context is allocated for no particular codec and then filled from the stream's parameters;
  // either step failing is reported as out of memory.
  binding::CodecContextPtr codec(binding::AVCodecHlpr->avcodec_alloc_context3(nullptr));
  if (!codec || binding::AVCodecHlpr->avcodec_parameters_to_context(codec.get(), parameters) < 0)
    throw FFMpegException("Out of memory");
  if (Options.ThreadCount > 1) codec->thread_count = Options.ThreadCount;

  switch (parameters->codec_type) {
    case AVMEDIA_TYPE_VIDEO: {
      CopyOptionValues(codec.get(), Options.CodecOptionSets[ckVideo].get(),
                       AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_DECODING_PARAM);
      // The picture as it is shown: pictures recorded on their side (a phone
      // held upright) are turned upright before they are scaled. A stream of
      // unknown size has no aspect to take; the ratio stays 0.
      const TShownPicture shown = ShownPictureOf(*stream);
      Options.FrameWidth = shown.Width;
      Options.FrameHeight = shown.Height;
      Options.FrameAspectRatio = shown.DisplayAspect;
      // RealMedia streams that report no pixel format are assumed to be YUV420P; other files keep
      // AV_PIX_FMT_NONE.
      if (codec->pix_fmt == AV_PIX_FMT_NONE && IsRealMediaExtension(fileName)) codec->pix_fmt = AV_PIX_FMT_YUV420P;
      Options.FramePixFmt = codec->pix_fmt;
      if (Options.MeThreshold != 0) Log(1, "me_threshold: the motion-vector debug output no longer exists; ignored");
      // A frame rate of 25/1 gives a time base of 1/25; without a plausible rate, the stream's own
      // time base is used.
      Options.FrameRate = PlausibleFrameRate(*stream);
      // The time base the 2008 decoders reported: one tick per frame.
      if (Options.FrameRate.num > 0)
        codec->time_base = av_inv_q(Options.FrameRate);
      else
        codec->time_base = stream->time_base;
      // Decoded pictures obey the same pixel limit as the stream analysis.
      codec->max_pixels = kMaxPicturePixels;
      if (Options.VideoDisable)
        stream->discard = AVDISCARD_ALL;
      else if (Options.VideoDiscard)
        stream->discard = static_cast<AVDiscard>(Options.VideoDiscard);
      break;
    }
    case AVMEDIA_TYPE_AUDIO:
      CopyOptionValues(codec.get(), Options.CodecOptionSets[ckAudio].get(),
                       AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_DECODING_PARAM);
      // A sample rate of 44100 gives a time base of 1/44100; a rate of 0 leaves the context's time
      // base unchanged.
      Options.AudioChannels = codec->ch_layout.nb_channels;
      Options.AudioSampleRate = codec->sample_rate;
      if (codec->sample_rate > 0) codec->time_base = AVRational{1, codec->sample_rate};
      if (Options.AudioDisable) stream->discard = AVDISCARD_ALL;
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      if (Options.SubtitleDisable) stream->discard = AVDISCARD_ALL;
      break;
    default:
      break;
  }
  // stream->index equals the loop index in OpenInputFile, which stays below MaxStreams, so the
  // slot exists.
  file.StreamCodecs[stream->index] = std::move(codec);
}

}  // namespace engine
