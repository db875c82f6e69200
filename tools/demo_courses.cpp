// SPDX-License-Identifier: MIT
// The course texts below are UTF-8, as the platform serves them.
#include "tools/demo_courses.h"

#include <algorithm>

namespace torvane::tools {
namespace {

// shape_of picks the kind by an exact ID match; every ID not named there is ordinary.
enum class CourseKind { ordinary, large, bench, awkward, server_error, missing_fields, paid };

// What a course is made of, computed from its ID alone; lessons are built from it one by one.
struct CourseShape {
  std::string id;
  // Every derived value of the course comes from this value, so one ID always gives the same
  // course.
  std::uint64_t seed = 0;
  CourseKind kind = CourseKind::ordinary;
  // One entry per chapter, giving its lesson count, in chapter order.
  std::vector<int> chapter_sizes;
  // Lesson number n in the course has ID first_lesson_id + n - 1; numbering runs across chapters.
  std::int64_t first_lesson_id = 0;
  std::int64_t first_chapter_id = 0;
};

// Indexed modulo its size, so entries can be added or removed without changing any index code.
constexpr std::string_view kChapterTopics[] = {
    "入门", "基础", "进阶", "实战", "拓展", "原理", "工具", "案例",
};

constexpr std::string_view kLessonTopics[] = {
    "课程介绍", "环境搭建", "基本语法", "数据类型", "流程控制", "函数与模块",
    "面向对象", "异常处理", "文件读写", "网络编程", "并发编程", "项目实战",
    "单元测试", "性能优化", "部署上线", "课程总结",
};

// The order here is the lesson order of the awkward course, and the count is its chapter size.
constexpr std::string_view kAwkwardNames[] = {
    "第一课：开始学习",
    "Rock 'n' Roll",
    "Say \"hello\" to C++",
    "C:\\temp\\new folder\\",
    "  前后有空格  ",
    "",
    "   ",
    "笑脸\U0001F600表情",
    "路径 a/b/c",
    "最后一课",
};

// FNV-1a, then a finaliser so neighbouring IDs give unrelated courses.
std::uint64_t hash_text(std::string_view text) {
  std::uint64_t h = 1469598103934665603ull;
  for (const char c : text) {
    // Each char is widened as unsigned char, so bytes above 0x7F hash the same whether char is
    // signed or not.
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

// Used on the hash of the ID in shape_of, and on the seed XORed with a lesson number in
// make_lesson. Each lesson therefore gets its own bits.
std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  x ^= x >> 33;
  return x;
}

bool is_course_id(std::string_view id) {
  // Only ASCII digits, at least six, with no upper limit on length: "12345" is refused and
  // "123456" accepted.
  return id.size() >= 6 &&
         std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<CourseShape> shape_of(std::string_view course_id) {
  if (!is_course_id(course_id)) return std::nullopt;
  CourseShape shape;
  shape.id = std::string(course_id);
  // Starts are multiples of 10,000 apart. That leaves room for the 2,000 lessons of the largest
  // course before the next possible start.
  shape.seed = mix(hash_text(course_id));
  // Lesson IDs from 2,200,000,000 up, all above 2^31 and some above 2^32.
  shape.first_lesson_id =
      2'200'000'000LL + static_cast<std::int64_t>(shape.seed % 1'000'000) * 10'000;
  // first_chapter_id lies in 100,000..899,999, and chapter IDs are this plus the chapter's
  // position.
  shape.first_chapter_id = 100'000 + static_cast<std::int64_t>((shape.seed >> 20) % 800'000);
  if (course_id == kLargeCourseId) {
    shape.kind = CourseKind::large;
    shape.chapter_sizes.assign(40, 50);
  } else if (course_id == kBenchCourseId) {
    shape.kind = CourseKind::bench;
    shape.chapter_sizes.assign(10, 20);
  } else if (course_id == kAwkwardNamesCourseId) {
    shape.kind = CourseKind::awkward;
    shape.chapter_sizes = {static_cast<int>(std::size(kAwkwardNames))};
  } else if (course_id == kMissingFieldsCourseId) {
    shape.kind = CourseKind::missing_fields;
    shape.chapter_sizes = {4};
  } else {
    // The server-error and paid courses take the same random layout as ordinary courses; only
    // their kind differs.
    shape.kind = course_id == kServerErrorCourseId ? CourseKind::server_error
                 : course_id == kPaidCourseId      ? CourseKind::paid
                                                   : CourseKind::ordinary;
    // Three to five chapters. Each chapter size is 2..5 lessons, read from four bits of the seed
    // at shift 8 + 4c. Example: seed % 3 == 1 gives four chapters, sized from bits 8, 12, 16 and
    // 20.
    const int chapters = 3 + static_cast<int>(shape.seed % 3);
    for (int c = 0; c < chapters; ++c) {
      shape.chapter_sizes.push_back(2 + static_cast<int>((shape.seed >> (8 + 4 * c)) % 4));
    }
  }
  return shape;
}

std::string chapter_title(const CourseShape& shape, int chapter) {
  // Consecutive chapters take consecutive topics, wrapping after the eighth.
  const std::size_t topic = (shape.seed >> 3) + static_cast<std::size_t>(chapter);
  return "第" + std::to_string(chapter) + "章 " +
         std::string(kChapterTopics[topic % std::size(kChapterTopics)]);
}

DemoLesson make_lesson(const CourseShape& shape, int chapter, int position, int number) {
  DemoLesson lesson;
  // The per-lesson bits depend only on the seed and the course-wide number. So find and
  // find_lesson build identical lessons.
  const std::uint64_t h = mix(shape.seed ^ static_cast<std::uint64_t>(number));
  lesson.id = shape.first_lesson_id + number - 1;
  lesson.position = position;
  lesson.number = number;
  // Duration is 180..1679 seconds. References appear for one value in five, and a learned time for
  // one in three, each from its own range of bits.
  lesson.duration_seconds = 180 + static_cast<int>(h % 1500);
  lesson.has_references = (h >> 16) % 5 == 0;
  if ((h >> 24) % 3 == 0) {
    lesson.last_learned_time =
        1'700'000'000'000LL + static_cast<std::int64_t>((h >> 28) % 1'000'000'000);
  }
  // All six addresses are present unless the missing-fields course clears some below.
  lesson.has_video.fill(true);
  if (shape.kind == CourseKind::awkward) {
    // number - 1 stays inside kAwkwardNames because the awkward course is one chapter with exactly
    // that many lessons.
    lesson.name = std::string(kAwkwardNames[static_cast<std::size_t>(number - 1)]);
  } else {
    // For example "2.3 " followed by a topic: chapter 2, third lesson of that chapter.
    lesson.name = std::to_string(chapter) + "." + std::to_string(position) + " " +
                  std::string(kLessonTopics[(h >> 40) % std::size(kLessonTopics)]);
  }
  if (shape.kind == CourseKind::missing_fields) {
    if (number == 2) {
      lesson.has_video[static_cast<std::size_t>(VideoKind::flv_hd)] = false;
      lesson.has_video[static_cast<std::size_t>(VideoKind::flv_sd)] = false;
      lesson.has_video[static_cast<std::size_t>(VideoKind::mp4_sd)] = false;
    } else if (number == 3) {
      lesson.has_video.fill(false);
    }
  }
  return lesson;
}

std::string course_title(const CourseShape& shape) {
  switch (shape.kind) {
    case CourseKind::large:
      return "大型演示课程（2000 课时）";
    case CourseKind::bench:
      return "基准测试课程（200 课时）";
    case CourseKind::awkward:
      return "特殊名称课程";
    case CourseKind::server_error:
      return "服务器出错的课程";
    case CourseKind::missing_fields:
      return "缺少视频地址的课程";
    case CourseKind::paid:
      return "付费课程（需登录）";
    case CourseKind::ordinary:
      break;
  }
  // Only ordinary courses reach here, so their titles carry the ID.
  return "演示课程 " + shape.id;
}

}  // namespace

std::string_view video_kind_name(VideoKind kind) {
  constexpr std::string_view names[] = {"flv-hd", "flv-sd", "flv-shd",
                                        "mp4-hd", "mp4-sd", "mp4-shd"};
  // The array order must follow the VideoKind enumerators, since the enum's value is the index;
  // the same holds in video_property_name.
  return names[static_cast<int>(kind)];
}

std::string_view video_property_name(VideoKind kind) {
  constexpr std::string_view names[] = {"flvHdUrl", "flvSdUrl", "flvShdUrl",
                                        "mp4HdUrl", "mp4SdUrl", "mp4ShdUrl"};
  return names[static_cast<int>(kind)];
}

std::string_view video_extension(VideoKind kind) {
  // Relies on the three flv kinds being the first three enumerators.
  return static_cast<int>(kind) < 3 ? "flv" : "mp4";
}

std::optional<DemoCourse> DemoCourse::find(std::string_view course_id) {
  const auto shape = shape_of(course_id);
  if (!shape) return std::nullopt;
  DemoCourse course;
  course.id_ = shape->id;
  course.title_ = course_title(*shape);
  course.outline_fails_ = shape->kind == CourseKind::server_error;
  // Runs over all chapters without resetting, so the first lesson of chapter 2 has number (chapter
  // 1 size) + 1.
  int number = 1;
  for (std::size_t c = 0; c < shape->chapter_sizes.size(); ++c) {
    DemoChapter& chapter = course.chapters_.emplace_back();
    const int position = static_cast<int>(c) + 1;
    chapter.id = shape->first_chapter_id + position;
    chapter.position = position;
    chapter.title = chapter_title(*shape, position);
    for (int p = 1; p <= shape->chapter_sizes[c]; ++p) {
      chapter.lessons.push_back(make_lesson(*shape, position, p, number++));
    }
  }
  return course;
}

// Rebuilds only the shape, then walks the chapter sizes, subtracting each until the index falls
// inside a chapter. Example with sizes {3, 4}: offset 4 passes chapter 1 (4 ≥ 3), leaves 1, and
// gives chapter 2, position 2, number 5. Offsets past the last chapter give nothing.
std::optional<DemoLesson> DemoCourse::find_lesson(std::string_view course_id,
                                                  std::int64_t lesson_id) {
  const auto shape = shape_of(course_id);
  if (!shape || lesson_id < shape->first_lesson_id) return std::nullopt;
  std::int64_t index = lesson_id - shape->first_lesson_id;
  for (std::size_t c = 0; c < shape->chapter_sizes.size(); ++c) {
    const int size = shape->chapter_sizes[c];
    if (index < size) {
      const int position = static_cast<int>(index) + 1;
      const int number = static_cast<int>(lesson_id - shape->first_lesson_id) + 1;
      return make_lesson(*shape, static_cast<int>(c) + 1, position, number);
    }
    index -= size;
  }
  return std::nullopt;
}

int DemoCourse::lesson_count() const {
  int n = 0;
  for (const DemoChapter& chapter : chapters_) n += static_cast<int>(chapter.lessons.size());
  return n;
}

// Built once on the first call. The views point into a static constexpr array, so they stay valid
// for the whole program.
const std::vector<std::string_view>& awkward_lesson_names() {
  static const std::vector<std::string_view> names(std::begin(kAwkwardNames),
                                                   std::end(kAwkwardNames));
  return names;
}

}  // namespace torvane::tools
