// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::tools {

// Courses with fixed content. Any other ID of six or more digits is an ordinary course of
// three to five chapters with two to five lessons each, derived from the ID alone.
inline constexpr std::string_view kDemoCourseId = "1234567";
// 40 chapters of 50 lessons: 2,000 lessons.
inline constexpr std::string_view kLargeCourseId = "2000000";
// 10 chapters of 20 lessons: 200 lessons, for the latency benchmark.
inline constexpr std::string_view kBenchCourseId = "2000200";
// One chapter of ten lessons whose names are awkward to carry: CJK, an apostrophe, double
// quotes, backslashes, spaces around, an empty name, spaces only, a character outside GBK
// (U+1F600) and slashes. See `awkward_lesson_names()`.
inline constexpr std::string_view kAwkwardNamesCourseId = "3000001";
// Its outline call answers HTTP 500 with an HTML error page.
inline constexpr std::string_view kServerErrorCourseId = "5000500";
// A paid course: its outline is listed to anyone, but its lesson answers hold addresses and
// its videos are served only to a signed-in request (see tools/demo_sign_in.h).
inline constexpr std::string_view kPaidCourseId = "6000601";
// Four lessons: lesson 2 has no flv-hd, flv-sd or mp4-sd address, lesson 3 has none at all.
inline constexpr std::string_view kMissingFieldsCourseId = "4000404";

// The six video addresses of a lesson, in the order of the lesson answer's fields.
enum class VideoKind { flv_hd, flv_sd, flv_shd, mp4_hd, mp4_sd, mp4_shd };
inline constexpr int kVideoKindCount = 6;

// "flv-hd", ..., "mp4-shd": the file name stem under /video/.
std::string_view video_kind_name(VideoKind kind);
// "flvHdUrl", ..., "mp4ShdUrl": the property of the lesson answer.
std::string_view video_property_name(VideoKind kind);
// "flv" or "mp4".
std::string_view video_extension(VideoKind kind);

struct DemoLesson {
  std::int64_t id = 0;  // above 2^31
  std::string name;     // UTF-8
  int position = 0;     // within its chapter, from 1
  int number = 0;       // within the course, from 1
  int duration_seconds = 0;
  bool has_references = false;
  std::optional<std::int64_t> last_learned_time;  // milliseconds since 1970
  std::array<bool, kVideoKindCount> has_video{};  // indexed by VideoKind
};

struct DemoChapter {
  std::int64_t id = 0;
  std::string title;  // UTF-8
  int position = 0;   // from 1
  std::vector<DemoLesson> lessons;
};

class DemoCourse {
 public:
  // The course of an ID of six or more ASCII digits; nothing for any other text.
  static std::optional<DemoCourse> find(std::string_view course_id);
  // One lesson of a course, built without the rest of the course; nothing when the course
  // does not exist or holds no lesson with that ID.
  static std::optional<DemoLesson> find_lesson(std::string_view course_id, std::int64_t lesson_id);

  const std::string& id() const { return id_; }
  const std::string& title() const { return title_; }  // UTF-8
  // True when the outline call of this course fails on the server.
  bool outline_fails() const { return outline_fails_; }
  // True when its lesson addresses and videos are only for signed-in requests.
  static bool needs_sign_in(std::string_view course_id) { return course_id == kPaidCourseId; }
  const std::vector<DemoChapter>& chapters() const { return chapters_; }
  int lesson_count() const;

 private:
  std::string id_;
  std::string title_;
  bool outline_fails_ = false;
  std::vector<DemoChapter> chapters_;
};

// The lesson names of the awkward-names course, in order (UTF-8).
const std::vector<std::string_view>& awkward_lesson_names();

}  // namespace torvane::tools
