// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "download/file_suffixes.h"
#include "download/name_template.h"
#include "download/unique_paths.h"

namespace torvane::download {
namespace {

namespace fs = std::filesystem;

NameFields lesson(std::string name, int index = 7, std::string lesson_id = "2200000006") {
  return NameFields{"1234567", index, std::move(name), std::move(lesson_id), "mp4-shd", "mp4"};
}

std::string repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

fs::path utf8_path(std::string_view utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// A folder of its own, removed with everything in it when the test ends.
class TempFolder {
 public:
  TempFolder()
      : path_(fs::path(::testing::TempDir()) /
              ("torvane-names-" + std::to_string(std::random_device{}()))) {
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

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

  // A name past the limit is cut at a character, keeping its extension.
  std::string error;
  const std::string cut =
      NameTemplate::parse("{name}.{ext}", error)->expand(lesson(long_cjk + "x"));
  EXPECT_LE(cut.size(), kMaxSavedNameBytes);
  EXPECT_TRUE(cut.ends_with("课.mp4")) << cut;
}

// A long lesson name is cut so that every file a download writes for it, the longest being its
// ".part.meta", fits in one path component on Linux (255 bytes) and Windows (255 UTF-16 units),
// numbered names as well.
TEST(NameTemplate, LongNamesLeaveRoomForTheFilesOfTheirDownload) {
  const struct {
    const char* what;
    std::string name;
  } cases[] = {
      {"300 ASCII bytes", repeat("a", 300)},
      {"100 CJK characters, 300 bytes", repeat("课", 100)},
      {"1 to 4 bytes a character", repeat("a\xC3\xA9\xE8\xAF\xBE\xF0\x9F\x98\x80", 30)},
  };
  const TempFolder folder;
  std::string error;
  const std::optional<NameTemplate> name_template =
      NameTemplate::parse("{course_id}/{index:03} {name}.{ext}", error);
  ASSERT_TRUE(name_template) << error;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UniquePaths paths;
    const std::string path = name_template->expand(lesson(c.name));
    const std::string files[] = {*paths.claim(path), *paths.claim(path)};
    EXPECT_EQ(files[0], path);
    for (const std::string& file : files) {
      SCOPED_TRACE(file);
      ASSERT_EQ(file.rfind("1234567/007 ", 0), 0u);
      const std::string name = file.substr(file.find('/') + 1);
      EXPECT_LE(name.size() + kPartMetaSuffix.size(), kMaxFileNameBytes);
      ASSERT_TRUE(name.ends_with(".mp4"));
      // The start of the lesson name is kept up to a character boundary.
      const std::string kept = name.substr(
          4, name.find(" (") == std::string::npos ? name.size() - 8 : name.find(" (") - 4);
      EXPECT_GT(kept.size(), 200u);
      EXPECT_EQ(c.name.compare(0, kept.size(), kept), 0);
      EXPECT_NE(static_cast<unsigned char>(c.name[kept.size()]) & 0xC0, 0x80);

      const fs::path meta = folder.path() / utf8_path(name + std::string(kPartMetaSuffix));
      std::ofstream(meta, std::ios::binary) << "meta";
      std::error_code error_code;
      EXPECT_EQ(fs::file_size(meta, error_code), 4u) << error_code.message();
    }
    EXPECT_NE(files[0], files[1]);
    EXPECT_TRUE(files[1].ends_with(" (2).mp4"));
  }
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
  // Without a look at the disk every name is free.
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

// Names on disk are the caller's to judge, lesson by lesson; the paths handed out take the first
// name that is free there and not handed out before.
TEST(UniquePaths, NamesThatAreNotFreeOnDiskAreSkipped) {
  std::vector<std::pair<std::string, std::string>> asked;  // path, lesson ID
  // "c/intro.mp4" is on disk already, as lesson B's; nothing else is.
  const NameIsFree name_is_free = [&](const std::string& path, const NameFields& fields) {
    asked.emplace_back(path, fields.lesson_id);
    return path != "c/intro.mp4" || fields.lesson_id == "B";
  };
  UniquePaths paths;
  EXPECT_EQ(paths.claim("c/intro.mp4", lesson("intro", 1, "A1"), name_is_free), "c/intro (2).mp4");
  EXPECT_EQ(paths.claim("c/intro.mp4", lesson("intro", 2, "A2"), name_is_free), "c/intro (3).mp4");
  // The lesson the file on disk is kept for gets it.
  EXPECT_EQ(paths.claim("c/intro.mp4", lesson("intro", 3, "B"), name_is_free), "c/intro.mp4");
  // Names handed out in this run are not asked about.
  const std::vector<std::pair<std::string, std::string>> expected = {{"c/intro.mp4", "A1"},
                                                                     {"c/intro (2).mp4", "A1"},
                                                                     {"c/intro.mp4", "A2"},
                                                                     {"c/intro (3).mp4", "A2"},
                                                                     {"c/intro.mp4", "B"}};
  EXPECT_EQ(asked, expected);

  // Letter case: a name free on disk but handed out in another case is not given again.
  EXPECT_EQ(paths.claim("C/INTRO.MP4", lesson("INTRO", 4, "D"), name_is_free), "C/INTRO (4).MP4");
  EXPECT_EQ(paths.claim("c/Intro (2).mp4", lesson("Intro (2)", 5, "E"), name_is_free),
            "c/Intro (2) (2).mp4");
}

TEST(UniquePaths, ThePredicateSeesTheLessonsFields) {
  std::vector<NameFields> seen;
  const NameIsFree name_is_free = [&](const std::string&, const NameFields& fields) {
    seen.push_back(fields);
    return true;
  };
  UniquePaths paths;
  NameFields fields = lesson("第一课", 12, "2200000012");
  fields.quality = "flv-hd";
  fields.ext = "flv";
  EXPECT_EQ(paths.claim("1234567/12 第一课.flv", fields, name_is_free), "1234567/12 第一课.flv");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].course_id, "1234567");
  EXPECT_EQ(seen[0].index, 12);
  EXPECT_EQ(seen[0].name, "第一课");
  EXPECT_EQ(seen[0].lesson_id, "2200000012");
  EXPECT_EQ(seen[0].quality, "flv-hd");
  EXPECT_EQ(seen[0].ext, "flv");
}

TEST(UniquePaths, NoNameWhenTheDiskRefusesEveryOne) {
  int asked = 0;
  const NameIsFree never = [&](const std::string&, const NameFields&) {
    ++asked;
    return false;
  };
  UniquePaths paths;
  EXPECT_EQ(paths.claim("c/intro.mp4", lesson("intro"), never), std::nullopt);
  EXPECT_GT(asked, 100);
  // The names refused are not taken: another lesson may still have them.
  EXPECT_EQ(paths.claim("c/intro.mp4", lesson("intro")), "c/intro.mp4");
}

}  // namespace
}  // namespace torvane::download
