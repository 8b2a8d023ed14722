// The hook-ranges text of the component ("5000-8000, 1000-2000"): any bytes
// give ranges that satisfy the reading's own promises (each kept range ends
// at or after its start and at or after 0; the list is sorted by end).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "component/OptionRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto ranges = component::ParseHookRanges(text);
  for (size_t i = 0; i < ranges.size(); ++i) {
    if (ranges[i].End < ranges[i].Start || ranges[i].End < 0) std::abort();
    if (i > 0 && ranges[i].End < ranges[i - 1].End) std::abort();
  }
  return 0;
}
