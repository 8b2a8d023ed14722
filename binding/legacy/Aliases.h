// Names that FFmpeg changed since 2008, so that the 2008 names used by the
// profiles, presets and option texts still resolve.
#pragma once

#include <string>

namespace binding::legacy {

// "libfaac" -> "aac", "libamr_nb" -> "libopencore_amrnb", ...; other names as given.
std::string CodecNameAlias(const std::string& name);
// "gop" -> "g", ...; other names as given.
std::string OptionNameAlias(const std::string& name);

}  // namespace binding::legacy
