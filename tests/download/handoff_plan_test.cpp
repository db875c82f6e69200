// SPDX-License-Identifier: MIT
#include "download/handoff_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torvane::download {
namespace {

// Every lesson gets the name "intro" and one SHD MP4 address, so all of them expand to the same
// file name; the IDs come out as "22000000" plus 10 + i, e.g. i = 1 gives "2200000011".
std::vector<course::Lesson> lessons_named_intro(int count) {
  std::vector<course::Lesson> lessons;
  for (int i = 1; i <= count; ++i) {
    course::Lesson lesson;
    lesson.number = i;
    lesson.name = "intro";
    lesson.id = "22000000" + std::to_string(10 + i);
    lesson.videos.address(Quality::kMp4Shd) = "http://v.example/" + std::to_string(i) + ".mp4";
    lessons.push_back(std::move(lesson));
  }
  return lessons;
}

// The template "{name}.{ext}" makes each lesson from lessons_named_intro ask for "intro.mp4"; the
// disk check is whatever predicate the test passes in.
HandoffSettings settings_with(NameIsFree name_is_free) {
  HandoffSettings settings;
  settings.qualities = {Quality::kMp4Shd};
  std::string error;
  settings.name_template = NameTemplate::parse("{name}.{ext}", error);
  settings.name_is_free = std::move(name_is_free);
  return settings;
}

TEST(PrepareHandoff, FileNamesAreChosenWithTheDiskInView) {
  std::vector<std::string> lesson_ids;
  // The predicate logs which lesson each name is asked for and calls only "intro.mp4" taken on
  // disk.
  const HandoffSettings settings =
      settings_with([&](const std::string& path, const NameFields& lesson) {
        lesson_ids.push_back(lesson.lesson_id);
        return path != "intro.mp4";
      });
  UniquePaths paths;
  std::vector<std::string> warnings;
  const HandoffCourse course =
      prepare_handoff(lessons_named_intro(2), "1234567", "", settings, paths, warnings);
  ASSERT_EQ(course.lessons.size(), 2u);
  EXPECT_EQ(course.lessons[0].file, "intro (2).mp4");
  EXPECT_EQ(course.lessons[1].file, "intro (3).mp4");
  EXPECT_TRUE(warnings.empty());
  // Lesson 1 is asked about "intro.mp4" (refused) and then "intro (2).mp4" (free). Lesson 2 is
  // asked about "intro.mp4" (refused), is not asked about "intro (2).mp4" because that name was
  // already handed out, and then takes "intro (3).mp4". That makes two asks per lesson.
  const std::vector<std::string> expected = {"2200000011", "2200000011", "2200000012",
                                             "2200000012"};
  EXPECT_EQ(lesson_ids, expected);
}

TEST(PrepareHandoff, ALessonWithoutAFreeNameIsLeftOut) {
  const HandoffSettings settings =
      settings_with([](const std::string&, const NameFields& lesson) { return lesson.index != 1; });
  UniquePaths paths;
  std::vector<std::string> warnings;
  const HandoffCourse course =
      prepare_handoff(lessons_named_intro(2), "1234567", "", settings, paths, warnings);
  ASSERT_EQ(course.lessons.size(), 1u);
  EXPECT_EQ(course.lessons[0].index, 1u);
  EXPECT_EQ(course.lessons[0].file, "intro.mp4");
  ASSERT_EQ(warnings.size(), 1u);
  // rfind with position 0 matches only at the start, so this checks that the warning begins with
  // the prefix.
  EXPECT_EQ(warnings[0].rfind("lesson 1 (intro) left out: ", 0), 0u) << warnings[0];
  // The listed lessons still hold both lessons, including the one that was left out.
  EXPECT_EQ(course.listed.size(), 2u);
}

}  // namespace
}  // namespace torvane::download
