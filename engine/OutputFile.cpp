// Creating output files: the container, the streams with their encoder
// settings (or stream copy), the metadata, and the opened file.
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string_view>

#include "binding/AVFormatHlpr.h"
#include "binding/AVUtilHlpr.h"
#include "binding/Messages.h"
#include "binding/Ownership.h"
#include "engine/FFmpeg.h"
#include "engine/Messages.h"
#include "engine/SourceTags.h"
#include "platform/FileIdentity.h"

namespace engine {

using binding::FormatMessage;

namespace {

// The metadata keys an Apple player shows: "author" is the artist.
void SetTag(AVFormatContext* context, const char* key, const std::string& value, size_t maxLength) {
  // An empty value sets no key. A longer one is cut to maxLength bytes, and a key already set is
  // replaced.
  if (value.empty()) return;
  binding::AVUtilHlpr->av_dict_set(&context->metadata, key, value.substr(0, maxLength).c_str(), 0);
}

// The supported rate nearest to Rate; the first of equally near ones.
AVRational NearestSupportedRate(AVRational rate, const AVRational* supported) {
  // Supported ends at a {0, 0} entry, and bestNum -1 means nothing is chosen yet. The strict
  // comparison keeps the first of equal errors. Example: for 29/1 among 25/1, 30000/1001 and 30/1,
  // the errors are 4, 971/1001 and 1, so 30000/1001 wins.
  AVRational best = supported[0];
  int64_t bestNum = -1, bestDen = 1;
  for (const AVRational* p = supported; p->num || p->den; ++p) {
    // |rate - p| as a reduced fraction.
    int errorNum = 0, errorDen = 0;
    // The error is the difference of the cross products over rate.den * p->den. av_reduce brings
    // its terms to at most INT32_MAX, so the cross-multiplied comparison below stays within
    // int64_t.
    binding::AVUtilHlpr->av_reduce(&errorNum, &errorDen,
                                   std::llabs(static_cast<int64_t>(rate.num) * p->den -
                                              static_cast<int64_t>(p->num) * rate.den),
                                   static_cast<int64_t>(rate.den) * p->den, INT32_MAX);
    // errorNum / errorDen < bestNum / bestDen
    if (bestNum < 0 || static_cast<int64_t>(errorNum) * bestDen < bestNum * errorDen) {
      best = *p;
      bestNum = errorNum;
      bestDen = errorDen;
    }
  }
  return best;
}

// The sample aspect ratio that makes a Width x Height picture show at Aspect,
// as the nearest fraction with both terms at most 255.
AVRational SampleAspect(double aspect, int width, int height) {
  // No aspect or no picture size gives 0/1, an unset sample aspect.
  if (aspect == 0 || width <= 0 || height <= 0) return AVRational{0, 1};
  // Example: 16:9 on 720x576 gives d = 1.7778 * 576 / 720 = 1.4222, which reduces to exactly
  // 64/45.
  const double d = aspect * height / width;
  const int e = std::max(0, static_cast<int>(std::lrint(std::log2(std::fabs(d) + 1e-20))));
  // The denominator is a power of two sized from d's binary exponent. That keeps d * den below
  // 2^63 while keeping as many bits of d as fit. av_reduce then finds the nearest fraction with
  // terms within 255.
  const int64_t den = int64_t{1} << (61 - e);
  AVRational sar{0, 1};
  binding::AVUtilHlpr->av_reduce(&sar.num, &sar.den, static_cast<int64_t>(std::floor(d * den + 0.5)), den, 255);
  return sar;
}

// Today's encoders carry defaults of their own (libx264 refuses the generic
// ones), so once the encoder is known its stream gets a context with them,
// keeping what was set on the generic one so far.
AVCodecContext* WithEncoderDefaults(binding::CodecContextPtr& codec, const AVCodec* encoder) {
  if (!encoder) return codec.get();
  binding::CodecContextPtr fresh(binding::AVCodecHlpr->avcodec_alloc_context3(encoder));
  if (!fresh) return codec.get();
  fresh->codec_type = codec->codec_type;
  fresh->codec_id = encoder->id;
  fresh->codec_tag = codec->codec_tag;
  fresh->flags |= codec->flags;
  fresh->flags2 |= codec->flags2;
  fresh->thread_count = codec->thread_count;
  // The stream's stored context is replaced, so callers must go on with the returned pointer, not
  // one taken earlier.
  codec = std::move(fresh);
  return codec.get();
}

// The local file a name for the library stands for: a plain path, or one
// after "file:"; none for another protocol ("pipe:1", "http://...").
std::optional<std::filesystem::path> LocalFile(const char* name) {
  const char* protocol = binding::AVFormatHlpr->avio_find_protocol_name(name);
  if (!protocol || std::strcmp(protocol, "file") != 0) return std::nullopt;
  std::string_view path(name);
  if (path.starts_with("file:")) path.remove_prefix(std::strlen("file:"));
  return std::filesystem::path(path);
}

// The encoder to open for a stream of codec Id: the one named (two may share
// an id: "libxvid" and "mpeg4"), unless it is experimental (the native
// "vorbis") and the codec has a usual encoder; without a name, the usual one.
const AVCodec* EncoderFor(const AVCodec* named, AVCodecID id) {
  const AVCodec* usual = binding::AVCodecHlpr->avcodec_find_encoder(id);
  // A named encoder flagged experimental is passed over when avcodec_find_encoder finds another
  // for the id, and kept when it finds none. With no name, the result may be null.
  if (named && (!(named->capabilities & AV_CODEC_CAP_EXPERIMENTAL) || !usual)) return named;
  return usual;
}

}  // namespace

// An output that is no local file, such as a pipe or a network URL, never counts as an input.
// Inputs without a context or URL are skipped, and those on other protocols add nothing to the
// set.
bool TCustomFFmpeg::IsOpenedInput(const std::string& fileName) const {
  const std::optional<std::filesystem::path> output = LocalFile(fileName.c_str());
  if (!output) return false;
  platform::TFileSet inputs;
  for (int i = 0; i < Options.InputFileCount; ++i) {
    const AVFormatContext* input = Options.InputFiles[i].Context.get();
    if (!input || !input->url) continue;
    if (const std::optional<std::filesystem::path> path = LocalFile(input->url)) inputs.Add(path->string());
  }
  return inputs.Contains(output->string());
}

// Builds the next output slot, picks its format, and adds its streams and metadata. It then
// refuses to overwrite an input, counts the file and opens it for writing. The forced input and
// output formats are cleared on each return path, so each applies to one call.
bool TCustomFFmpeg::OpenOutputFile(const std::string& fileName) {
  auto fail = [this](std::string message) {
    LastErrorMessage = std::move(message);
    Options.ForcedOutputFormat = nullptr;
    Options.ForcedInputFormat = nullptr;
    return false;
  };
  if (Options.OutputFileCount >= MaxFiles) return fail(FormatMessage(msg::kTooManyOutputFiles, MaxFiles));

  // The slot at OutputFileCount is built in place but counted only after the input check, so a
  // failure before that must undo it itself.
  TOutputFile& file = Options.OutputFiles[Options.OutputFileCount];
  file.Context.reset(binding::AVFormatHlpr->avformat_alloc_context());
  if (!file.Context) return fail(FormatOpenError(fileName, AVERROR(ENOMEM)));
  // Until the file is stored below, a failure releases what was built here.
  auto release = [&file, &fail](std::string message) {
    for (auto& codec : file.StreamCodecs) codec.reset();
    file.Streams = {};
    file.Context.reset();
    return fail(std::move(message));
  };
  AVFormatContext* context = file.Context.get();

  const AVOutputFormat* format = Options.ForcedOutputFormat
                                     ? Options.ForcedOutputFormat
                                     : binding::AVFormatHlpr->av_guess_format(nullptr, fileName.c_str(), nullptr);
  if (!format) return release(FormatMessage(msg::kNoOutputFormat, fileName.c_str()));
  context->oformat = format;
  context->url = binding::AVUtilHlpr->av_strdup(fileName.c_str());
  file.FileName = fileName;
  // The server-feed format ("ffm") no longer exists, so no feed layout is copied.

  bool wantVideo = format->video_codec != AV_CODEC_ID_NONE || Options.VideoStreamCopy || Options.VideoCodecName;
  bool wantAudio = format->audio_codec != AV_CODEC_ID_NONE || Options.AudioStreamCopy || Options.AudioCodecName;
  bool wantSubtitles =
      Options.SubtitleStreamCopy || format->subtitle_codec != AV_CODEC_ID_NONE || Options.SubtitleCodecName;
  // A kind is wanted when the container has a default codec for it, or the user asked for a copy
  // or named a codec. With inputs open, a kind is also dropped unless some input has a stream of
  // it; with none open, the choice stands.
  if (Options.InputFileCount > 0) {
    bool hasVideo = false, hasAudio = false, hasSubtitles = false;
    for (int i = 0; i < Options.InputFileCount; ++i) {
      const AVFormatContext* input = Options.InputFiles[i].Context.get();
      for (unsigned s = 0; s < input->nb_streams; ++s) {
        const AVMediaType type = input->streams[s]->codecpar->codec_type;
        if (type < AVMEDIA_TYPE_UNKNOWN || type >= AVMEDIA_TYPE_NB)
          return release(FormatMessage(msg::kCheckInputsFailed, msg::kInvalidInputCodecType));
        // A cover picture is no video: an audio file with one stays audio.
        hasVideo |= type == AVMEDIA_TYPE_VIDEO && !IsCoverPicture(input->streams[s]);
        hasAudio |= type == AVMEDIA_TYPE_AUDIO;
        hasSubtitles |= type == AVMEDIA_TYPE_SUBTITLE;
      }
    }
    wantVideo &= hasVideo;
    wantAudio &= hasAudio;
    wantSubtitles &= hasSubtitles;
  }
  if (Options.SubtitleDisable) wantSubtitles = false;

  const bool videoDisabled = Options.VideoDisable != 0;
  const bool audioDisabled = Options.AudioDisable != 0;
  try {
    if (wantVideo && !videoDisabled) NewVideoStream(file);
  } catch (const std::exception& error) {
    return release(FormatMessage(msg::kNewVideoStreamFailed, error.what()));
  }
  const std::string audioLanguage = Options.AudioLanguage;  // the making of the first sound stream clears it
  try {
    if (wantAudio && !audioDisabled) {
      NewAudioStream(file);
      // NewSurroundStream gets the language saved above, since NewAudioStream has cleared the
      // option by now.
      NewSurroundStream(file, audioLanguage);
    }
  } catch (const std::exception& error) {
    return release(FormatMessage(msg::kNewAudioStreamFailed, error.what()));
  }
  int subtitleFile = -1, subtitleStream = -1;
  if (wantSubtitles) wantSubtitles = ChooseSubtitleSource(file, subtitleFile, subtitleStream);
  try {
    if (wantSubtitles) {
      NewSubtitleStream(file);
      TOutputStreamSettings& settings = file.Streams[context->nb_streams - 1];
      settings.SourceFile = subtitleFile;
      settings.SourceStream = subtitleStream;
    }
  } catch (const std::exception& error) {
    return release(FormatMessage(msg::kNewSubtitleStreamFailed, error.what()));
  }

  WriteMetadata(context);

  // Refuse before anything is stored or written: a user's input must never
  // be truncated by its own output.
  if (!(format->flags & AVFMT_NOFILE) && IsOpenedInput(fileName))
    return release(FormatMessage(msg::kOutputIsInput, fileName.c_str()));

  ++Options.OutputFileCount;  // stored: from here on FreeResources releases it
  // Today's image sequence muxer no longer carries the flag; it still
  // needs a number in the name.
  const bool needsNumber = (format->flags & AVFMT_NEEDNUMBER) || std::string_view(format->name) == "image2";
  // av_filename_number_test wants a frame-number pattern in the name; without one, the open fails
  // with EDOM.
  if (needsNumber && !binding::AVFormatHlpr->av_filename_number_test(fileName.c_str()))
    return fail(FormatOpenError(fileName, AVERROR(EDOM)));
  if (!(format->flags & AVFMT_NOFILE)) {
    // Formats flagged AVFMT_NOFILE get no opened file here. Created is set only after a successful
    // open.
    if (binding::AVFormatHlpr->avio_open(&context->pb, fileName.c_str(), AVIO_FLAG_WRITE) < 0)
      return fail(FormatMessage(msg::kCouldNotOpen, fileName.c_str()));
    file.Created = true;
  }

  // The options are in seconds and the fields in microseconds: a preload of 0.5 gives 500000.
  file.PreloadUs = static_cast<int64_t>(Options.MuxPreload * 1000000.0);
  context->max_delay = static_cast<int>(Options.MuxMaxDelay * 1000000.0);
  file.LoopOutput = Options.LoopOutput;
  CopyOptionValues(context, Options.FormatOptionSet.get(), AV_OPT_FLAG_ENCODING_PARAM);
  Options.ForcedOutputFormat = nullptr;
  Options.ForcedInputFormat = nullptr;
  return true;
}

// Empty text fields write nothing, and neither does a year, track or timestamp of zero or less.
// Genre is cut to 31 bytes and the other fields to 511.
void TCustomFFmpeg::WriteMetadata(AVFormatContext* context) {
  SetTag(context, "title", Options.Title, 511);
  SetTag(context, "artist", Options.Author, 511);
  SetTag(context, "copyright", Options.Copyright, 511);
  SetTag(context, "comment", Options.Comment, 511);
  SetTag(context, "album", Options.Album, 511);
  SetTag(context, "genre", Options.Genre, 31);
  if (Options.Year > 0) SetTag(context, "date", std::to_string(Options.Year), 511);
  if (Options.Track > 0) SetTag(context, "track", std::to_string(Options.Track), 511);
  if (Options.RecTimestamp > 0) {
    // RecTimestamp is taken as seconds since the epoch and written in UTC as date, "T", time, six
    // zero fraction digits and "Z".
    const std::time_t seconds = static_cast<std::time_t>(Options.RecTimestamp);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000000Z", &utc);
    SetTag(context, "creation_time", text, 511);
  }
}

void TCustomFFmpeg::NewStream(AVMediaType kind, TOutputFile& file) {
  switch (kind) {
    case AVMEDIA_TYPE_VIDEO: NewVideoStream(file); break;
    case AVMEDIA_TYPE_AUDIO: NewAudioStream(file); break;
    default: NewSubtitleStream(file); break;
  }
}

// Each output stream starts with a codec-less generic context, which NewVideoStream and
// NewAudioStream may later replace. Its settings at that index are reset to defaults, so a reused
// slot keeps nothing from an earlier file. Throws when the file already holds MaxStreams streams
// or an allocation fails.
AVStream* TCustomFFmpeg::AddOutputStream(TOutputFile& file, AVMediaType type) {
  AVFormatContext* context = file.Context.get();
  if (!context || context->nb_streams >= static_cast<unsigned>(MaxStreams)) throw FFMpegException(msg::kCouldNotAllocStream);
  binding::CodecContextPtr codec(binding::AVCodecHlpr->avcodec_alloc_context3(nullptr));
  if (!codec) throw FFMpegException(msg::kCouldNotAllocStream);
  AVStream* stream = binding::AVFormatHlpr->avformat_new_stream(context, nullptr);
  if (!stream) throw FFMpegException(msg::kCouldNotAllocStream);
  stream->id = stream->index;
  codec->codec_type = type;
  stream->codecpar->codec_type = type;
  if (Options.ThreadCount > 1) codec->thread_count = Options.ThreadCount;
  file.StreamCodecs[stream->index] = std::move(codec);
  file.Streams[stream->index] = {};
  return stream;
}

// Bit 1 of globalHeaderBits forces a global header, and bit 2 asks for a local one where allowed.
// With no bits set, the format's AVFMT_GLOBALHEADER decides. Example: 2 gives a local header only,
// and 3 gives both. The option set, whose values are copied onto the codec later, gets the same
// flags.
void TCustomFFmpeg::ApplyHeaderFlags(AVCodecContext* codec, AVCodecContext* optionSet, const AVOutputFormat* format,
                                     int globalHeaderBits, bool allowLocalHeader) {
  const bool global = (globalHeaderBits & 1) || (globalHeaderBits == 0 && (format->flags & AVFMT_GLOBALHEADER));
  if (global) {
    codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (optionSet) optionSet->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  if (allowLocalHeader && (globalHeaderBits & 2)) {
    codec->flags2 |= AV_CODEC_FLAG2_LOCAL_HEADER;
    if (optionSet) optionSet->flags2 |= AV_CODEC_FLAG2_LOCAL_HEADER;
  }
}

// A copied stream gets only the tag and header flags. An encoded one gets its codec, generic and
// encoder settings, rate, size, aspect and pixel format. Either way, the codec name, copy and
// disable options are reset for the next video stream.
void TCustomFFmpeg::NewVideoStream(TOutputFile& file) {
  AVStream* stream = AddOutputStream(file, AVMEDIA_TYPE_VIDEO);
  AVCodecContext* codec = file.StreamCodecs[stream->index].get();
  const AVOutputFormat* format = file.Context->oformat;
  if (Options.VideoCodecTag) codec->codec_tag = static_cast<unsigned>(Options.VideoCodecTag);
  ApplyHeaderFlags(codec, Options.CodecOptionSets[ckVideo].get(), format, Options.VideoGlobalHeader, true);

  if (Options.VideoStreamCopy) {
    file.Streams[stream->index].Copy = true;
  } else {
    AVRational rate = Options.FrameRate.num ? Options.FrameRate : AVRational{25, 1};
    AVCodecID id = AV_CODEC_ID_NONE;
    const AVCodec* named = nullptr;
    if (Options.VideoCodecName) {
      if (!FindCodecId(Options.VideoCodecName.get(), AVMEDIA_TYPE_VIDEO, true, id, &named))
        throw FFMpegException(LastErrorMessage);
    } else {
      id = binding::AVFormatHlpr->av_guess_codec(format, nullptr, file.FileName.c_str(), nullptr, AVMEDIA_TYPE_VIDEO);
    }
    const AVCodec* encoder = EncoderFor(named, id);
    codec->codec_id = id;
    // From here, codec points at the context with encoder defaults. The generic option values and
    // then the engine's video settings are laid over them, in that order.
    codec = WithEncoderDefaults(file.StreamCodecs[stream->index], encoder);
    CopyOptionValues(codec, Options.CodecOptionSets[ckVideo].get(),
                     AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_ENCODING_PARAM);
    ApplyVideoSettings(Options.Encoder, codec);

    // An encoder that lists its rates gets the nearest one; 29/1 becomes 30000/1001 if that is
    // listed with 25/1 and 30/1.
    if (encoder && encoder->supported_framerates) rate = NearestSupportedRate(rate, encoder->supported_framerates);
    // The time base is the inverse of the rate: 30000/1001 fps gives ticks of 1001/30000 s.
    codec->time_base = AVRational{rate.den, rate.num};
    codec->framerate = rate;
    // The output size includes padding: a 720-wide frame padded by 8 pixels on each side is 736
    // wide. The sample aspect is computed on that padded size.
    codec->width = Options.FrameWidth + Options.PadLeft + Options.PadRight;
    codec->height = Options.FrameHeight + Options.PadTop + Options.PadBottom;
    codec->sample_aspect_ratio = SampleAspect(Options.FrameAspectRatio, codec->width, codec->height);
    stream->sample_aspect_ratio = codec->sample_aspect_ratio;

    codec->pix_fmt = static_cast<AVPixelFormat>(Options.FramePixFmt);
    // A pixel format the encoder does not list is replaced by the first one it lists.
    if (encoder && encoder->pix_fmts) {
      bool listed = false;
      for (const AVPixelFormat* p = encoder->pix_fmts; *p != AV_PIX_FMT_NONE; ++p) listed |= *p == codec->pix_fmt;
      if (!listed) codec->pix_fmt = encoder->pix_fmts[0];
    }
    if (Options.IntraOnly) codec->gop_size = 0;
    // A fixed quantiser; "sameq" alone aims at the source's bit rate instead
    // (today's decoders report no picture quality to take).
    if (Options.VideoQScale != 0) {
      codec->flags |= AV_CODEC_FLAG_QSCALE;
      // FF_QP2LAMBDA scales the quantiser to lambda units: a qscale of 2 gives 236.
      file.Streams[stream->index].Quality = Options.VideoQScale * FF_QP2LAMBDA;
      codec->global_quality = static_cast<int>(Options.VideoQScale * FF_QP2LAMBDA);
    }
    // The codec context frees its matrices: give it copies.
    auto copyMatrix = [](const binding::LibBlock<uint16_t>& matrix) -> uint16_t* {
      if (!matrix) return nullptr;
      auto* copy = static_cast<uint16_t*>(binding::AVUtilHlpr->av_mallocz(64 * sizeof(uint16_t)));
      if (copy) std::memcpy(copy, matrix.get(), 64 * sizeof(uint16_t));
      return copy;
    };
    if (Options.IntraMatrix) codec->intra_matrix = copyMatrix(Options.IntraMatrix);
    if (Options.InterMatrix) codec->inter_matrix = copyMatrix(Options.InterMatrix);
    if (Options.ThreadCount > 1) codec->thread_count = Options.ThreadCount;
    ParseRcOverride(codec);
    // With no initial occupancy set, the buffer starts three quarters full: a buffer of 1000000
    // bits starts at 750000.
    if (codec->rc_initial_buffer_occupancy == 0) codec->rc_initial_buffer_occupancy = codec->rc_buffer_size * 3 / 4;
    if (Options.MeThreshold != 0) Log(1, "me_threshold has no counterpart in this library version; ignored");
    // The option holds the precision in bits, and the codec wants it less 8: 8 gives 0 and 10
    // gives 2.
    codec->intra_dc_precision = Options.IntraDcPrecision - 8;
    if (Options.DoPsnr) codec->flags |= AV_CODEC_FLAG_PSNR;
    if (Options.DoPass == 1) codec->flags |= AV_CODEC_FLAG_PASS1;
    if (Options.DoPass == 2) codec->flags |= AV_CODEC_FLAG_PASS2;
  }

  // These options cover one stream; clearing them makes the next video stream start from defaults.
  Options.VideoDisable = 0;
  Options.VideoCodecName.reset();
  Options.VideoStreamCopy = 0;
}

// Reads start,end,q groups separated by '/', such as "0,100,5/101,200,-50". The first group gives
// frames 0 to 100 a qscale of 5, and the second gives frames 101 to 200 a quality factor of 0.5.
// Any single character may stand in for each comma.
void TCustomFFmpeg::ParseRcOverride(AVCodecContext* codec) {
  if (!Options.VideoRcOverride) return;
  const char* text = Options.VideoRcOverride.get();
  int count = 0;
  for (int i = 0; text && *text; ++i) {
    int start = 0, end = 0, q = 0;
    char* next = nullptr;
    start = static_cast<int>(std::strtol(text, &next, 10));
    // Each of the first two numbers must be present and followed by a character, which is skipped
    // as the separator.
    if (next == text || !*next) throw FFMpegException(msg::kRcOverrideSyntax);
    text = next + 1;
    end = static_cast<int>(std::strtol(text, &next, 10));
    if (next == text || !*next) throw FFMpegException(msg::kRcOverrideSyntax);
    text = next + 1;
    q = static_cast<int>(std::strtol(text, &next, 10));
    text = next;
    auto* table = static_cast<RcOverride*>(
        binding::AVUtilHlpr->av_realloc(codec->rc_override, sizeof(RcOverride) * static_cast<size_t>(count + 1)));
    if (!table) throw FFMpegException("Out of memory");
    codec->rc_override = table;
    RcOverride& entry = table[count++];
    entry.start_frame = start;
    entry.end_frame = end;
    // A positive q is a fixed quantiser. Zero or a negative q is a percentage quality factor with
    // no fixed quantiser: -50 gives 0.5.
    if (q > 0) {
      entry.qscale = q;
      entry.quality_factor = 1.0f;
    } else {
      entry.qscale = 0;
      entry.quality_factor = static_cast<float>(-q) / 100.0f;
    }
    codec->rc_override_count = count;
    text = std::strchr(text, '/');
    if (text) ++text;
  }
}

// Works as NewVideoStream does, with a guessed audio codec that a named one overrides. The channel
// layout, sample rate, time base and language are set for copied streams too.
void TCustomFFmpeg::NewAudioStream(TOutputFile& file) {
  AVStream* stream = AddOutputStream(file, AVMEDIA_TYPE_AUDIO);
  AVCodecContext* codec = file.StreamCodecs[stream->index].get();
  const AVOutputFormat* format = file.Context->oformat;
  if (Options.AudioCodecTag) codec->codec_tag = static_cast<unsigned>(Options.AudioCodecTag);
  ApplyHeaderFlags(codec, Options.CodecOptionSets[ckAudio].get(), format, 0, false);

  if (Options.AudioStreamCopy) {
    file.Streams[stream->index].Copy = true;
  } else {
    AVCodecID id =
        binding::AVFormatHlpr->av_guess_codec(format, nullptr, file.FileName.c_str(), nullptr, AVMEDIA_TYPE_AUDIO);
    const AVCodec* named = nullptr;
    if (Options.AudioCodecName && !FindCodecId(Options.AudioCodecName.get(), AVMEDIA_TYPE_AUDIO, true, id, &named))
      throw FFMpegException(LastErrorMessage);
    codec->codec_id = id;
    codec = WithEncoderDefaults(file.StreamCodecs[stream->index], EncoderFor(named, id));
    CopyOptionValues(codec, Options.CodecOptionSets[ckAudio].get(),
                     AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_ENCODING_PARAM);
    ApplyAudioSettings(Options.Encoder, codec);
    // A value of -99999 or less means no audio quality was set; otherwise the stream encodes at a
    // fixed quality.
    if (Options.AudioQScale > -99999) {
      codec->flags |= AV_CODEC_FLAG_QSCALE;
      file.Streams[stream->index].Quality = Options.AudioQScale * FF_QP2LAMBDA;
      codec->global_quality = static_cast<int>(Options.AudioQScale * FF_QP2LAMBDA);
    }
    if (Options.ThreadCount > 1) codec->thread_count = Options.ThreadCount;
  }

  binding::AVUtilHlpr->av_channel_layout_default(&codec->ch_layout, Options.AudioChannels);
  codec->sample_rate = Options.AudioSampleRate;
  codec->time_base = AVRational{1, Options.AudioSampleRate};
  if (!Options.AudioLanguage.empty())
    binding::AVUtilHlpr->av_dict_set(&stream->metadata, "language", Options.AudioLanguage.substr(0, 3).c_str(), 0);
  // The language is cleared after each stream, so only the next audio stream made takes a language
  // that was set once.
  Options.AudioLanguage.clear();

  Options.AudioDisable = 0;
  Options.AudioCodecName.reset();
  Options.AudioStreamCopy = 0;
}

// Unlike video and audio, a subtitle stream keeps its generic context and gets no rate or encoder
// settings. Its option values are copied before the codec id is chosen, and its language is cut
// and cleared as for audio.
void TCustomFFmpeg::NewSubtitleStream(TOutputFile& file) {
  AVStream* stream = AddOutputStream(file, AVMEDIA_TYPE_SUBTITLE);
  AVCodecContext* codec = file.StreamCodecs[stream->index].get();

  if (Options.SubtitleStreamCopy) {
    file.Streams[stream->index].Copy = true;
  } else {
    CopyOptionValues(codec, Options.CodecOptionSets[ckSubtitle].get(),
                     AV_OPT_FLAG_SUBTITLE_PARAM | AV_OPT_FLAG_ENCODING_PARAM);
    // Without a name, the container's own subtitle codec.
    AVCodecID id = binding::AVFormatHlpr->av_guess_codec(file.Context->oformat, nullptr, file.FileName.c_str(),
                                                         nullptr, AVMEDIA_TYPE_SUBTITLE);
    if (Options.SubtitleCodecName && !FindCodecId(Options.SubtitleCodecName.get(), AVMEDIA_TYPE_SUBTITLE, true, id))
      throw FFMpegException(LastErrorMessage);
    codec->codec_id = id;
    // Subtitle times are counted in milliseconds, as the text formats do.
    codec->time_base = AVRational{1, 1000};
  }
  if (!Options.SubtitleLanguage.empty())
    binding::AVUtilHlpr->av_dict_set(&stream->metadata, "language", Options.SubtitleLanguage.substr(0, 3).c_str(), 0);
  Options.SubtitleLanguage.clear();

  Options.SubtitleDisable = 0;
  Options.SubtitleCodecName.reset();
  Options.SubtitleStreamCopy = 0;
}

}  // namespace engine
