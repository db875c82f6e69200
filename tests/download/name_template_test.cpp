// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "download/name_template.h"

namespace torvane::download {
namespace {

NameFields lesson(std::string name, int index = 7, std::string lesson_id = "2200000006") {
  return NameFields{"1234567", index, std::move(name), std::move(lesson_id), "mp4-shd", "mp4"};
}

TEST(NameTemplate, ExpandsFieldsIntoSafeRelativePaths) {
  const std::string long_cjk = [] {
    std::string name;
    for (int i = 0; i < 100; ++i) name += "课";  // 300 bytes
    return name;
  }();
  const struct {
    const char* name_template;
    std::string lesson_name;
    std::string path;
  } cases[] = {
      {"{course_id}/{index:03} {name}.{ext}", "第一课", "1234567/007 第一课.mp4"},
      {"{index:3}-{lesson_id}-{quality}.{ext}", "x", "007-2200000006-mp4-shd.mp4"},
      {"{index}.{ext}", "x", "7.mp4"},
      {"{{{index}}}.{ext}", "x", "{7}.mp4"},
      {"a\\b//c/{name}.{ext}", "x", "a/b/c/x.mp4"},
      // An empty name takes the space before it along.
      {"{index:02} {name}.{ext}", "", "07.mp4"},
      // Fields cannot add folders or climb out of the output folder.
      {"{name}.{ext}", "../../etc/passwd", ".._.._etc_passwd.mp4"},
      {"{name}/{index}.{ext}", "..", "_/7.mp4"},
      // Windows' device names, reserved characters, trailing dots and spaces.
      {"{name}", "CON", "_CON"},
      {"{name}.{ext}", "nul", "_nul.mp4"},
      {"{name}/x.{ext}", "com1. ", "_com1/x.mp4"},
      {"{name}.{ext}", "a<b>c:d\"e|f?g*h\x01i", "a_b_c_d_e_f_g_h_i.mp4"},
      {"{name}. .{ext}", "x", "x. .mp4"},
      {"{name}", "ends with dots...", "ends with dots"},
      // Mixed scripts pass unchanged.
      {"{name}.{ext}", "Ünïcödé 中文 русский 😀", "Ünïcödé 中文 русский 😀.mp4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name_template);
    std::string error;
    const std::optional<NameTemplate> parsed = NameTemplate::parse(c.name_template, error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->expand(lesson(c.lesson_name)), c.path);
  }

  // A file name whose stem comes out empty, or would only be dots and spaces, shows the lesson
  // ID instead, or the lesson number when the ID is no better; its extension stays.
  const struct {
    const char* name_template;
    std::string lesson_name;
    std::string lesson_id;
    std::string path;
  } unnamed[] = {
      {"{name}.{ext}", "", "2200000006", "2200000006.mp4"},
      {"{name}", "", "2200000006", "2200000006"},
      {"{name}.{ext}", "...", "2200000006", "2200000006.mp4"},
      {"{name} .{ext}", "  ", "2200000006", "2200000006.mp4"},
      {"{course_id}/{name}.{ext}", "", "2200000006", "1234567/2200000006.mp4"},
      {"{name}.{ext}", "", "", "7.mp4"},
      {"{name}.{ext}", "", "..", "7.mp4"},
      {"{name}.{lesson_id}", "", "", "7"},
      // A stem that holds something visible is kept as it is.
      {"{name}.{ext}", ".x", "2200000006", ".x.mp4"},
  };
  for (const auto& c : unnamed) {
    SCOPED_TRACE(c.name_template + std::string(" ") + c.lesson_name);
    std::string error;
    const std::optional<NameTemplate> parsed = NameTemplate::parse(c.name_template, error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->expand(lesson(c.lesson_name, 7, c.lesson_id)), c.path);
  }

  // A name past 255 bytes is cut at a character, keeping its extension.
  std::string error;
  const std::string cut =
      NameTemplate::parse("{name}.{ext}", error)->expand(lesson(long_cjk + "x"));
  EXPECT_LE(cut.size(), 255u);
  EXPECT_TRUE(cut.ends_with("课.mp4")) << cut;
}

TEST(NameTemplate, DefaultPadsTheIndexToTheLessonCount) {
  EXPECT_EQ(NameTemplate::default_for(9).expand(lesson("a", 3)), "1234567/03 a.mp4");
  EXPECT_EQ(NameTemplate::default_for(2000).expand(lesson("a", 3)), "1234567/0003 a.mp4");
}

TEST(NameTemplate, RefusesTemplatesThatCannotWork) {
  for (const char* bad : {"", "/abs/{name}", "\\abs", "C:{name}", "../{name}", "a/./b", "{title}",
                          "{name", "name}", "{name:03}", "{index:x}", "{index:99}", "//"}) {
    SCOPED_TRACE(bad);
    std::string error;
    EXPECT_FALSE(NameTemplate::parse(bad, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(UniquePaths, TwoLessonsNeverShareAPath) {
  UniquePaths paths;
  EXPECT_EQ(paths.claim("c/01 a.mp4"), "c/01 a.mp4");
  EXPECT_EQ(paths.claim("c/01 A.mp4"), "c/01 A (2).mp4");  // Windows ignores letter case
  EXPECT_EQ(paths.claim("d/01 a.mp4"), "d/01 a.mp4");      // another folder
  EXPECT_EQ(paths.claim("C/01 a.mp4"), "C/01 a (3).mp4");
  EXPECT_EQ(paths.claim("01 a.mp4"), "01 a.mp4");
  // Folders are the same whatever the letter case, in any script.
  EXPECT_EQ(paths.claim("École/a.mp4"), "École/a.mp4");
  EXPECT_EQ(paths.claim("école/A.mp4"), "école/A (2).mp4");
}

}  // namespace
}  // namespace torvane::download
