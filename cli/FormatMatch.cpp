/*
 * Resolves what a user typed to one entry of a list: MatchFormat picks among format captions,
 * MatchItem among profile items such as bitrates or sizes. Both stop at an exact match. Otherwise
 * they gather every looser hit, and OneOrCandidates returns either a single index or the
 * candidates. ShortName derives the compact name each caption answers to, and Normalize, Words and
 * the number parsers supply the text rules both matchers compare with.
 */
#include "cli/FormatMatch.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace cli {

namespace {

std::string Lower(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

bool IsAlnum(char ch) { return std::isalnum(static_cast<unsigned char>(ch)) != 0; }

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The caption without a trailing "(*.ext)".
std::string WithoutExtensionTail(const std::string& caption) {
  // The blank before "(*." survives the cut, which is why the given short names end in a space.
  const size_t tail = caption.rfind("(*.");
  if (tail == std::string::npos || caption.back() != ')') return caption;
  return caption.substr(0, tail);
}

// Lower case, "N x M" as "NxM", every other run of non-alphanumerics as "-".
std::string Normalize(const std::string& text) {
  const std::string lower = Lower(text);
  std::string out;
  for (size_t i = 0; i < lower.size(); ++i) {
    // "1280 x 720": the blanks around an "x" between digits go.
    if (lower[i] == ' ' && i + 3 < lower.size() && lower.compare(i, 3, " x ") == 0 && i > 0 &&
        std::isdigit(static_cast<unsigned char>(lower[i - 1])) &&
        std::isdigit(static_cast<unsigned char>(lower[i + 3]))) {
      out += 'x';
      i += 2;
      continue;
    }
    if (IsAlnum(lower[i])) {
      out += lower[i];
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char ch : Lower(text)) {
    if (IsAlnum(ch)) {
      word += ch;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// Each query word starts a word of the caption, in order.
bool WordsMatch(const std::vector<std::string>& query, const std::vector<std::string>& words) {
  if (query.empty()) return false;
  size_t next = 0;
  for (const auto& q : query) {
    while (next < words.size() && !StartsWith(words[next], q)) ++next;
    if (next == words.size()) return false;
    ++next;
  }
  return true;
}

TMatch OneOrCandidates(const std::vector<int>& found) {
  TMatch match;
  if (found.size() == 1) match.Index = found.front();
  else match.Candidates = found;
  return match;
}

// A number with an optional "k" (thousands) or "m" (millions) suffix; the
// rest of the text must be blank.
std::optional<double> UserNumber(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  double value = std::strtod(begin, &end);
  if (end == begin || !std::isfinite(value)) return std::nullopt;
  std::string rest = Lower(std::string(end));
  while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
  // Example: "1500 kbps" reads 1500, the "k" makes it 1500000, and the leftover "bps" is an
  // allowed unit. "1.5m" also gives 1500000.
  if (StartsWith(rest, "k")) value *= 1000, rest.erase(0, 1);
  else if (StartsWith(rest, "m")) value *= 1000000, rest.erase(0, 1);
  // A unit written out ("1500 kbps", "44100 hz") is allowed.
  for (const char* unit : {"bps", "b/s", "hz", "fps", "b"})
    if (rest == unit) rest.clear();
  if (!rest.empty()) return std::nullopt;
  return value;
}

// An item's leading number and that number in base units ("1500 Kbps":
// 1500 and 1500000), none when the item does not start with a number.
std::optional<std::pair<double, double>> ItemNumber(const std::string& item) {
  const char* begin = item.c_str();
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  if (end == begin || !std::isfinite(value)) return std::nullopt;
  std::string unit = Lower(std::string(end));
  while (!unit.empty() && unit.front() == ' ') unit.erase(0, 1);
  // A leading number followed by "x" is a frame size, which MatchItem compares separately.
  if (!unit.empty() && unit.front() == 'x') return std::nullopt;  // a size
  const double scale = StartsWith(unit, "kbps") || StartsWith(unit, "khz") ? 1000 : 1;
  return std::make_pair(value, value * scale);
}

bool Near(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b)); }

// Short names given where the caption's own would be long: today's Apple rows.
constexpr std::pair<const char*, const char*> kGivenShortNames[] = {
    {"iPhone & iPad (1080p H.264) ", "iphone-1080p"},
    {"Apple TV HD (1080p H.264, surround) ", "appletv-hd"},
    {"Apple TV 4K & iPhone (HEVC) ", "appletv-4k"},
};

}  // namespace

std::string ShortName(const std::string& caption, const std::vector<std::string>& captions) {
  const std::string head = WithoutExtensionTail(caption);
  for (const auto& [given, name] : kGivenShortNames)
    if (head == given) return name;
  const size_t dash = head.find(" - ");
  // Only a caption whose first blank begins " - " qualifies. Its code is used when exactly one
  // normalized caption head starts with it, and that count includes the caption itself; a code
  // that prefixes another caption falls back to the full normalized head.
  if (dash != std::string::npos && head.find(' ') == dash) {
    const std::string code = Normalize(head.substr(0, dash));
    int sharing = 0;
    for (const auto& other : captions)
      if (StartsWith(Normalize(WithoutExtensionTail(other)), code)) ++sharing;
    if (sharing == 1) return code;
  }
  return Normalize(head);
}

TMatch MatchFormat(const std::string& query, const std::vector<std::string>& captions) {
  const std::string lowerQuery = Lower(query);
  const std::string normalQuery = Normalize(query);
  // Exact hits return the first index found, before a prefix search could yield several.
  for (size_t i = 0; i < captions.size(); ++i)
    if (Lower(captions[i]) == lowerQuery || ShortName(captions[i], captions) == normalQuery)
      return {static_cast<int>(i), {}};
  // A query of only blanks or punctuation normalizes to nothing and would prefix every short name,
  // so it gives the default TMatch.
  if (normalQuery.empty()) return {};

  const std::vector<std::string> queryWords = Words(query);
  std::vector<int> found;
  for (size_t i = 0; i < captions.size(); ++i) {
    if (StartsWith(ShortName(captions[i], captions), normalQuery) || StartsWith(Lower(captions[i]), lowerQuery) ||
        WordsMatch(queryWords, Words(WithoutExtensionTail(captions[i]))))
      found.push_back(static_cast<int>(i));
  }
  return OneOrCandidates(found);
}

TMatch MatchItem(const std::string& query, const std::vector<std::string>& items) {
  // Lowercases, drops leading and trailing blanks and folds each blank run to one.
  auto collapsed = [](const std::string& text) {
    std::string out;
    for (char ch : Lower(text))
      if (ch != ' ' || (!out.empty() && out.back() != ' ')) out += ch;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  };
  const std::string wanted = collapsed(query);
  if (wanted.empty()) return {};
  for (size_t i = 0; i < items.size(); ++i)
    if (collapsed(items[i]) == wanted) return {static_cast<int>(i), {}};

  std::vector<int> found;
  const std::optional<double> number = UserNumber(wanted);
  std::string size;  // "640x480" without blanks
  for (char ch : wanted)
    if (ch != ' ') size += ch;
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string item = collapsed(items[i]);
    bool hit = false;
    if (number) {
      // Example: "1500k" (1500000) hits "1500 kbps" through the scaled value, and "44100" hits
      // "44100 hz" through the leading number.
      if (const auto value = ItemNumber(item)) hit = Near(*number, value->first) || Near(*number, value->second);
      // A number 2 or 1 selects "stereo" or "mono".
      if (item == "stereo") hit = Near(*number, 2);
      if (item == "mono") hit = Near(*number, 1);
    }
    if (!hit && size.find('x') != std::string::npos) {
      std::string itemSize;
      // The item's size is the part before " (" with blanks removed, so "640 x 480" hits "640x480
      // (vga)".
      for (char ch : item.substr(0, item.find(" ("))) if (ch != ' ') itemSize += ch;
      hit = itemSize == size;
    }
    if (hit) found.push_back(static_cast<int>(i));
  }
  // Plain prefix matching is used only when no number or size hit anything.
  if (found.empty())
    for (size_t i = 0; i < items.size(); ++i)
      if (StartsWith(collapsed(items[i]), wanted)) found.push_back(static_cast<int>(i));
  return OneOrCandidates(found);
}

}  // namespace cli
