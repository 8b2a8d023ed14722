#pragma once

#include <string>

namespace profiles {

// A video size item as the engine's frame-size text: "320 x 240 (VGA)" gives
// "320x240", "Original Video Size" gives "original", "" gives "".
std::string GetFrameSizeOOP(const std::string& text);

}  // namespace profiles
