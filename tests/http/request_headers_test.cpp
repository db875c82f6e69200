// SPDX-License-Identifier: MIT
#include "http/request_headers.h"

#include <gtest/gtest.h>

namespace torvane::http {
namespace {

// The defaults, in the order the block appends them after the caller's lines.
constexpr const char* kUserAgent =
    "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)\r\n";
constexpr const char* kAccept = "Accept: text/html, application/xhtml+xml, */*\r\n";
constexpr const char* kEncoding = "Accept-Encoding: gbk, GB2312\r\n";
constexpr const char* kLanguage = "Accept-Language: zh-cn\r\n";
constexpr const char* kContentType = "Content-Type: application/x-www-form-urlencoded\r\n";
constexpr const char* kCache = "Cache-Control: no-cache\r\n";

struct BlockCase {
  const char* name;
  const char* extra;
  // A null pointer and an empty jar differ in type of input, yet both send no Cookie line.
  const char* jar;  // null: no jar supplied
  std::string block;
};

// Caller lines come first, each ended with CRLF, then each default the caller did not already
// supply. A Cookie line from a non-empty jar comes last unless the caller gave one. Whether a
// default counts as supplied is not a plain name match: lower-case user-agent suppresses its
// default but lower-case content-type does not. Content-Type without a space suppresses,
// User-Agent without a space does not, and X-Accept suppresses Accept because it contains the
// searched text.
TEST(BuildHeaderBlock, CallerLinesFirstThenMissingDefaults) {
  const std::string all =
      std::string(kUserAgent) + kAccept + kEncoding + kLanguage + kContentType + kCache;
  const BlockCase cases[] = {
      {"no caller lines", "", nullptr, all},
      {"caller line ends with CRLF", "X-A: 1", nullptr, "X-A: 1\r\n" + all},
      {"user-agent in lower case suppresses the default", "user-agent: me", nullptr,
       std::string("user-agent: me\r\n") + kAccept + kEncoding + kLanguage + kContentType + kCache},
      {"content-type in lower case does not", "content-type: text/plain", nullptr,
       "content-type: text/plain\r\n" + all},
      {"Content-Type without a space still suppresses", "Content-Type:text/plain", nullptr,
       std::string("Content-Type:text/plain\r\n") + kUserAgent + kAccept + kEncoding + kLanguage +
           kCache},
      {"a name that contains the search text", "X-Accept: 1", nullptr,
       std::string("X-Accept: 1\r\n") + kUserAgent + kEncoding + kLanguage + kContentType + kCache},
      {"User-Agent without a space does not", "User-Agent:me", nullptr, "User-Agent:me\r\n" + all},
      {"a jar is sent as a Cookie line", "", "a=1; b=2", all + "Cookie: a=1; b=2\r\n"},
      {"an empty jar sends no Cookie line", "", "", all},
      {"a caller Cookie line wins over the jar", "cookie: c=3", "a=1", "cookie: c=3\r\n" + all},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The jar must outlive the call because only a pointer to it is passed.
    const text::Text jar = c.jar ? c.jar : "";
    EXPECT_EQ(build_header_block(c.extra, c.jar ? &jar : nullptr), c.block);
  }
}

TEST(BuildHeaderBlock, TextsEndAtTheirFirstZeroByte) {
  // Both the extra text and the jar stop at their first zero byte, so X-B and b=2 after it are
  // never sent, though the lengths given include them.
  const text::Text jar("a=1\0b=2", 7);
  EXPECT_EQ(build_header_block(std::string_view("X-A: 1\0X-B: 2", 13), &jar),
            std::string("X-A: 1\r\n") + kUserAgent + kAccept + kEncoding + kLanguage +
                kContentType + kCache + "Cookie: a=1\r\n");
}

// Names match in any case. A later line replaces the earlier header and keeps its own spelling. A
// line with an empty value, such as "X-A:", removes the header instead of storing it.
TEST(HeaderLines, AddsOrReplacesByNameInAnyCase) {
  HeaderLines lines;
  ASSERT_TRUE(lines.add_or_replace("content-type: text/plain\r\nX-A: 1\r\n"));
  ASSERT_TRUE(lines.add_or_replace("Content-Type: application/x-www-form-urlencoded\r\n"));
  ASSERT_TRUE(lines.add_or_replace("X-A:\r\nX-B: 2"));
  EXPECT_EQ(lines.lines(), (std::vector<std::string>{
                               "Content-Type: application/x-www-form-urlencoded", "X-B: 2"}));
  EXPECT_TRUE(lines.contains("x-b"));
  EXPECT_FALSE(lines.contains("X-A"));
}

// Refused: a line with no colon or with an empty name, a bare CR or LF inside the block, a doubled
// CR before LF, and a zero byte. One bad line refuses the whole block, so the good X-A line before
// it is not kept either.
TEST(HeaderLines, RejectsALineWithoutANameOrWithABreakOfItsOwn) {
  const std::string_view blocks[] = {
      "no colon here",  ": value",      "X-A: 1\r\nbroken",     "X-A: 1\rX-B: 2",
      "X-A: 1\nX-B: 2", "X-A: 1\r\r\n", {"X-A: 1\0X-B: 2", 13},
  };
  for (const std::string_view block : blocks) {
    SCOPED_TRACE(::testing::PrintToString(std::string(block)));
    HeaderLines lines;
    EXPECT_FALSE(lines.add_or_replace(block));
    EXPECT_TRUE(lines.lines().empty());
  }
}

}  // namespace
}  // namespace torvane::http
