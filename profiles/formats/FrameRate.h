// The Video Framerate list, read the same way for every row of the format
// table: the rate an item names, and the output record's frame rate.
#pragma once

#include <string>

#include "component/OptionRecords.h"
#include "profiles/Controls.h"

namespace profiles {

struct TFrameRate {
  int Num = 0;
  int Den = 1;
  bool Known() const { return Num > 0 && Den > 0; }
  double Value() const { return Known() ? static_cast<double>(Num) / Den : 0.0; }
};

// The rate a Video Framerate item names ("29.97 fps" is 30000/1001, "25 fps
// [PAL]" 25/1); none for "Auto" and any text without a leading number.
TFrameRate FrameRateOfText(const std::string& text);
// "30000/1001", "25/1": the form the engine's frame-rate option takes.
std::string FrameRateText(TFrameRate rate);

// The Video Framerate setting, for every format: a chosen rate becomes the
// output's; "Auto" leaves the source's.
void ReadFrameRate(const TProfileControls& c, component::TOutputOptions& options);

}  // namespace profiles
