/*
 * Maps old names to current ones through small constant tables. Each lookup is an exact,
 * case-sensitive scan in which the first match wins. Flag values are the exception: they are
 * compared after one leading '+' is dropped and the text is lowercased. Input that matches nothing
 * comes back unchanged.
 */
#include "binding/legacy/Aliases.h"

#include <algorithm>
#include <cctype>
#include <span>
#include <string_view>
#include <utility>

namespace binding::legacy {

namespace {

using Alias = std::pair<std::string_view, std::string_view>;

constexpr Alias kCodecAliases[] = {
    {"libfaac", "aac"},
    {"libamr_nb", "libopencore_amrnb"},
    {"libamr_wb", "libvo_amrwbenc"},
};

constexpr Alias kOptionAliases[] = {
    {"gop", "g"},
};

// (flag option, flag) -> the encoder option that took the flag's place.
struct FlagAlias {
  // Option and Flag are matched against the inputs, and NowOption and NowValue replace them.
  std::string_view Option, Flag, NowOption, NowValue;
};
constexpr FlagAlias kFlagAliases[] = {
    {"flags", "scan_offset", "scan_offset", "1"},
};

// A linear scan; the tables hold only a few pairs.
std::string Resolve(const std::string& name, std::span<const Alias> table) {
  for (const auto& [old, now] : table)
    if (name == old) return std::string(now);
  return name;
}

}  // namespace

std::string CodecNameAlias(const std::string& name) { return Resolve(name, kCodecAliases); }
std::string OptionNameAlias(const std::string& name) { return Resolve(name, kOptionAliases); }

std::pair<std::string, std::string> FlagOptionAlias(const std::string& name, const std::string& value) {
  // "+Scan_Offset" becomes "scan_offset"; only a '+' is stripped, so "-scan_offset" matches
  // nothing.
  std::string flag = value.starts_with('+') ? value.substr(1) : value;
  std::transform(flag.begin(), flag.end(), flag.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const FlagAlias& alias : kFlagAliases)
    if (name == alias.Option && flag == alias.Flag) return {std::string(alias.NowOption), std::string(alias.NowValue)};
  // The value comes back exactly as given, with its '+' and its case.
  return {name, value};
}

}  // namespace binding::legacy
