// The output format table: the catalogue's rows and those no catalogue entry
// offers, each with its lists, its reading and its Apple player.
#pragma once

#include <span>

#include "profiles/formats/FormatRow.h"

namespace profiles {

// Every row, in table order (the order captions are searched in).
std::span<const TFormatRow> FormatRows();

}  // namespace profiles
