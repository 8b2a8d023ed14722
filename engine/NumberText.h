// Number parsing with the engine's conversion errors: a whole decimal integer
// (a leading "$" marks hexadecimal), or a decimal floating-point number.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

int StrToInt(const std::string& text);          // raises EConvertError
int64_t StrToInt64(const std::string& text);    // raises EConvertError
double StrToFloat(const std::string& text);     // raises EConvertError

}  // namespace engine
