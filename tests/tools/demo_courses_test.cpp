// SPDX-License-Identifier: MIT
#include "tools/demo_courses.h"

#include <gtest/gtest.h>

#include <set>

namespace torvane::tools {
namespace {

// Flattens the chapters in order, so index i is the i-th lesson of the whole course; the tests
// rely on this order to compare two builds and to take the first and last IDs.
std::vector<DemoLesson> all_lessons(const DemoCourse& course) {
  std::vector<DemoLesson> lessons;
  for (const DemoChapter& chapter : course.chapters()) {
    lessons.insert(lessons.end(), chapter.lessons.begin(), chapter.lessons.end());
  }
  return lessons;
}

// A byte of 0x80 or more only occurs inside multibyte UTF-8, so this checks that a title or name
// is not plain ASCII.
bool has_non_ascii(const std::string& s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// The expected rule is an ID made wholly of at least six ASCII digits. A space at either end, a
// sign or a letter is refused, while leading zeros and a twenty-digit ID are accepted.
TEST(DemoCourse, AcceptsOnlyIdsOfSixOrMoreDigits) {
  for (const char* id : {"", "12345", "12a4567", " 1234567", "1234567 ", "-123456"}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(DemoCourse::find(id));
  }
  for (const char* id : {"123456", "1234567", "000000", "98765432109876543210"}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(DemoCourse::find(id));
  }
}

// For ordinary IDs the test fixes the shape: three to five chapters of two to five lessons each,
// and positions that restart at 1 in each chapter. Lesson numbers count across the whole course,
// and lesson IDs are above 2^31 and unique.
TEST(DemoCourse, OrdinaryCoursesAreDerivedFromTheIdAlone) {
  for (const char* id : {"1234567", "7654321", "123456", "98765432109876543210"}) {
    SCOPED_TRACE(id);
    const auto course = DemoCourse::find(id);
    ASSERT_TRUE(course);
    EXPECT_FALSE(course->outline_fails());
    ASSERT_GE(course->chapters().size(), 3u);
    ASSERT_LE(course->chapters().size(), 5u);
    std::set<std::int64_t> ids;
    int number = 0;
    for (std::size_t c = 0; c < course->chapters().size(); ++c) {
      const DemoChapter& chapter = course->chapters()[c];
      EXPECT_EQ(chapter.position, static_cast<int>(c) + 1);
      EXPECT_TRUE(has_non_ascii(chapter.title));
      EXPECT_GE(chapter.lessons.size(), 2u);
      EXPECT_LE(chapter.lessons.size(), 5u);
      for (std::size_t p = 0; p < chapter.lessons.size(); ++p) {
        const DemoLesson& lesson = chapter.lessons[p];
        EXPECT_EQ(lesson.position, static_cast<int>(p) + 1);
        // The pre-increment makes the first lesson expect number 1, and it leaves number equal to
        // the total, which is then checked against lesson_count.
        EXPECT_EQ(lesson.number, ++number);
        EXPECT_GT(lesson.id, std::int64_t{1} << 31);
        EXPECT_TRUE(has_non_ascii(lesson.name));
        EXPECT_TRUE(ids.insert(lesson.id).second) << "duplicate lesson ID " << lesson.id;
      }
    }
    EXPECT_EQ(course->lesson_count(), number);

    // The same ID gives the same course; a lesson built alone equals the one in the course.
    const auto again = DemoCourse::find(id);
    ASSERT_TRUE(again);
    const auto lessons = all_lessons(*course);
    const auto lessons_again = all_lessons(*again);
    ASSERT_EQ(lessons.size(), lessons_again.size());
    for (std::size_t i = 0; i < lessons.size(); ++i) {
      EXPECT_EQ(lessons[i].id, lessons_again[i].id);
      EXPECT_EQ(lessons[i].name, lessons_again[i].name);
      // Each lesson looked up by course and lesson ID must match the one inside the built course,
      // field by field.
      const auto alone = DemoCourse::find_lesson(id, lessons[i].id);
      ASSERT_TRUE(alone);
      EXPECT_EQ(alone->name, lessons[i].name);
      EXPECT_EQ(alone->number, lessons[i].number);
      EXPECT_EQ(alone->position, lessons[i].position);
      EXPECT_EQ(alone->duration_seconds, lessons[i].duration_seconds);
      EXPECT_EQ(alone->has_video, lessons[i].has_video);
    }
    // An ID one below the first lesson or one above the last must find nothing.
    EXPECT_FALSE(DemoCourse::find_lesson(id, lessons.front().id - 1));
    EXPECT_FALSE(DemoCourse::find_lesson(id, lessons.back().id + 1));
  }
  // Neighbouring course IDs must give different first lesson IDs, so the lessons depend on the ID
  // itself.
  EXPECT_NE(all_lessons(*DemoCourse::find("1234567")).front().id,
            all_lessons(*DemoCourse::find("1234568")).front().id);
}

// Each special course ID has a fixed lesson count, a fixed list of names, a failing outline or a
// fixed set of missing videos.
TEST(DemoCourse, SpecialCoursesHaveTheirFixedShape) {
  const auto large = DemoCourse::find(kLargeCourseId);
  ASSERT_TRUE(large);
  EXPECT_EQ(large->lesson_count(), 2000);
  const auto bench = DemoCourse::find(kBenchCourseId);
  ASSERT_TRUE(bench);
  EXPECT_EQ(bench->lesson_count(), 200);

  const auto awkward = DemoCourse::find(kAwkwardNamesCourseId);
  ASSERT_TRUE(awkward);
  const auto names = all_lessons(*awkward);
  ASSERT_EQ(names.size(), awkward_lesson_names().size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(names[i].name, awkward_lesson_names()[i]);
  }
  // Joining the names with "|" lets one search cover them all. "||" appears only if some name is
  // empty, and "|  " or "  |" only if a name starts or ends with two spaces. The other pieces are
  // quotes, a backslash, a four-byte UTF-8 sequence and a slash.
  const std::string joined = [&] {
    std::string all;
    for (const DemoLesson& lesson : names) all += lesson.name + "|";
    return all;
  }();
  for (const char* piece : {"'", "\"", "\\", "||", "|  ", "  |", "\xF0\x9F\x98\x80", "/"}) {
    SCOPED_TRACE(piece);
    EXPECT_NE(joined.find(piece), std::string::npos);
  }

  const auto failing = DemoCourse::find(kServerErrorCourseId);
  ASSERT_TRUE(failing);
  EXPECT_TRUE(failing->outline_fails());

  const auto missing = DemoCourse::find(kMissingFieldsCourseId);
  ASSERT_TRUE(missing);
  const auto lessons = all_lessons(*missing);
  ASSERT_EQ(lessons.size(), 4u);
  using Flags = std::array<bool, kVideoKindCount>;
  // Each literal lists one flag per video kind. The first and last lessons have every kind, the
  // second lacks some and the third has none.
  EXPECT_EQ(lessons[0].has_video, (Flags{true, true, true, true, true, true}));
  EXPECT_EQ(lessons[1].has_video, (Flags{false, false, true, true, false, true}));
  EXPECT_EQ(lessons[2].has_video, (Flags{false, false, false, false, false, false}));
  EXPECT_EQ(lessons[3].has_video, (Flags{true, true, true, true, true, true}));
}

}  // namespace
}  // namespace torvane::tools
