// The save names Windows takes for something else, checked on every system
// (the save refuses them on Windows only).
#include <gtest/gtest.h>

#include "platform/WindowsNames.h"

namespace {

// Hazards are the reserved device names in any letter case, also with an extension or a blank
// before the dot, names ending in a blank or dot, and each forbidden character, the stream colon
// included.
TEST(WindowsNames, DevicesStreamsTrimmedNamesAndForbiddenCharacters) {
  const char* const hazards[] = {
      "CON",  "con",          "Prn",      "AUX",  "NUL",  "nul.txt",      "COM1",      "com9.log",
      "LPT1", "lpt9.txt.log", "CON .txt", "AUX.", "a:b",  "x.txt:stream", "trailing ", "trailing.",
      "a<b",  "a>b",          "a\"b",     "a/b",  "a\\b", "a|b",          "a?b",       "a*b"};
  for (const char* name : hazards) EXPECT_TRUE(platform::IsWindowsHazard(name)) << name;
  // Near misses must pass: device names that are longer or shorter, numbers outside 1 to 9, a
  // device name not at the start, a leading blank, many dots, bytes above 127 and a leading dot.
  const char* const files[] = {"2026.12.15.txt",
                               "CONSOLE",
                               "CON1",
                               "COM0",
                               "COM10",
                               "LPT",
                               "NULL.txt",
                               "xNUL",
                               " leading",
                               "a.b.c",
                               "m\xc3\xa9r\xc3\xa9s.txt",
                               ".hidden"};
  for (const char* name : files) EXPECT_FALSE(platform::IsWindowsHazard(name)) << name;
}

}  // namespace
