/*
 * Builds the texts a file list row shows from one probe of the file: the frame size, the frame
 * rate rounded to hundredths and the duration as hours, minutes and seconds. ProbeRow opens the
 * file once and reads the video, file and source facts, plus the per-stream facts when asked, then
 * closes it. The formatting helpers write numbers in the C locale's form so the texts do not
 * depend on the process locale.
 */
#include "profiles/RowTexts.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "component/AVProbe.h"

namespace profiles {

namespace {

// Nearest integer, halves to the even neighbour (the default rounding mode).
long double RoundHalfEven(long double value) { return std::nearbyintl(value); }

}  // namespace

std::string ShortestDecimal(double value) {
  // As "%.15g" in the C locale, whatever locale the process runs in.
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
  return error == std::errc() ? std::string(text, end) : std::string();
}

std::string FormatDuration(char separator, double seconds) {
  if (!std::isfinite(seconds) || std::fabs(seconds) > 9.0e18) return "-";
  // Minutes are kept as a 32-bit integer (wrapping, as the window's arithmetic does).
  const int32_t m = static_cast<int32_t>(static_cast<int64_t>(std::trunc(seconds / 60.0)));
  // These are the seconds left after whole minutes, rounded half to even: 5025 gives m = 83, and
  // 5025 - 4980 leaves 45.
  const long long sec = static_cast<long long>(RoundHalfEven(static_cast<long double>(seconds) - m * 60.0L));
  const int32_t h = m / 60;
  const int32_t mm = m % 60;
  char text[96];
  // "%.2d" pads each part to two digits, and a negative part prints a minus sign, which
  // DurationText looks for.
  std::snprintf(text, sizeof text, "%.2d%c%.2d%c%.2lld", h, separator, mm, separator, sec);
  return text;
}

std::string DurationText(int64_t durationUs) {
  const int64_t seconds = durationUs / 1000000;  // truncates toward zero
  const std::string text = FormatDuration(':', static_cast<double>(seconds));
  return text.find('-') != std::string::npos ? "Unknown" : text;
}

std::string FrameRateText(int num, int den) {
  if (den == 0) return std::string();
  const long double rate = static_cast<long double>(num) / den;
  return ShortestDecimal(static_cast<double>(RoundHalfEven(rate * 100) / 100));
}

TRowTexts ProbeRow(component::TAVProbe& probe, const std::string& file, bool streamFacts) {
  TRowTexts row;
  // On failure only ProbeError is set: Probed stays false and the size, rate and duration texts
  // stay empty.
  if (!probe.LoadFile(file, "")) {
    row.ProbeError = probe.LastErrMsg();
    return row;
  }
  row.Probed = true;
  if (probe.VideoStreamCount() != 0) {
    component::TProbeVideoInfo video;
    probe.GetVideoInfo(video);
    row.VideoSize = std::to_string(video.Width) + "x" + std::to_string(video.Height);
    row.FrameRate = FrameRateText(video.FrameRateNum, video.FrameRateDen);
  } else {
    row.VideoSize = " ";
    row.FrameRate = " ";
  }
  component::TProbeFileInfo info;
  probe.GetFileInfo(info);
  row.Duration = DurationText(info.Duration);
  probe.GetSourceFacts(row.Source);
  if (streamFacts) probe.ReadStreamFacts(row.Source);
  probe.CloseFile();
  return row;
}

}  // namespace profiles
