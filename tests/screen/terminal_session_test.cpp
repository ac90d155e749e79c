// What the terminal session reads from the environment: whether the locale
// named there is UTF-8, and whether NO_COLOR asks for no colours.
#include <gtest/gtest.h>

#include "screen/terminal_console.h"

namespace quendril {
namespace {

TEST(TerminalSessionTest, TheLocalesNameSaysWhetherItIsUtf8) {
  struct Case {
    const char *lc_all, *lc_ctype, *lang;
    bool utf8;
  } cases[] = {
      {nullptr, nullptr, "C.UTF-8", true},
      {nullptr, nullptr, "en_GB.utf8", true},
      {nullptr, nullptr, "de_DE.UTF8@euro", true},
      {nullptr, nullptr, "sr_RS.utf-8@latin", true},
      {nullptr, nullptr, "C", false},
      {nullptr, nullptr, "POSIX", false},
      {nullptr, nullptr, "en_US", false},
      {nullptr, nullptr, "de_DE.ISO-8859-1", false},
      {nullptr, nullptr, "xx.UTF-16", false},
      {nullptr, nullptr, nullptr, false},
      {"C", nullptr, "C.UTF-8", false},  // LC_ALL wins
      {nullptr, "C.UTF-8", "C", true},   // then LC_CTYPE
      {"", "", "C.UTF-8", true},         // empty ones do not count
      {"", "POSIX", "en_US.UTF-8", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocaleIsUtf8(c.lc_all, c.lc_ctype, c.lang), c.utf8)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " " << (c.lang ? c.lang : "-");
  }
}

TEST(TerminalSessionTest, NoColorCountsOnlyWhenSetAndNotEmpty) {
  EXPECT_TRUE(NoColourAsked("1"));
  EXPECT_TRUE(NoColourAsked("0"));  // any value, as the convention says
  EXPECT_FALSE(NoColourAsked(""));
  EXPECT_FALSE(NoColourAsked(nullptr));
}

}  // namespace
}  // namespace quendril
