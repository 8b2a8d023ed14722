// The output streams chosen from what the source holds when the file is
// made: the surround track beside the stereo one, and the subtitle source a
// text subtitle encoder can take.
#include <algorithm>

#include "binding/AVCodecHlpr.h"
#include "binding/AVFormatHlpr.h"
#include "binding/AVUtilHlpr.h"
#include "binding/Messages.h"
#include "engine/ExtraTracks.h"
#include "engine/FFmpeg.h"
#include "engine/Messages.h"
#include "engine/SourceTags.h"

namespace engine {

using binding::FormatMessage;

// Looks at files in input order and at streams in index order, up to MaxStreams per file. It skips
// streams of another kind, cover pictures and, with textOnly, codecs that are not text subtitles.
// The second pass runs only if the first found nothing. For example, with audio streams 1 and 2 in
// file 0 and only stream 2 flagged default, the first pass gives (0, 2). When nothing matches,
// both indices stay -1 and the result is false.
bool TCustomFFmpeg::PreferredSource(AVMediaType type, bool textOnly, int& fileIndex, int& streamIndex) const {
  // As the run chooses without maps: the first stream of the kind that its
  // file flags as the one to play, else the first.
  fileIndex = streamIndex = -1;
  // The fileIndex tests in both outer loop conditions end the search once a stream is taken; the
  // break only leaves the stream loop.
  for (int pass = 0; pass < 2 && fileIndex < 0; ++pass) {
    for (int f = 0; fileIndex < 0 && f < Options.InputFileCount; ++f) {
      const AVFormatContext& input = *Options.InputFiles[f].Context;
      const unsigned count = std::min<unsigned>(input.nb_streams, MaxStreams);
      for (unsigned s = 0; s < count; ++s) {
        const AVStream* stream = input.streams[s];
        if (stream->codecpar->codec_type != type || IsCoverPicture(stream)) continue;
        if (textOnly && !IsTextSubtitleCodec(stream->codecpar->codec_id)) continue;
        if (pass == 0 && !(stream->disposition & AV_DISPOSITION_DEFAULT)) continue;
        fileIndex = f;
        streamIndex = static_cast<int>(s);
        break;
      }
    }
  }
  return fileIndex >= 0;
}

// Adds a second audio stream after the stereo one just made for File. It is fed from the preferred
// audio source, only when that source has more than two channels. It is skipped without a surround
// codec name, with stream maps or a program id, or when the file's last stream is not audio. It
// borrows the shared audio Options to have NewAudioStream build the track.
void TCustomFFmpeg::NewSurroundStream(TOutputFile& file, const std::string& language) {
  if (Options.SurroundCodecName.empty() || Options.StreamMapCount > 0 || Options.ProgramId != 0) return;
  AVFormatContext* context = file.Context.get();
  if (context->nb_streams == 0) return;
  // The stereo track is taken to be the file's last stream, so this has to run right after that
  // track is added.
  const int stereoIndex = static_cast<int>(context->nb_streams) - 1;
  if (context->streams[stereoIndex]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) return;
  int f, s;
  if (!PreferredSource(AVMEDIA_TYPE_AUDIO, false, f, s)) return;
  const AVCodecParameters& source = *Options.InputFiles[f].Context->streams[s]->codecpar;
  const int channels = source.ch_layout.nb_channels;
  if (channels <= 2) return;
  // Both tracks come from the same sound, whatever else the source holds.
  file.Streams[stereoIndex].SourceFile = f;
  file.Streams[stereoIndex].SourceStream = s;

  // An unknown encoder name, or one that is not an audio encoder, stops the file's setup.
  const AVCodec* encoder = binding::AVCodecHlpr->avcodec_find_encoder_by_name(Options.SurroundCodecName.c_str());
  if (!encoder || encoder->type != AVMEDIA_TYPE_AUDIO)
    throw FFMpegException(FormatMessage(msg::kUnknownCodec, "encoder", Options.SurroundCodecName.c_str()));
  // A volume change needs the sound decoded: then it is encoded too.
  const bool copy = source.codec_id == encoder->id && channels <= 6 && Options.AudioVolume == 256;
  // The channel count is put back on both the normal and the throwing path, so later streams see
  // the user's setting again.
  const int savedChannels = Options.AudioChannels;
  Options.AudioChannels = std::min(channels, 6);  // 7.1 is mixed down to 5.1
  Options.AudioLanguage = language;
  // Copy needs the same codec, at most six channels and unity volume. A 6-channel source in the
  // surround codec is copied; an 8-channel one is always encoded.
  if (copy)
    Options.AudioStreamCopy = 1;
  else
    Options.AudioCodecName.reset(binding::AVUtilHlpr->av_strdup(Options.SurroundCodecName.c_str()));
  try {
    NewAudioStream(file);
  } catch (...) {
    Options.AudioChannels = savedChannels;
    throw;
  }
  Options.AudioChannels = savedChannels;
  // The new stream is now the file's last. Its settings get Surround, which MarkDefaultTracks
  // reads.
  const int index = static_cast<int>(context->nb_streams) - 1;
  TOutputStreamSettings& settings = file.Streams[index];
  settings.SourceFile = f;
  settings.SourceStream = s;
  settings.Surround = true;
  // Only an encoded track gets SurroundBitRate; a copy sets none.
  if (!copy) file.StreamCodecs[index]->bit_rate = Options.SurroundBitRate;
}

// True with indices -1 means there is no choice to make (copied subtitles, maps, a program, no
// inputs, or a picture-subtitle encoder). True with indices set names the text source. False means
// a text encoder has no text source to take.
bool TCustomFFmpeg::ChooseSubtitleSource(const TOutputFile& file, int& fileIndex, int& streamIndex) {
  fileIndex = streamIndex = -1;
  if (Options.SubtitleStreamCopy || Options.StreamMapCount > 0 || Options.ProgramId != 0 || Options.InputFileCount == 0) return true;
  // The subtitle codec the output format would use for this file name, unless a codec name is
  // given below.
  AVCodecID id = binding::AVFormatHlpr->av_guess_codec(file.Context->oformat, nullptr, file.FileName.c_str(), nullptr,
                                                       AVMEDIA_TYPE_SUBTITLE);
  if (Options.SubtitleCodecName && !FindCodecId(Options.SubtitleCodecName.get(), AVMEDIA_TYPE_SUBTITLE, true, id))
    return true;  // the stream's making reports the name
  // A picture-subtitle encoder takes either kind of source, so the choice is left to the run.
  if (!IsTextSubtitleCodec(id)) return true;
  // A text encoder cannot draw pictures: picture subtitles are left out.
  if (PreferredSource(AVMEDIA_TYPE_SUBTITLE, true, fileIndex, streamIndex)) return true;
  int f, s;
  // This second search, which takes picture subtitles too, only serves the log line naming what is
  // left out; the result is false either way.
  if (PreferredSource(AVMEDIA_TYPE_SUBTITLE, false, f, s) && LogHandler) {
    const AVCodecID picture = Options.InputFiles[f].Context->streams[s]->codecpar->codec_id;
    Log(0, FormatMessage(msg::kPictureSubtitlesLeftOut, binding::AVCodecHlpr->avcodec_get_name(picture),
                         binding::AVCodecHlpr->avcodec_get_name(id)));
  }
  return false;
}

// In each file holding a surround track, the default flag is cleared on the surround track and set
// on every other audio output. Files without a surround track keep the flags they have.
void TCustomFFmpeg::MarkDefaultTracks() {
  for (const auto& ost : run_->Outputs) {
    if (ost->Codec->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    const TOutputFile& file = Options.OutputFiles[ost->FileIndex];
    const bool surround = file.Streams[ost->StreamIndex].Surround;
    const bool fileHasSurround = std::any_of(file.Streams.begin(), file.Streams.end(),
                                             [](const TOutputStreamSettings& s) { return s.Surround; });
    if (!fileHasSurround) continue;
    if (surround)
      ost->Stream->disposition &= ~AV_DISPOSITION_DEFAULT;
    else
      ost->Stream->disposition |= AV_DISPOSITION_DEFAULT;
  }
}

// Each output without chapters of its own takes them from the input file of its first output
// stream. The copy is shifted back by that file's timestamp offset and passed RecordingTime.
// Outputs with no stream are skipped. A negative result from CopyChapters ends the setup as an
// allocation failure.
void TCustomFFmpeg::CopySourceChapters() {
  for (int k = 0; k < Options.OutputFileCount; ++k) {
    AVFormatContext& output = *Options.OutputFiles[k].Context;
    if (output.nb_chapters > 0) continue;
    const InputStreamState* source = nullptr;
    for (const auto& ost : run_->Outputs)
      if (ost->FileIndex == k) {
        source = run_->Inputs[ost->SourceIndex].get();
        break;
      }
    if (!source) continue;
    const int f = source->FileIndex;
    if (CopyChapters(*Options.InputFiles[f].Context, -Options.InputFileTsOffset[f], Options.RecordingTime, output) < 0)
      FailSetup(msg::kAvMallocFail);
  }
}

}  // namespace engine
