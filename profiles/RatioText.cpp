/*
 * Turns the window's aspect list choice into the output's aspect text. The "Original" item divides
 * the width by the height read from the row's size cell and rounds the result. The fixed items
 * give their ratio texts.
 */
#include "profiles/RatioText.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "profiles/OutputName.h"
#include "profiles/RowTexts.h"

namespace profiles {

namespace {

// Numbers are read and written in the C locale's form whatever the process
// locale is: the engine parses the aspect text with "." as the separator.
std::optional<double> ReadNumber(const std::string& text) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) return std::nullopt;
  double value = 0;
  const char* last = trimmed.data() + trimmed.size();
  const auto [end, error] = std::from_chars(trimmed.data(), last, value);
  // Trailing characters or an infinite value refuse the whole text rather than reading only its
  // leading number.
  if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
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
  // A zero height is refused here so the division below cannot divide by zero.
  if (!width || !height || *height == 0) return kFallback;
  const double aspect = *width / *height;
  if (!std::isfinite(aspect)) return kFallback;
  // A cell of "1920x1080" gives 1.77777..., which times 10000 rounds to 17778, so the text is
  // "1.7778".
  return ShortestDecimal(std::nearbyint(aspect * 10000) / 10000);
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
