#include "profiles/PictureShape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "profiles/RowTexts.h"

namespace profiles {

namespace {

int EvenNearest(double value) { return std::max(2, 2 * static_cast<int>(std::lround(value / 2))); }

bool ReadSize(const std::string& text, int& width, int& height) {
  int w = 0, h = 0;
  char x = 0, extra = 0;
  if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || x != 'x' || w <= 0 || h <= 0) return false;
  width = w;
  height = h;
  return true;
}

std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }
std::string RatioText(int width, int height) { return std::to_string(width) + ":" + std::to_string(height); }

// The engine keeps the source's aspect in single precision: 16:9 arrives as
// 1.7777778, and 720 / 1.7777778 falls just below 405. The simplest fraction
// (terms up to 10000) within a millionth of it is the aspect meant.
double SimplestNear(double aspect) {
  double x = aspect;
  long long num0 = 0, den0 = 1, num1 = 1, den1 = 0;
  for (int i = 0; i < 20; ++i) {
    const double whole = std::floor(x);
    const long long num = static_cast<long long>(whole) * num1 + num0;
    const long long den = static_cast<long long>(whole) * den1 + den0;
    if (num > 10000 || den > 10000) break;
    if (std::fabs(static_cast<double>(num) / static_cast<double>(den) - aspect) <= 1e-6 * aspect)
      return static_cast<double>(num) / static_cast<double>(den);
    num0 = num1, den0 = den1, num1 = num, den1 = den;
    if (x - whole < 1e-12) break;
    x = 1 / (x - whole);
  }
  return aspect;
}

}  // namespace

void FitInside(double aspect, int width, int height, int& fitWidth, int& fitHeight) {
  if (aspect * height >= width) {
    fitWidth = width;
    fitHeight = std::min(height, EvenNearest(width / aspect));
  } else {
    fitHeight = height;
    fitWidth = std::min(width, EvenNearest(height * aspect));
  }
}

double ChosenAspect(int aspectIndex, const TSourcePicture& source) {
  switch (aspectIndex) {
    case 0:
      return source.DisplayAspect > 0 && std::isfinite(source.DisplayAspect) ? SimplestNear(source.DisplayAspect) : 0;
    case 1: return 4.0 / 3.0;
    case 2: return 16.0 / 9.0;
    default: return 0;
  }
}

void ShapePicture(TShapeMode mode, double aspect, const TSourcePicture& source, component::TOutputOptions& options) {
  if (options.DisableVideo || !(aspect > 0) || !std::isfinite(aspect)) return;
  if (mode == TShapeMode::PixelAspect) {
    // Four decimals, as the aspect list's own texts: the pixel aspect the
    // engine derives from it is the nearest fraction of small terms.
    options.AspectRatio = ShortestDecimal(std::nearbyint(aspect * 10000) / 10000);
    return;
  }
  int width = 0, height = 0;
  if (ReadSize(options.FrameSize, width, height)) {
    // A size the engine refuses stays, for the engine's own message.
    if (width % 2 != 0 || height % 2 != 0) return;
  } else {
    // The source's own size: odd sides are rounded down, as the encoders
    // take only even ones.
    width = source.Width & ~1;
    height = source.Height & ~1;
    if (width <= 0 || height <= 0) return;
  }
  int fitWidth = width, fitHeight = height;
  FitInside(aspect, width, height, fitWidth, fitHeight);
  switch (mode) {
    case TShapeMode::PixelAspect:
      break;
    case TShapeMode::SquarePixels:
      options.FrameSize = SizeText(fitWidth, fitHeight);
      options.AspectRatio = RatioText(fitWidth, fitHeight);
      break;
    case TShapeMode::LetterBox: {
      // Bands of even height so 4:2:0 chroma stays aligned; an odd pair of
      // rows goes to the bottom (right) band.
      const int bandsX = width - fitWidth, bandsY = height - fitHeight;
      options.FrameSize = SizeText(fitWidth, fitHeight);
      options.PadLeft = bandsX / 4 * 2;
      options.PadRight = bandsX - options.PadLeft;
      options.PadTop = bandsY / 4 * 2;
      options.PadBottom = bandsY - options.PadTop;
      options.PadColor = 0;  // black
      options.AspectRatio = RatioText(width, height);
      break;
    }
  }
}

}  // namespace profiles
