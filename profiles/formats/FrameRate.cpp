/*
 * Parses a Video Framerate item into an exact fraction and, if one is found, writes it to the
 * output record as "num/den".
 */
#include "profiles/formats/FrameRate.h"

#include <cmath>
#include <cstdlib>

namespace profiles {

TFrameRate FrameRateOfText(const std::string& text) {
  const size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return {};
  const char* start = text.c_str() + begin;
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  // No leading number ("Auto"), NaN, zero, negatives and rates above 1000 all give the unknown
  // 0/1.
  if (end == start || !(value > 0) || value > 1000) return {};
  const double whole = std::round(value);
  if (std::fabs(value - whole) < 1e-6) return TFrameRate{static_cast<int>(whole), 1};
  // 14.985, 23.975, 23.976, 29.97, 59.94: the NTSC rates n * 1000 / 1001.
  const double ntsc = std::round(value * 1.001);
  // 29.97 × 1.001 ≈ 30.00, within 0.01 of 30, so 30000/1001; 12.5 gives 12.51, too far, and
  // becomes 12500/1000.
  if (std::fabs(value * 1.001 - ntsc) < 0.01) return TFrameRate{static_cast<int>(ntsc) * 1000, 1001};
  return TFrameRate{static_cast<int>(std::lround(value * 1000)), 1000};
}

std::string FrameRateText(TFrameRate rate) { return std::to_string(rate.Num) + "/" + std::to_string(rate.Den); }

void ReadFrameRate(const TProfileControls& c, component::TOutputOptions& options) {
  const TFrameRate chosen = FrameRateOfText(c.ComboVideoFramerate->Text());
  // Unknown text leaves FrameRate as it was.
  if (chosen.Known()) options.FrameRate = FrameRateText(chosen);
}

}  // namespace profiles
