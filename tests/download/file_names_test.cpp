// SPDX-License-Identifier: MIT
#include "download/file_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace torvane::download {
namespace {

// True when no character of the UTF-8 text is cut short.
bool is_whole_utf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

std::string repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(SafeFileName, MakesOneCreatablePathComponent) {
  struct Case {
    std::string name;
    std::string safe;
  };
  const Case cases[] = {
      {"01 第一课：开始学习.mp4", "01 第一课：开始学习.mp4"},  // full-width colon is fine
      {"a<b>c:d\"e/f\\g|h?i*j\x1Fk\x7Fl.mp4", "a_b_c_d_e_f_g_h_i_j_k_l.mp4"},
      {"../../etc/passwd", ".._.._etc_passwd"},
      {"Intro...", "Intro"},
      {"Intro . .", "Intro"},
      {"a.mp4. ", "a.mp4"},
      {"", "_"},
      {".", "_"},
      {"..", "_"},
      {"  ", "_"},
      {"CON", "_CON"},
      {"con.mp4", "_con.mp4"},
      {"Nul.tar.gz", "_Nul.tar.gz"},
      {"AUX .txt", "_AUX .txt"},
      {"prn.", "_prn"},
      {"COM1.flv", "_COM1.flv"},
      {"lpt9", "_lpt9"},
      {"COM0", "_COM0"},
      {"COM\xC2\xB9.mp4", "_COM\xC2\xB9.mp4"},  // COM¹
      {"conin$", "_conin$"},
      {"CONOUT$.log", "_CONOUT$.log"},
      {"CONSOLE.mp4", "CONSOLE.mp4"},
      {"COM10.mp4", "COM10.mp4"},
      {"LPT.mp4", "LPT.mp4"},
      {"xCON.mp4", "xCON.mp4"},
      {"01 CON.mp4", "01 CON.mp4"},
      {".hidden", ".hidden"},
      // Bidirectional controls would show the name reversed ("\u202Ethe.exe" as exe.eht);
      // C1 controls act on terminals. Each becomes one '_'.
      {"a\xE2\x80\xAE"
       "4pm.exe",
       "a_4pm.exe"},                                                           // U+202E
      {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD.mp4", "____.mp4"},    // U+202A-D
      {"\xE2\x81\xA6x\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9.mp4", "_x___.mp4"},  // U+2066-9
      {"\xE2\x80\x8Ex\xE2\x80\x8F\xD8\x9C.mp4", "_x__.mp4"},                   // LRM, RLM, ALM
      {"a\xC2\x9B[2J\xC2\x85.mp4", "a_[2J_.mp4"},                              // U+009B, U+0085
      // Their neighbours stay.
      {"\xE2\x80\x94\xE2\x80\xAF\xE2\x81\xA5\xD8\x9B\xC2\xA0.mp4",
       "\xE2\x80\x94\xE2\x80\xAF\xE2\x81\xA5\xD8\x9B\xC2\xA0.mp4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(safe_file_name(c.name), c.safe);
  }
}

TEST(SafeFileName, LongNamesAreCutAtACharacterKeepingTheExtension) {
  struct Case {
    std::string name;
    std::string extension;  // expected at the end
  };
  const Case cases[] = {
      // 100 CJK characters: 300 bytes of UTF-8.
      {"01 " + repeat("课", 100) + ".mp4", ".mp4"},
      // 1, 2, 3 and 4 byte characters, so the cut lands inside one whichever the offset.
      {repeat("a\xC3\xA9\xE8\xAF\xBE\xF0\x9F\x98\x80", 40) + ".flv", ".flv"},
      {repeat("x", 300), ""},
      // Not an extension: too long, or not letters and digits.
      {repeat("x", 300) + "." + repeat("y", 20), ""},
      {"第1.5" + repeat("节", 100), ""},
      // Cutting may leave dots or spaces at the end; they go too.
      {repeat("x", static_cast<int>(kMaxSavedNameBytes) - 1) + " .. yyy", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string safe = safe_file_name(c.name);
    EXPECT_LE(safe.size(), kMaxSavedNameBytes);
    EXPECT_GT(safe.size(), kMaxSavedNameBytes - 8);
    EXPECT_TRUE(is_whole_utf8(safe));
    EXPECT_EQ(safe.substr(safe.size() - c.extension.size()), c.extension);
    EXPECT_EQ(c.name.compare(0, safe.size() - c.extension.size(), safe, 0,
                             safe.size() - c.extension.size()),
              0)
        << "the start of the name is kept";
    EXPECT_NE(safe.back(), '.');
    EXPECT_NE(safe.back(), ' ');
  }
  EXPECT_EQ(safe_file_name("x a", 2), "x");
  EXPECT_EQ(safe_file_name("CON", 3), "_CO");
}

TEST(UniqueFileNames, SameNamesGetNumbersWithinTheLimit) {
  UniqueFileNames names;
  EXPECT_EQ(names.claim("a.mp4"), "a.mp4");
  EXPECT_EQ(names.claim("a.mp4"), "a (2).mp4");
  EXPECT_EQ(names.claim("A.MP4"), "A (3).MP4");  // Windows ignores letter case
  EXPECT_EQ(names.claim("a (2).mp4"), "a (2) (2).mp4");
  EXPECT_EQ(names.claim("b"), "b");
  EXPECT_EQ(names.claim("b"), "b (2)");
  EXPECT_EQ(names.claim("b (3)"), "b (3)");
  EXPECT_EQ(names.claim("b"), "b (4)");  // (3) is taken already

  // A long name makes room for the number by cutting its stem, never a character.
  const std::string longest = repeat("课", 80) + ".mp4";  // 244 bytes
  std::set<std::string> seen;
  for (int i = 0; i < 12; ++i) {
    const std::string claimed = names.claim(longest).value_or("");
    SCOPED_TRACE(claimed);
    EXPECT_LE(claimed.size(), kMaxSavedNameBytes);
    EXPECT_TRUE(is_whole_utf8(claimed));
    EXPECT_EQ(claimed.substr(claimed.size() - 4), ".mp4");
    EXPECT_TRUE(seen.insert(claimed).second);
  }
  EXPECT_TRUE(seen.count(repeat("课", 79) + " (2).mp4"));
  EXPECT_TRUE(seen.count(repeat("课", 78) + " (12).mp4"));
}

TEST(UniqueFileNames, LetterCaseIsIgnoredInEveryScript) {
  struct Case {
    const char* first;
    const char* second;
    const char* second_claimed;  // the second name as handed out
  };
  const Case cases[] = {
      {"École.mp4", "école.mp4", "école (2).mp4"},
      {"ÄRGER.flv", "ärger.flv", "ärger (2).flv"},
      {"Урок 1.mp4", "УРОК 1.mp4", "УРОК 1 (2).mp4"},
      {"ΑΘΉΝΑ", "αθήνα", "αθήνα (2)"},
      {"\xEF\xBC\xA1.mp4", "\xEF\xBD\x81.mp4", "\xEF\xBD\x81 (2).mp4"},  // full-width A, a
      {"Ǆ.mp4", "ǆ.mp4", "ǆ (2).mp4"},
      // Different names stay apart.
      {"第一课.mp4", "第二课.mp4", "第二课.mp4"},
      {"e.mp4", "é.mp4", "é.mp4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    UniqueFileNames names;
    EXPECT_EQ(names.claim(c.first), c.first);
    EXPECT_EQ(names.claim(c.second), c.second_claimed);
  }
}

}  // namespace
}  // namespace torvane::download
