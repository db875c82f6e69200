// SPDX-License-Identifier: MIT
#include "download/long_path_win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace torvane::download {
namespace {

// Wine opens paths past 260 characters without the prefix, so the conversion is checked here
// as text: what Windows itself would be given.
TEST(LongPath, GivesTheFullPathWithThePrefixThatLiftsTheLimit) {
  // Relative cases are expected to resolve against the working folder, so a separator is added to
  // join them.
  std::wstring cwd = std::filesystem::current_path().wstring();
  if (!cwd.ends_with(L'\\')) cwd += L'\\';
  // Thirty folder names of 11 characters each, plus the drive and the file name, come to 348
  // characters. That is past the 260-character limit, and the expected form has backslashes and
  // the prefix.
  std::string deep = "D:";
  std::wstring deep_wide = L"\\\\?\\D:";
  for (int i = 0; i < 30; ++i) {
    deep += "/folder-" + std::to_string(100 + i);
    deep_wide += L"\\folder-" + std::to_wstring(100 + i);
  }
  deep += "/lesson.mp4.part";
  deep_wide += L"\\lesson.mp4.part";
  ASSERT_GT(deep.size(), 300u);

  struct Case {
    std::string path;
    std::wstring expected;
  };
  // Cases cover forward slashes, resolving "." and "..", relative paths, UNC shares becoming
  // "UNC", paths that already have a prefix, and device paths that are left as given.
  const Case cases[] = {
      {"C:\\videos\\a.mp4", L"\\\\?\\C:\\videos\\a.mp4"},
      {"C:/videos/a.mp4", L"\\\\?\\C:\\videos\\a.mp4"},
      {"C:\\videos\\.\\old\\..\\a.mp4", L"\\\\?\\C:\\videos\\a.mp4"},
      {"C:/下载/第一课.mp4", L"\\\\?\\C:\\\u4e0b\u8f7d\\\u7b2c\u4e00\u8bfe.mp4"},
      {"lessons/a.mp4", L"\\\\?\\" + cwd + L"lessons\\a.mp4"},
      {"a.mp4", L"\\\\?\\" + cwd + L"a.mp4"},
      {"\\\\server\\share\\videos\\a.mp4", L"\\\\?\\UNC\\server\\share\\videos\\a.mp4"},
      {"//server/share/videos/a.mp4", L"\\\\?\\UNC\\server\\share\\videos\\a.mp4"},
      {"\\\\?\\C:\\videos\\a.mp4", L"\\\\?\\C:\\videos\\a.mp4"},
      {"\\\\?\\UNC\\server\\share\\a.mp4", L"\\\\?\\UNC\\server\\share\\a.mp4"},
      {"\\\\.\\C:\\a.mp4", L"\\\\.\\C:\\a.mp4"},
      {deep, deep_wide},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(long_path(c.path), c.expected);
  }
}

TEST(LongPath, TextRoundTripsThroughUtf16) {
  // The emoji needs a UTF-16 surrogate pair, and the empty text must also come back empty.
  const std::string texts[] = {"", "a.mp4", "第一课 😀.mp4"};
  for (const std::string& text : texts) {
    EXPECT_EQ(utf8_from_wide(wide_from_utf8(text)), text);
  }
  // Each of these CJK characters is a single UTF-16 unit.
  EXPECT_EQ(wide_from_utf8("第一课"), L"\u7b2c\u4e00\u8bfe");
}

}  // namespace
}  // namespace torvane::download
