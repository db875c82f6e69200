// SPDX-License-Identifier: MIT
#include "http/cookies.h"

#include <gtest/gtest.h>

namespace torvane::http {
namespace {

// jar and fresh are the inputs. merged is both the jar afterwards and the return value.
// fresh_after is what merge_cookies leaves in fresh, which it rewrites too.
struct MergeCase {
  const char* jar;
  const char* fresh;
  const char* merged;
  const char* fresh_after;
};

TEST(MergeCookies, MergesAsTheCookieRulesSay) {
  // In the cases, fresh cookies come first, then jar cookies whose names fresh did not set. A
  // value of "deleted" (lower case only) removes the cookie from the result. Names compare
  // case-sensitively. Spaces, including the full-width ones, are removed. fresh is rejoined with
  // ";" and no space. Exact repeats collapse, but a later jar item reusing a name is dropped. An
  // empty item survives in the middle or at the start, but not at the end.
  const MergeCase cases[] = {
      {"a=1; b=2", "b=3", "b=3; a=1", "b=3"},
      {"a=1; b=2", "a=deleted", "b=2", "a=deleted"},
      {"a=1; b=deleted", "", "a=1", ""},
      {"a=1; b=2", "", "a=1; b=2", ""},
      {"", "x=1; y=2", "x=1; y=2", "x=1;y=2"},
      {"a=1; b=2", "a=deleted; b=deleted", "", "a=deleted;b=deleted"},
      {"", "a=1; a=1", "a=1", "a=1;a=1"},
      {"", "a=1; a=2", "a=1; a=2", "a=1;a=2"},
      {"a=1; a=2", "", "a=1", ""},
      {"a=x y", "", "a=xy", ""},
      {"a=x\xA1\xA1y", "b=\xA1\xA1z ", "b=z; a=xy", "b=z"},  // full-width spaces
      {"A=1", "a=2", "a=2; A=1", "a=2"},
      {"a=1", "a=DELETED", "a=DELETED", "a=DELETED"},
      {"flag; a=1", "flag", "flag; a=1", "flag"},
      {"a=1;;b=2", "", "a=1; ; b=2", ""},
      {";a=1", "", "; a=1", ""},
      {"a=1;", "", "a=1", ""},
      {"a=1; b=2; c=3", "c=9; a=deleted", "c=9; b=2", "c=9;a=deleted"},
      {"\xD6\xD0=\xCE\xC4", "", "\xD6\xD0=\xCE\xC4", ""},  // a GBK name and value
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(std::string(c.jar) + " + " + c.fresh);
    Text jar = c.jar;
    Text fresh = c.fresh;
    const Text returned = merge_cookies(jar, fresh);
    EXPECT_EQ(jar, c.merged);
    EXPECT_EQ(returned, c.merged);
    EXPECT_EQ(fresh, c.fresh_after);
  }
}

TEST(MergeCookies, EachTextEndsAtItsFirstZeroByte) {
  // Explicit lengths keep the zero bytes. Everything after the first zero in each text is ignored,
  // so jar ends at "z" and fresh is just "c=3".
  Text jar("a=1; z\0=9; b=2", 14);
  Text fresh("c=3\0; a=deleted", 15);
  const Text returned = merge_cookies(jar, fresh);
  EXPECT_EQ(jar, "c=3; a=1; z");
  EXPECT_EQ(returned, jar);
  EXPECT_EQ(fresh, "c=3");
}

// No time is measured; the test only has to finish. All 20000 new cookies must still precede all
// 20000 old ones in order.
TEST(MergeCookies, ThousandsOfCookiesMergeQuickly) {
  Text jar, fresh;
  for (int i = 0; i < 20000; ++i) {
    jar += "old" + std::to_string(i) + "=v; ";
    fresh += "new" + std::to_string(i) + "=v; ";
  }
  merge_cookies(jar, fresh);
  EXPECT_TRUE(jar.starts_with("new0=v; new1=v; "));
  EXPECT_TRUE(jar.ends_with("; old19998=v; old19999=v"));
  EXPECT_NE(jar.find("new19999=v; old0=v; "), std::string::npos);
}

TEST(CookieName, IsTheTrimmedTextBeforeTheFirstEquals) {
  // The name is the text before the first '=', with ASCII and full-width spaces trimmed. An item
  // with no '=' is its whole trimmed text.
  const std::pair<const char*, const char*> cases[] = {
      {"a=1", "a"},
      {" a =1=2", "a"},
      {"flag", "flag"},
      {" flag ", "flag"},
      {"=x", ""},
      {"", ""},
      {"\xA1\xA1n\xA1\xA1=v", "n"},
  };
  for (const auto& [item, name] : cases) {
    SCOPED_TRACE(item);
    EXPECT_EQ(cookie_name(item), name);
  }
}

TEST(CookieLists, FindAndNameLookups) {
  const std::vector<Text> list = {"a=1", "b=2", "", "a=1"};
  // find_in_list gives the 1-based position of the first exact match, so "a=1" is 1 and "" is 3,
  // or -1 when absent. has_cookie_named compares names case-sensitively, and an empty item has the
  // empty name.
  EXPECT_EQ(find_in_list(list, "a=1"), 1);
  EXPECT_EQ(find_in_list(list, ""), 3);
  EXPECT_EQ(find_in_list(list, "c"), -1);
  EXPECT_EQ(find_in_list({}, "c"), -1);
  EXPECT_TRUE(has_cookie_named(list, "b"));
  EXPECT_TRUE(has_cookie_named(list, ""));
  EXPECT_FALSE(has_cookie_named(list, "B"));
  EXPECT_FALSE(has_cookie_named({}, "a"));
}

TEST(UniqueJoin, DropsRepeatedPieces) {
  // Pieces split on the separator keep the first copy of each, including a repeated empty piece. A
  // trailing separator adds no empty piece.
  EXPECT_EQ(unique_join("a; b; a; c; b", "; "), "a; b; c");
  EXPECT_EQ(unique_join("a; ; ; b", "; "), "a; ; b");
  EXPECT_EQ(unique_join("", "; "), "");
  EXPECT_EQ(unique_join("a; ", "; "), "a");
  EXPECT_EQ(unique_join("x", "; "), "x");
}

}  // namespace
}  // namespace torvane::http
