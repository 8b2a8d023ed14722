#include "profiles/RatioText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "profiles/OutputName.h"

namespace profiles {

namespace {

std::optional<double> ReadNumber(const std::string& text) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(trimmed.c_str(), &end);
  if (errno == ERANGE || end != trimmed.c_str() + trimmed.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::string OriginalAspectText(const std::string& videoSizeCell) {
  static const std::string kFallback = "1.3333";
  std::string size = Trim(videoSizeCell);
  if (size.empty()) size = "640x480";
  const size_t x = size.find('x');
  if (x == std::string::npos) return kFallback;
  const auto width = ReadNumber(size.substr(0, x));
  const auto height = ReadNumber(size.substr(x + 1));
  if (!width || !height || *height == 0) return kFallback;
  const double aspect = *width / *height;
  if (!std::isfinite(aspect)) return kFallback;
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", std::nearbyint(aspect * 10000) / 10000);
  return text;
}

std::string AspectRatioFor(int aspectIndex, const std::string& videoSizeCell, const std::string& current) {
  switch (aspectIndex) {
    case 0: return OriginalAspectText(videoSizeCell);
    case 1: return "4:3";
    case 2: return "16:9";
    default: return current;
  }
}

}  // namespace profiles
