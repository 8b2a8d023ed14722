#pragma once

#include <string>

namespace profiles {

// The file-type filter of the window's open dialog: label and pattern pairs,
// each part followed by "|".
std::string OpenDialogFilter();

}  // namespace profiles
