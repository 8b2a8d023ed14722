/*
 * Converts text to int, int64_t or double, and raises EConvertError with a formatted message
 * naming the text when it does not parse. Both integer parsers share ParseInteger. It reads
 * blanks, sign, radix prefix and digits into an unsigned magnitude, then checks that against the
 * caller's bounds. StrToFloat checks its own decimal grammar before std::from_chars converts the
 * number.
 */
#include "engine/NumberText.h"

#include <cctype>
#include <charconv>
#include <limits>

#include <locale.h>
#include <stdlib.h>

#include "binding/Messages.h"
#include "engine/FFMpegException.h"
#include "engine/Messages.h"

namespace engine {

namespace {

// The cast keeps chars above 127 from reaching isspace as negative values.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

[[noreturn]] void RaiseInvalid(const char* format, const std::string& text) {
  throw EConvertError(binding::FormatMessage(format, text.c_str()));
}

// Leading blanks are accepted, but trailing ones are not, since any character left after the
// digits fails. The sign comes before the prefix: "-$FF" is -255, while "$-FF" fails because
// from_chars reads no sign into an unsigned value.
bool ParseInteger(const std::string& text, int64_t min, int64_t max, int64_t& result) {
  size_t pos = 0;
  while (pos < text.size() && IsBlank(text[pos])) ++pos;  // leading blanks are allowed
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  int base = 10;
  // from_chars takes no "0x" prefix itself, so both "$" and "0x" are skipped here. A bare prefix
  // such as "0x" or "$" leaves nothing to read and fails below.
  if (pos < text.size() && text[pos] == '$') {
    base = 16;
    ++pos;
  } else if (pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
    base = 16;
    pos += 2;
  }
  if (pos >= text.size()) return false;
  uint64_t magnitude = 0;
  const char* first = text.data() + pos;
  const char* last = text.data() + text.size();
  auto [end, error] = std::from_chars(first, last, magnitude, base);
  if (error != std::errc() || end != last) return false;
  if (negative) {
    // A negative magnitude may reach max + 1: for int, "-2147483648" gives magnitude 2147483648
    // and yields the minimum.
    if (magnitude > static_cast<uint64_t>(max) + 1 || -static_cast<__int128>(magnitude) < min) return false;
    result = static_cast<int64_t>(-static_cast<__int128>(magnitude));
  } else {
    if (magnitude > static_cast<uint64_t>(max)) return false;
    result = static_cast<int64_t>(magnitude);
  }
  return true;
}

}  // namespace

int StrToInt(const std::string& text) {
  int64_t value = 0;
  if (!ParseInteger(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value))
    RaiseInvalid(msg::kInvalidInteger, text);
  return static_cast<int>(value);
}

int64_t StrToInt64(const std::string& text) {
  int64_t value = 0;
  if (!ParseInteger(text, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), value))
    RaiseInvalid(msg::kInvalidInteger, text);
  return value;
}

// The grammar is checked by hand before converting: ".5" and "5." pass, while "." and "1e" fail.
double StrToFloat(const std::string& text) {
  // Decimal notation only: digits with an optional point and exponent,
  // surrounded by optional blanks. No hexadecimal, infinity or NaN.
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  size_t pos = begin;
  if (pos < end && (text[pos] == '+' || text[pos] == '-')) ++pos;
  size_t digits = 0;
  while (pos < end && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos, ++digits;
  if (pos < end && text[pos] == '.') {
    ++pos;
    while (pos < end && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos, ++digits;
  }
  if (digits == 0) RaiseInvalid(msg::kInvalidFloat, text);
  if (pos < end && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < end && (text[pos] == '+' || text[pos] == '-')) ++pos;
    size_t exponentDigits = 0;
    while (pos < end && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos, ++exponentDigits;
    if (exponentDigits == 0) RaiseInvalid(msg::kInvalidFloat, text);
  }
  if (pos != end) RaiseInvalid(msg::kInvalidFloat, text);
  double value = 0;
  const char* first = text.data() + begin;
  // from_chars rejects a leading '+', so the number starts after it.
  if (*first == '+') ++first;
  auto [stop, error] = std::from_chars(first, text.data() + end, value, std::chars_format::general);
  if (error == std::errc::result_out_of_range && stop == text.data() + end) {
    // Well formed but beyond a double: saturate to infinity or to zero, as
    // the masked overflow and underflow do. strtod in the "C" locale gives
    // exactly that, whatever locale the program runs in.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    // strtod_l needs a terminated string holding only the number, without the trailing blanks that
    // may follow it in Text.
    const std::string number(first, stop);
    return strtod_l(number.c_str(), nullptr, cLocale);
  }
  if (error != std::errc() || stop != text.data() + end) RaiseInvalid(msg::kInvalidFloat, text);
  return value;
}

}  // namespace engine
