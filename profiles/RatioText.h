// The output aspect ratio the window sets from its aspect list.
#pragma once

#include <string>

namespace profiles {

// The "Original" choice: the source's width over height from the row's
// "Video Size" cell ("640x480" when blank), rounded to 4 decimals in the
// shortest form ("1.3333", "1.7778", "1.5"); "1.3333" when the cell cannot
// be read.
std::string OriginalAspectText(const std::string& videoSizeCell);
// By the aspect list's index: 0 the original text, 1 "4:3", 2 "16:9"; any
// other index leaves Current as it is.
std::string AspectRatioFor(int aspectIndex, const std::string& videoSizeCell, const std::string& current);

}  // namespace profiles
