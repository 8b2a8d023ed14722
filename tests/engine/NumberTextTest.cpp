// Whole decimal integers (with "$" hexadecimal) and decimal numbers, and the
// conversion errors of malformed ones.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "engine/FFMpegException.h"
#include "engine/NumberText.h"

namespace {

using engine::EConvertError;

TEST(NumberTextTest, Integers) {
  struct Row {
    const char* text;
    int value;
  };
  // Accepted rows cover an explicit sign, a leading blank, and the "$" prefix read as hexadecimal:
  // "$1F" is 1*16 + 15 = 31, and "-$10" is -16. The last two rows are the two ends of the 32-bit
  // range.
  for (const Row& row : {Row{"0", 0}, Row{"42", 42}, Row{"-42", -42}, Row{"+7", 7}, Row{"$1F", 31}, Row{"$ff", 255},
                         Row{"-$10", -16}, Row{" 12", 12}, Row{"2147483647", 2147483647},
                         Row{"-2147483648", std::numeric_limits<int>::min()}}) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(engine::StrToInt(row.text), row.value);
  }
  // Each refused text must raise EConvertError with the text quoted in single quotes. Refused are
  // trailing blanks or a newline, an exponent, a lone "$" or sign, a doubled sign, and values one
  // past either end of the 32-bit range.
  for (const char* text : {"", " ", "12 ", "1e3", "$", "-", "2147483648", "-2147483649", "$G", "12\n", "--1"}) {
    SCOPED_TRACE(text);
    try {
      engine::StrToInt(text);
      ADD_FAILURE() << "accepted";
    } catch (const EConvertError& error) {
      EXPECT_EQ(error.what(), std::string("'") + text + "' is not a valid integer value");
    }
  }
  // StrToInt64 takes the whole 64-bit range and refuses a value one past its maximum.
  EXPECT_EQ(engine::StrToInt64("9223372036854775807"), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(engine::StrToInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
  EXPECT_THROW(engine::StrToInt64("9223372036854775808"), EConvertError);
}

TEST(NumberTextTest, FloatingPoint) {
  struct Row {
    const char* text;
    double value;
  };
  // Unlike the integers, a float may have a trailing blank (" 7 "), an exponent, or a bare leading
  // or trailing point.
  for (const Row& row : {Row{"1.5", 1.5}, Row{"-0.25", -0.25}, Row{"+2", 2}, Row{".5", 0.5}, Row{"3.", 3},
                         Row{"1e3", 1000}, Row{"2.5E-1", 0.25}, Row{" 7 ", 7}}) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(engine::StrToFloat(row.text), row.value);
  }
  // The words "nan" and "inf", a hexadecimal prefix, a comma as the decimal separator, a second
  // point and a blank after the sign are all refused.
  for (const char* text : {"", ".", "1,5", "abc", "1e", "1e+", "nan", "inf", "0x10", "1.5.2", "- 1"}) {
    SCOPED_TRACE(text);
    try {
      engine::StrToFloat(text);
      ADD_FAILURE() << "accepted";
    } catch (const EConvertError& error) {
      EXPECT_EQ(error.what(), std::string("'") + text + "' is not a valid floating point value");
    }
  }
}

TEST(NumberTextTest, WellFormedNumbersBeyondDoubleRangeAreNoSyntaxError) {
  // A decimal number is valid however large or small; beyond the range of a
  // double it saturates as the masked overflow and underflow do.
  EXPECT_EQ(engine::StrToFloat("1e400"), HUGE_VAL);
  EXPECT_EQ(engine::StrToFloat("-1e400"), -HUGE_VAL);
  EXPECT_EQ(engine::StrToFloat("1e-400"), 0.0);
}

}  // namespace
