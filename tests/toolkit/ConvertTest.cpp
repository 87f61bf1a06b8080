/*
 * Checks the toolkit's text and integer conversions and Trim: which texts StrToInt accepts within
 * the 32-bit range, the exact message for those it refuses, and which bytes Trim removes.
 */
#include <gtest/gtest.h>

#include "support/ErrorOf.h"
#include "toolkit/Convert.h"
#include "toolkit/Errors.h"

namespace {

struct AcceptedCase {
  const char* text;
  std::int32_t value;
};

TEST(StrToInt, AcceptsDecimalWithLeadingBlanksAndSign) {
  const AcceptedCase cases[] = {
      {"0", 0},
      {"10", 10},
      {" 10", 10},
      {"\t 7", 7},
      {"-3", -3},
      {"+42", 42},
      {"  -0", 0},
      {"000042", 42},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"00000000000000000000012", 12},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StrToInt(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(StrToInt, RefusesWithTheQuotedText) {
  // Trailing blanks, hexadecimal, a sign alone, values one past either limit and non-ASCII bytes
  // must all be refused.
  const char* cases[] = {
      "",    " ",       "10 ",  "abc", "1a",         "-",           "+",
      "--1", "1 0",     "0x10", "$10", "2147483648", "-2147483649", "99999999999999999999",
      "1,5", "\xc3\xa9"};
  for (const char* text : cases) {
    EXPECT_EQ(ErrorOf<EConvertError>([&] { StrToInt(text); }),
              std::string("\"") + text + "\" is an invalid integer");
  }
}

TEST(StrToInt, MessageKeepsATextWithNulBytesWhole) {
  // The literal is split so that "\0" followed by "7" is not read as the octal escape "\07"; the
  // length 5 is given so the string keeps its NUL bytes.
  const std::string text(
      "\t-\0\0"
      "7",
      5);
  try {
    StrToInt(text);
    FAIL() << "accepted";
  } catch (const EConvertError& error) {
    EXPECT_EQ(error.Message(), "\"" + text + "\" is an invalid integer");
    // ErrorText must give the same whole message, NUL bytes included.
    EXPECT_EQ(ErrorText(error), error.Message());
  }
}

TEST(IntToStr, PlainDecimal) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-5), "-5");
  EXPECT_EQ(IntToStr(100), "100");
  // A value beyond 32 bits must print whole.
  EXPECT_EQ(IntToStr(-4294967306LL), "-4294967306");
}

TEST(Trim, RemovesBytesUpTo32AtBothEndsOnly) {
  EXPECT_EQ(Trim(" 12 "), "12");
  EXPECT_EQ(Trim("\t\r\n\x01 a b \x1f"), "a b");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("\xa0x\xa0"), "\xa0x\xa0");  // bytes of 128 and above stay
  // NUL counts as a blank and is trimmed.
  EXPECT_EQ(Trim(std::string_view("\0x\0", 3)), "x");
}

}  // namespace
