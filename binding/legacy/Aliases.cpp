#include "binding/legacy/Aliases.h"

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

std::string Resolve(const std::string& name, std::span<const Alias> table) {
  for (const auto& [old, now] : table)
    if (name == old) return std::string(now);
  return name;
}

}  // namespace

std::string CodecNameAlias(const std::string& name) { return Resolve(name, kCodecAliases); }
std::string OptionNameAlias(const std::string& name) { return Resolve(name, kOptionAliases); }

}  // namespace binding::legacy
