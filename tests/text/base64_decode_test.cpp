// SPDX-License-Identifier: MIT
#include "text/base64_decode.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "runtime/pending_events.h"

namespace torvane::text {
namespace {

// Copies the characters only, with no terminator.
Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

struct Case {
  const char* name;
  std::string input;
  bool strip;
  Bytes expected;
};

// SCOPED_TRACE names the encoded input in any failure message.
TEST(Base64Decode, StandardVectors) {
  // RFC 4648, section 10.
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"},
      {"Zm9vYmE=", "fooba"},
      {"Zm9vYmFy", "foobar"},
  };
  for (const auto& [encoded, decoded] : vectors) {
    SCOPED_TRACE(encoded);
    EXPECT_EQ(base64_decode(encoded), bytes(decoded));
  }
}

// The strip flag matters only for unpadded input. "SGVsbG8" has seven digits and gives six bytes,
// the last zero, unless stripped. "QQ" gives three bytes, or one when stripped. Padding ends a
// group, but decoding goes on after it, as the "early stop" case shows.
TEST(Base64Decode, OddCasesOfTheGroupAlgorithm) {
  const Case cases[] = {
      {"padded", "SGVsbG8=", false, bytes("Hello")},
      {"spaces removed", "SGVs bG8=", false, bytes("Hello")},
      {"full-width spaces removed",
       "SGVs\xA1\xA1"
       "bG8=",
       false, bytes("Hello")},
      {"CR LF pairs removed", "SGVs\r\nbG8=", false, bytes("Hello")},
      {"space between CR and LF makes a pair", "SGVs\r \nbG8=", false, bytes("Hello")},
      {"one byte", "QQ==", false, {0x41}},
      {"no padding keeps zeros", "SGVsbG8", false, {0x48, 0x65, 0x6C, 0x6C, 0x6F, 0x00}},
      {"no padding, zeros stripped", "SGVsbG8", true, bytes("Hello")},
      {"two digits", "QQ", false, {0x41, 0x00, 0x00}},
      {"two digits, zeros stripped", "QQ", true, {0x41}},
      {"empty", "", false, {}},
      {"early stop inside the text", "QQ==QQ==", false, {0x41, 0x0F, 0x40, 0x41}},
      {"stop at the first position of the last group", "QUJD=", false, {0x41, 0x42}},
      {"lone stop character", "=", false, {}},
      {"lone LF stays and stops a group", "QQ\n=", false, {0x41}},
      {"tab stops a group", "\tQQ=", false, {}},
      {"letters compare exactly", "qq==", false, {0xAA}},
      {"two-byte character stops its group", "Q\xB0\xA1Q", false, {}},
      {"lead byte at the end", "QUJD\xB0", false, {0x41, 0x42}},
      {"the text ends at its first zero byte", std::string("QQ\0=", 4), false, {0x41, 0x00, 0x00}},
      {"nothing after a leading zero byte", std::string("\0QQ==", 5), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(base64_decode(c.input, c.strip), c.expected);
  }
}

// 500000 groups of four digits give 3 bytes each, 1500000 in all. The last byte shows the final
// group was not dropped.
TEST(Base64Decode, LongInputDecodesFully) {
  std::string encoded;
  for (int i = 0; i < 500000; ++i) {
    encoded += "QUJD";
  }
  const Bytes decoded = base64_decode(encoded);
  ASSERT_EQ(decoded.size(), 1500000u);
  EXPECT_EQ(decoded[1499999], 'C');
}

// Kept at file scope so the hook's lambda reaches it without capturing anything.
int hook_calls = 0;

// The hook fires once per group of up to four digits, a partial last group included. The
// 8-character input has two groups, the 10-character one has three, and the empty one has none.
TEST(Base64Decode, LetsPendingEventsRunOncePerGroup) {
  const std::pair<std::string, int> cases[] = {{"", 0}, {"SGVsbG8=", 2}, {"QUJDQUJDQQ", 3}};
  runtime::set_pending_events_hook([] { ++hook_calls; });
  for (const auto& [text, groups] : cases) {
    SCOPED_TRACE(text);
    hook_calls = 0;
    (void)base64_decode(text);
    EXPECT_EQ(hook_calls, groups);
  }
  // The hook is cleared here, and EXPECT failures do not skip this line, so later tests run
  // without the counter.
  runtime::set_pending_events_hook(nullptr);
}

}  // namespace
}  // namespace torvane::text
