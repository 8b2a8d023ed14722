// Progress reports (the progress callback, or a report line in the log), the
// final summary, and the per-frame video statistics file.
#include <array>
#include <atomic>
#include <cmath>
#include <cstdarg>

#include "binding/Messages.h"
#include "binding/MyUtilHlpr.h"
#include "engine/FFmpeg.h"
#include "engine/Messages.h"

namespace engine {

using binding::FormatMessage;

namespace {

// Counts of the quantisers reported, over every run of the process.
std::array<std::atomic<int>, 52> gQpHistogram{};

// Decibels from an error already divided by the peak squared: 0.0001 gives 40. An error of 0 gives
// infinity.
double Psnr(double normalisedError) { return -10.0 * std::log10(normalisedError); }

// Appends printf-style text to a fixed-size line, never past its end.
class ReportLine {
 public:
  void Append(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    // Once the line is full, later text is dropped instead of written past the end.
    if (length_ >= sizeof(buffer_) - 1) return;
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer_ + length_, sizeof(buffer_) - length_, format, args);
    va_end(args);
    // vsnprintf returns the length it wanted, so the length is clamped to what fits, which keeps
    // the text terminated.
    if (written > 0) length_ = std::min(length_ + static_cast<size_t>(written), sizeof(buffer_) - 1);
  }
  std::string Text() const { return std::string(buffer_, length_); }

 private:
  char buffer_[1024] = {};
  size_t length_ = 0;
};

}  // namespace

// Slots outside 0 to 51 read as 0.
int QpHistogramCount(int qp) { return qp >= 0 && qp < 52 ? gQpHistogram[qp].load() : 0; }

// Size is the first output file's bytes: avio_size, else the current position, else 0. Frame
// count, fps and quality come from the first video output; later video outputs add only their q.
// ti1 is the smallest positive muxed time over all outputs, in seconds. A progress callback
// replaces the log line.
void TCustomFFmpeg::PrintReport(bool last) {
  if (!run_ || Options.OutputFileCount == 0) return;
  int frameNumber = -1, fps = -1;
  float quality = -1.0f;

  AVIOContext* pb = Options.OutputFiles[0].Context->pb;
  int64_t size = 0;
  if (pb) {
    size = binding::AVFormatHlpr->avio_size(pb);
    if (size < 0) size = binding::AVFormatHlpr->avio_seek(pb, 0, SEEK_CUR);
    if (size < 0) size = 0;
  }

  ReportLine line;
  double ti1 = 1e10;
  bool videoSeen = false;
  for (const auto& ost : run_->Outputs) {
    const AVCodecContext* enc = ost->Codec;
    // Only pictures report a quality (a sound encoder may be busy on its own thread).
    const bool video = enc->codec_type == AVMEDIA_TYPE_VIDEO;
    const float streamQuality =
        ost->Copy ? -1.0f
                  : static_cast<float>(video && ost->Encoder ? ost->Encoder->coded_frame.quality : 0) / FF_QP2LAMBDA;
    if (enc->codec_type == AVMEDIA_TYPE_VIDEO && videoSeen) line.Append("q=%2.1f ", streamQuality);
    if (enc->codec_type == AVMEDIA_TYPE_VIDEO && !videoSeen) {
      videoSeen = true;
      const float t = static_cast<float>(binding::AVUtilHlpr->av_gettime() - run_->TimerStart) / 1000000.0f;
      frameNumber = ost->FrameNumber;
      if (frameNumber < 1) return;  // nothing of the video written yet: no report at all
      // Rounded frames per second: 250 frames in 10 s give 25. During the first second, fps is 0.
      fps = t > 1 ? static_cast<int>(frameNumber / t + 0.5f) : 0;
      quality = streamQuality;
      line.Append("frame=%5d fps=%3d q=%3.1f ", frameNumber, fps, quality);
      if (last) line.Append("L");
      if (Options.QpHist) {
        const int qp = static_cast<int>(std::nearbyint(quality));
        if (qp >= 0 && qp < 52) ++gQpHistogram[qp];
        // Only the first 32 slots are printed, each as a hex digit of the rounded log2(count + 1):
        // a count of 15 gives 4.
        for (int j = 0; j < 32; ++j)
          line.Append("%X", static_cast<int>(std::nearbyint(std::log(gQpHistogram[j].load() + 1.0) / std::log(2.0))));
      }
      if ((enc->flags & AV_CODEC_FLAG_PSNR) && ost->Encoder) {
        line.Append("PSNR=");
        double errorSum = 0, scaleSum = 0;
        static constexpr char kPlanes[] = {'Y', 'U', 'V'};
        for (int j = 0; j < 3; ++j) {
          const double error = static_cast<double>(last ? enc->error[j] : ost->Encoder->coded_frame.error[j]);
          // The chroma planes have a quarter of the luma area. The last report divides the summed
          // error by every frame's area.
          double scale = static_cast<double>(enc->width) * enc->height * 255.0 * 255.0;
          if (last) scale *= frameNumber;
          if (j) scale /= 4;
          errorSum += error;
          scaleSum += scale;
          line.Append("%c:%2.2f ", kPlanes[j], Psnr(error / scale));
        }
        line.Append("*:%2.2f ", Psnr(errorSum / scaleSum));
      }
    }
    const double pts = static_cast<double>(ost->MuxedPts) * av_q2d(ost->Stream->time_base);
    if (pts > 0 && pts < ti1) ti1 = pts;
  }
  // The floor of 0.01 s keeps the bitrate division finite.
  if (ti1 < 0.01) ti1 = 0.01;

  if (ProgressHandler || Options.Verbose > 0 || last) {
    // 1024000 bytes over 8 s give 1024 kbit/s.
    const double bitrate = static_cast<double>(size) * 8 / ti1 / 1000;
    line.Append("size=%8.0fkB time=%0.2f bitrate=%6.1fkbits/s", static_cast<double>(size) / 1024, ti1, bitrate);
    if (Options.Verbose > 1) line.Append(" dup=%d drop=%d", Counters.FramesDup, Counters.FramesDrop);
    // Before any stream has a time (ti1 still 1e10) no output time is reached.
    const int durationMs = ti1 < 1e9 ? static_cast<int>(ti1 * 1000) : 0;
    if (ProgressHandler)
      ProgressHandler(this, frameNumber, fps, durationMs, quality, static_cast<float>(bitrate), size,
                      Options.TotalDurationMs);
    else if (Options.Verbose >= 0 && LogHandler)
      Log(1, line.Text());
  }

  if (last && Options.Verbose >= 0 && LogHandler) {
    const double raw = static_cast<double>(Counters.VideoSize + Counters.AudioSize + Counters.ExtraSize);
    // With nothing encoded there is no overhead to speak of.
    const double overhead = raw > 0 ? 100.0 * (static_cast<double>(size) - raw) / raw : 0.0;
    Log(1, FormatMessage("video:%1.0fkB audio:%1.0fkB global headers:%1.0fkB muxing overhead %.2f%%\r\n",
                         static_cast<double>(Counters.VideoSize) / 1024, static_cast<double>(Counters.AudioSize) / 1024,
                         static_cast<double>(Counters.ExtraSize) / 1024, overhead));
  }
}

