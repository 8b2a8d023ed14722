// One row of the output format table: everything the program knows of an
// output format, found in one place. A new format is one more row appended to
// the table (profiles/formats/FormatTable.cpp); nothing else dispatches on rows.
#pragma once

#include "component/OptionRecords.h"
#include "profiles/Controls.h"
#include "profiles/DeviceProfiles.h"

namespace profiles {

// Refills the window's video and audio lists with what the row offers and
// selects its defaults.
using TFillRoutine = void (*)(TProfileControls& c);
// Turns the texts the lists show into the output record's encoder names and
// numbers (profiles/GetAudioVideoCodec.h).
using TReadingRoutine = void (*)(const TProfileControls& c, component::TOutputOptions& options);

struct TFormatRow {
  const char* Caption;    // the list's text, exact
  const char* Container;  // "MP4", "AAC", ...: the output's extension and muxer
  // The row's number: written here only. Stored settings and the device
  // rules' tests name rows by it, so a number is never reused or changed.
  int Profile;
  TFillRoutine Fill;
  TReadingRoutine Read;
  // The Apple player the row makes files for (its limits are applied and its
  // rules checked on the output); nullptr for none.
  const TDeviceProfile* Device;
};

}  // namespace profiles
