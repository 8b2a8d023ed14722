// Texts of the library binding, and the printf-style filler they share.
#pragma once

#include <string>

namespace binding {

inline constexpr const char* kLoadLibraryError = "Load libraray %s error: %s";
inline constexpr const char* kLoadFunctionError = "Load function %s@%s error: %s";

// Fills a printf-style format (C rules) into an owned string.
std::string FormatMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace binding
