/*
 * Cuts a size item before its "(" and removes every space, so "352 x 288 (CIF)" gives "352x288".
 */
#include "profiles/GetFrameSizeOOP.h"

#include <algorithm>

namespace profiles {

std::string GetFrameSizeOOP(const std::string& text) {
  std::string size = text.substr(0, text.find('('));
  if (size == "Original Video Size") return "original";
  size.erase(std::remove(size.begin(), size.end(), ' '), size.end());
  return size;
}

}  // namespace profiles
