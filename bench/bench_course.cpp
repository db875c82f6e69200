// SPDX-License-Identifier: MIT
// Resolving whole courses against the in-process demo platform: wall time against the
// network-bound floor with latency, and the client's own CPU time per lesson without it. Then
// the peak memory of the road from a large answer to rows, and from a large announcement page
// to the software information, in multiples of the answer's or page's size.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "bench/peak_memory.h"
#include "course/announcement.h"
#include "course/course_outline.h"
#include "tools/demo_courses.h"
#include "tools/demo_platform.h"

namespace {

using torvane::course::Lesson;
using torvane::course::Text;

// Takes the lessons and touches each resolved address: the bench measures the client, not a
// list.
class CountingEvents final : public torvane::course::OutlineEvents {
 public:
  bool lessons_listed(const std::vector<Lesson>& lessons) override {
    benchmark::DoNotOptimize(lessons.data());
    return true;
  }
  bool lesson_resolved(std::size_t, const Lesson& lesson) override {
    benchmark::DoNotOptimize(lesson.videos.mp4_shd.data());
    return true;
  }
  void hint(std::string_view) override {}
};

double thread_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Resolved {
  int lessons = 0;
  double wall_seconds = 0;
  double cpu_seconds = 0;
};

Resolved resolve(const torvane::tools::DemoPlatform& platform, std::string_view course_id) {
  CountingEvents events;
  const torvane::course::OutlineRequest request{Text(course_id), platform.outline_url(),
                                                platform.platform_host()};
  const auto wall_start = std::chrono::steady_clock::now();
  const double cpu_start = thread_cpu_seconds();
  const auto outcome = torvane::course::fetch_course_outline(events, request);
  Resolved resolved;
  resolved.cpu_seconds = thread_cpu_seconds() - cpu_start;
  resolved.wall_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  resolved.lessons = outcome.lessons;
  return resolved;
}

// 200 lessons, 20 ms added to every answer: 201 sequential requests set the floor.
void BM_Resolve200LessonsWith20msLatency(benchmark::State& state) {
  torvane::tools::DemoPlatformOptions options;
  options.latency = std::chrono::milliseconds(20);
  const torvane::tools::DemoPlatform platform(std::move(options));
  if (!platform.listening()) {
    state.SkipWithError("demo platform did not start");
    return;
  }
  double wall = 0;
  int lessons = 0;
  for (auto _ : state) {
    const Resolved resolved = resolve(platform, torvane::tools::kBenchCourseId);
    wall += resolved.wall_seconds;
    lessons = resolved.lessons;
  }
  const double floor_seconds = (lessons + 1) * 0.020;
  const double mean_wall = wall / static_cast<double>(state.iterations());
  state.counters["lessons"] = lessons;
  state.counters["floor_ms"] = floor_seconds * 1e3;
  state.counters["wall_vs_floor"] = mean_wall / floor_seconds;
}
BENCHMARK(BM_Resolve200LessonsWith20msLatency)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// No latency: the client's own CPU time (the resolving thread only; the platform runs on its
// own threads), per lesson, for 200 and for 2,000 lessons.
void BM_ResolveCpuPerLesson(benchmark::State& state) {
  const std::string_view course_id =
      state.range(0) == 2000 ? torvane::tools::kLargeCourseId : torvane::tools::kBenchCourseId;
  const torvane::tools::DemoPlatform platform(torvane::tools::DemoPlatformOptions{});
  if (!platform.listening()) {
    state.SkipWithError("demo platform did not start");
    return;
  }
  double cpu = 0;
  int lessons = 0;
  for (auto _ : state) {
    const Resolved resolved = resolve(platform, course_id);
    cpu += resolved.cpu_seconds;
    lessons = resolved.lessons;
  }
  state.counters["lessons"] = lessons;
  if (lessons == 0) {
    state.SkipWithError("no lesson was resolved");
    return;
  }
  state.counters["cpu_us_per_lesson"] =
      cpu / static_cast<double>(state.iterations()) / lessons * 1e6;
}
BENCHMARK(BM_ResolveCpuPerLesson)
    ->Arg(200)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

using torvane::bench::PeakMeter;

constexpr std::size_t kMegabyte = 1 << 20;

// Outline answers of about `size` bytes in three shapes.
enum class Shape { one_escape_run, escaped_lessons, plain_lessons };

Text outline_answer(Shape shape, std::size_t size) {
  Text answer;
  answer.reserve(size + 4096);
  const auto lesson = [&](std::size_t i, std::string_view name) {
    const std::string n = std::to_string(i);
    for (const std::string_view piece :
         {std::string_view("s"), std::string_view(n), std::string_view(".hasReferences=false;s"),
          std::string_view(n), std::string_view(".id="), std::string_view(n),
          std::string_view(";s"), std::string_view(n), std::string_view(".lastLearnedTime=null;s"),
          std::string_view(n), std::string_view(".lessonName=\""), name,
          std::string_view("\";\r\n")}) {
      answer.append(piece);
    }
  };
  if (shape == Shape::one_escape_run) {
    // One lesson whose name is one unbroken run of escapes, written in place.
    answer += "s1.hasReferences=false;s1.id=1;s1.lastLearnedTime=null;s1.lessonName=\"";
    while (answer.size() < size) answer += "\\u7B2C\\u4E00\\u8BFE";
    answer += "\";\r\n";
  } else {
    // 第一课 中文课程, escaped as the platform sends CJK names, or as GBK bytes.
    const std::string_view name = shape == Shape::escaped_lessons
                                      ? "\\u7B2C\\u4E00\\u8BFE \\u4E2D\\u6587\\u8BFE\\u7A0B"
                                      : "\xB5\xDA\xD2\xBB\xBF\xCE \xD6\xD0\xCE\xC4\xBF\xCE\xB3\xCC";
    for (std::size_t i = 1; answer.size() < size; ++i) lesson(i, name);
  }
  return answer;
}

// From the outline answer, as the request gives it, to rows: the names and IDs a window holds.
void BM_OutlineAnswerToRowsPeakMemory(benchmark::State& state) {
  const auto shape = static_cast<Shape>(state.range(0));
  const std::size_t size = static_cast<std::size_t>(state.range(1)) * kMegabyte;
  for (auto _ : state) {
    std::vector<Text> rows;
    const PeakMeter meter;
    Text answer = outline_answer(shape, size);
    const double answer_bytes = static_cast<double>(answer.size());
    torvane::course::OutlineLessons lessons =
        torvane::course::read_outline_answer(std::move(answer));
    // As the outline run writes rows: each name goes to its row and is given up.
    rows.reserve(2 * lessons.ids.size());
    for (std::size_t i = 0; i < lessons.ids.size(); ++i) {
      rows.push_back(i < lessons.names.size() ? std::move(lessons.names[i]) : Text());
      rows.push_back(lessons.ids[i]);
    }
    state.counters["rows"] = static_cast<double>(lessons.ids.size());
    state.counters["answer_MB"] = answer_bytes / kMegabyte;
    state.counters["peak_MB"] = meter.peak_bytes() / kMegabyte;
    state.counters["peak_per_answer"] = meter.peak_bytes() / answer_bytes;
  }
}
BENCHMARK(BM_OutlineAnswerToRowsPeakMemory)
    ->ArgNames({"shape", "MB"})
    ->Args({static_cast<int>(Shape::one_escape_run), 64})
    ->Args({static_cast<int>(Shape::one_escape_run), 256})  // the answer size cap
    ->Args({static_cast<int>(Shape::escaped_lessons), 64})
    ->Args({static_cast<int>(Shape::plain_lessons), 64})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// From the announcement page's bytes to the software information: a page whose notice is
// mostly Chinese UTF-8.
void BM_AnnouncementPageToSoftwareInfoPeakMemory(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0)) * kMegabyte;
  for (auto _ : state) {
    torvane::course::SoftwareInfo info;
    const PeakMeter meter;
    torvane::text::Bytes page;
    page.reserve(size + 4096);
    const auto append = [&](std::string_view piece) {
      page.insert(page.end(), piece.begin(), piece.end());
    };
    append(
        "<html>[\xE8\xBD\xAF\xE4\xBB\xB6\xE7\x89\x88\xE6\x9C\xAC]1.0[/"
        "\xE8\xBD\xAF\xE4\xBB\xB6\xE7\x89\x88\xE6\x9C\xAC]");
    append("[\xE8\xBD\xAF\xE4\xBB\xB6\xE5\x85\xAC\xE5\x91\x8A]");  // the notice's opening tag
    while (page.size() < size) append("\xE4\xB8\xAD\xE6\x96\x87 notice/n");
    append("[/\xE8\xBD\xAF\xE4\xBB\xB6\xE5\x85\xAC\xE5\x91\x8A]</html>");
    const double page_bytes = static_cast<double>(page.size());
    {
      const Text text = torvane::course::announcement_page_text(std::move(page));
      torvane::course::read_software_info(text, info);
    }
    state.counters["page_MB"] = page_bytes / kMegabyte;
    state.counters["notice_MB"] = static_cast<double>(info.notice.size()) / kMegabyte;
    state.counters["peak_MB"] = meter.peak_bytes() / kMegabyte;
    state.counters["peak_per_page"] = meter.peak_bytes() / page_bytes;
  }
}
BENCHMARK(BM_AnnouncementPageToSoftwareInfoPeakMemory)
    ->ArgName("MB")
    ->Arg(64)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
