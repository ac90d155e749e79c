// The environment lookup and its three rule sets.
#include "core/environment.h"

#include "support/fixture.h"

namespace quendril::testing {
namespace {

class EnvironmentTest : public QuendrilTest {};

TEST_F(EnvironmentTest, EachRuleSetMatchesAndTrimsItsOwnWay) {
  using R = EnvironmentRules;
  struct Case {
    std::vector<std::string> environment;
    const char* name;
    R rules;
    std::optional<std::string> value;
  } cases[] = {
      // What every rule set shares: order, the end at the first empty entry,
      // the name before the first "=" without its trailing blanks.
      {{"A=1", "", "B=2"}, "B", R::kReference, std::nullopt},
      {{"A=1", "", "B=2"}, "B", R::kVerbatim, std::nullopt},
      {{"PATH=/a", "", "PATH=/b"}, "PATH", R::kSearchPath, "/a"},
      {{"NOEQUALS", "A  =x=y"}, "A", R::kVerbatim, "x=y"},
      {{"NOEQUALS"}, "NOEQUALS", R::kReference, std::nullopt},
      // References: exact case, the first non-empty value, trimmed.
      {{"A=", "A=  v  ", "A=w"}, "A", R::kReference, "v"},
      {{"a=low"}, "A", R::kReference, std::nullopt},
      {{"A=  "}, "A", R::kReference, std::nullopt},
      // The search path: any case, the last match even when empty, leading blanks go.
      {{"PATH=/a", "path=  /b "}, "PATH", R::kSearchPath, "/b "},
      {{"PATH=/a", "Path="}, "PATH", R::kSearchPath, ""},
      {{"PATHEXT=.COM"}, "PATH", R::kSearchPath, std::nullopt},
      // Verbatim: exact case, the first match, the value untouched.
      {{"R= /tmp/x ", "R=/other"}, "R", R::kVerbatim, " /tmp/x "},
      {{"R=", "R=/other"}, "R", R::kVerbatim, ""},
      {{"r=/low"}, "R", R::kVerbatim, std::nullopt},
  };
  int row = 0;
  for (const Case& c : cases) {
    SetEnvironment(c.environment);
    EXPECT_EQ(FindEnvironmentValue(c.name, c.rules), c.value) << "case " << row;
    EXPECT_EQ(LookUpEnvironment(c.name, c.rules), c.value.value_or("")) << "case " << row;
    ++row;
  }
}

}  // namespace
}  // namespace quendril::testing
