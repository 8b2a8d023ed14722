// Names that FFmpeg changed since 2008, so that the 2008 names used by the
// profiles, presets and option texts still resolve.
#pragma once

#include <string>
#include <utility>

namespace binding::legacy {

// "libfaac" -> "aac", "libamr_nb" -> "libopencore_amrnb", ...; other names as given.
std::string CodecNameAlias(const std::string& name);
// "gop" -> "g", ...; other names as given.
std::string OptionNameAlias(const std::string& name);
// A 2008 flag value that is an encoder's own option today: "flags" with
// "+scan_offset" (any case) is ("scan_offset", "1"), MPEG-2's own option.
// Other names and values as given.
std::pair<std::string, std::string> FlagOptionAlias(const std::string& name, const std::string& value);

}  // namespace binding::legacy
