// quorvane-cli --check: which files already play on the chosen format's
// Apple player, which need only a new container, and which must be
// converted, from the files' facts (nothing is decoded or written).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "engine/verify/DeviceProfile.h"

namespace cli {

// Exit statuses of a check.
constexpr int kCheckAllFit = 0;
constexpr int kCheckUnreadable = 1;  // a file did not open as media
constexpr int kCheckSomeDoNotFit = 4;

// Checks each input against Device and prints, a line per file in input
// order, "Fits", "Copy" or "Convert" (with a tab and the first broken rule),
// or "Error" (with a tab and why it did not open), a tab and the input
// before the reason; with Json one object a line. Returns kCheckAllFit when
// every file fits, kCheckUnreadable when one did not open, else
// kCheckSomeDoNotFit.
int RunDeviceCheck(const std::vector<std::string>& inputs, const engine::TDeviceProfile& device, bool json,
                   std::FILE* out);

}  // namespace cli
