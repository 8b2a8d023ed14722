// The texts of a file list row that come from the probe: frame size, frame
// rate and duration, and the duration format they use; and the numbers the
// same probe read, which go with the row to the task builder.
#pragma once

#include <cstdint>
#include <string>

#include "component/AVProbe.h"

namespace profiles {

// Value in the shortest general decimal form (up to 15 significant digits)
// with "." as the separator, whatever the process locale: 1.5 gives "1.5".
std::string ShortestDecimal(double value);
// Hours, minutes and seconds joined by Separator, each at least two digits:
// 5025 gives "01:23:45", 360000 gives "100:00:00".
std::string FormatDuration(char separator, double seconds);
// A probe duration in microseconds as "hh:mm:ss"; "Unknown" when the text
// would carry a minus sign (no duration, INT64_MIN).
std::string DurationText(int64_t durationUs);
// Num/Den rounded to hundredths in the shortest decimal form: 30000/1001
// gives "29.97", 25/1 gives "25". A zero denominator gives "".
std::string FrameRateText(int num, int den);

// The probed facts of one row, as the list shows them, and as numbers.
struct TRowTexts {
  bool Probed = false;    // false: the probe could not open the file ("Error" row)
  std::string VideoSize;  // "640x480"; " " without video; "" for an "Error" row
  std::string FrameRate;  // as FrameRateText; " " without video
  std::string Duration;   // as DurationText
  component::TSourceFacts Source;  // the numbers (Known false for an "Error" row)
  std::string ProbeError; // the probe's text when it failed
};

// Probes File with the component's probe (the libraries must be loaded).
// With StreamFacts the same opening also reads the streams' facts a copy is
// decided from (Source.Streams), reading every packet of the file.
TRowTexts ProbeRow(component::TAVProbe& probe, const std::string& file, bool streamFacts = false);

}  // namespace profiles