// Opens the statistics file on the first call, truncating it; a failure throws. The time is
// SyncOpts in encoder time-base units, at least 0.01 s. The frame bitrate spreads the frame over
// one time-base unit: 5000 bytes at 1/25 give 1000 kbit/s.
void TCustomFFmpeg::WriteVideoStats(OutputStreamState& ost, int frameSize) {
  const auto& c = binding::MyUtilHlpr.Api_();
  if (!Options.VStatsFile) {
    Options.VStatsFile.reset(c.fopen(Options.VStatsFileName.get(), "w"));
    if (!Options.VStatsFile) throw FFMpegException(std::string(msg::kFopenFail) + Options.VStatsFileName.get());
  }
  FILE* const file = Options.VStatsFile.get();
  const AVCodecContext* enc = ost.Codec;
  // The file is opened before this check, so a call for a non-video stream still creates it.
  if (enc->codec_type != AVMEDIA_TYPE_VIDEO || !ost.Encoder) return;
  const binding::legacy::CodedFrame& coded = ost.Encoder->coded_frame;
  c.fprintf(file, "frame= %5d q= %2.1f ", ost.FrameNumber, static_cast<double>(coded.quality) / FF_QP2LAMBDA);
  if (enc->flags & AV_CODEC_FLAG_PSNR)
    c.fprintf(file, "PSNR= %6.2f ",
              Psnr(static_cast<double>(coded.error[0]) / (static_cast<double>(enc->width) * enc->height * 255.0 * 255.0)));
  c.fprintf(file, "f_size= %6d ", frameSize);
  const double base = av_q2d(enc->time_base);
  const double ti1 = std::max(static_cast<double>(ost.SyncOpts) * base, 0.01);
  const double bitrate = frameSize * 8 / base / 1000;
  const double average = static_cast<double>(Counters.VideoSize) * 8 / ti1 / 1000;
  c.fprintf(file, "s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ",
            static_cast<double>(Counters.VideoSize) / 1024, ti1, bitrate, average);
  c.fprintf(file, "type= %c\n", binding::AVUtilHlpr->av_get_picture_type_char(
                                          static_cast<AVPictureType>(coded.pict_type)));
}

}  // namespace engine
