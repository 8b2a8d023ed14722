// What the window and the command line do with the output format table
// (profiles/formats/FormatTable.cpp): find the selected row, run its profile
// routine and its reading, name its Apple player.
#pragma once

#include <span>
#include <string>

#include "component/OptionRecords.h"
#include "profiles/Controls.h"
#include "profiles/DeviceProfiles.h"
#include "profiles/formats/FormatTable.h"

namespace profiles {

// Every row, searched in order: the catalogue's and those no catalogue entry offers.
inline std::span<const TFormatRow> OutputFormats() { return FormatRows(); }
// The row with exactly this caption, or none.
const TFormatRow* FindOutputFormat(const std::string& caption);
// True when the row with this number has a profile routine (every row of the table has one).
bool HasProfileRoutine(int profile);

// Sets OutputContainer and runs the profile routine of the row whose caption
// is the output format list's text; changes nothing when no row matches.
void ApplyOutputProfile(TProfileControls& c);
// Runs the reading of the selected row into Options; leaves Options as it is
// when no row matches or the row has no reading. May raise EConvertError.
void ReadOutputProfile(const TProfileControls& c, component::TOutputOptions& options);

// The Apple player the selected row makes files for, or none.
const TDeviceProfile* SelectedDeviceProfile(const TProfileControls& c);

// The profile part of the output format list's change handler: a separator
// selects the last chosen entry again and changes nothing else (false);
// otherwise the entry's profile is applied and remembered (true). The window
// then rewrites its rows' "Output" cells and the drop-down count.
bool ComboOutputFormatChange(TProfileControls& c);

}  // namespace profiles
