#include "component/OptionRecords.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

namespace component {

namespace {

std::string Trim(const std::string& text) {
  // White space and control characters, as the option text trims.
  auto blank = [](unsigned char c) { return c <= ' '; };
  size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// A millisecond text as microseconds; an unreadable text counts as -1 ms.
int64_t RangeTimeUs(const std::string& text) {
  int64_t ms = -1;
  const char* first = text.data();
  const char* last = first + text.size();
  if (text.empty() || std::from_chars(first, last, ms).ptr != last) ms = -1;
  if (ms > INT64_MAX / 1000 || ms < INT64_MIN / 1000) ms = -1;
  return ms * 1000;
}

}  // namespace

void ResetInputOptions(TInputOptions& options) { options = TInputOptions{}; }

void ResetOutputOptions(TOutputOptions& options) { options = TOutputOptions{}; }

std::vector<THookRange> ParseHookRanges(const std::string& text) {
  std::vector<THookRange> ranges;
  std::string rest = Trim(text);
  if (rest.empty()) return ranges;
  for (;;) {
    const size_t comma = rest.find(',');
    const std::string item = Trim(rest.substr(0, comma));
    const size_t dash = item.find('-');
    const std::string start = Trim(item.substr(0, dash));
    const std::string end = dash == std::string::npos ? std::string() : Trim(item.substr(dash + 1));
    const THookRange range{RangeTimeUs(start), RangeTimeUs(end)};
    if (range.End >= range.Start && range.End >= 0) ranges.push_back(range);
    if (comma == std::string::npos) break;
    rest = rest.substr(comma + 1);
  }
  std::stable_sort(ranges.begin(), ranges.end(), [](const THookRange& a, const THookRange& b) { return a.End < b.End; });
  return ranges;
}

int64_t UnixTimeOfLocalDateTime(double dateTime) {
  if (dateTime == 0) return static_cast<int64_t>(std::time(nullptr));
  // The date-time's fields read as if it were UTC, then converted as local
  // time by the C library, so the daylight-saving offset of that date applies.
  const double naive = std::nearbyint((dateTime - 25569.0) * 86400.0);
  if (!(std::fabs(naive) < 9.0e15)) return 0;
  const std::time_t fields = static_cast<std::time_t>(naive);
  std::tm local{};
  gmtime_r(&fields, &local);
  local.tm_isdst = -1;
  const std::time_t utc = std::mktime(&local);
  return static_cast<int64_t>(utc);
}

}  // namespace component
