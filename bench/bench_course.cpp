// SPDX-License-Identifier: MIT
// Resolving whole courses against the in-process demo platform: wall time against the
// network-bound floor with latency, and the client's own CPU time per lesson without it.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <string>

#include "course/course_outline.h"
#include "tools/demo_courses.h"
#include "tools/demo_platform.h"

namespace {

using torvane::course::MainView;
using torvane::course::Text;

// A window that keeps only the row count: the bench measures the client, not a list.
class CountingView final : public MainView {
 public:
  void run_in_window(const std::function<void()>& update) override { update(); }
  void set_status_text(int, const Text&) override {}
  Text status_text(int) override { return {}; }
  int row_count() override { return rows_; }
  int append_row(const Text&) override { return rows_++; }
  void set_cell(int, int, const Text& text) override { benchmark::DoNotOptimize(text.data()); }
  Text cell(int, int) override { return {}; }
  int check_state(int) override { return -1; }
  void set_check_state(int, int) override {}
  void delete_all_rows() override { rows_ = 0; }
  int current_row() override { return -1; }
  void set_address_box_enabled(bool) override {}
  void show_message_box(const Text&, const Text&) override {}
  void open_in_browser(const Text&) override {}
  void end_process(int) override {}

 private:
  int rows_ = 0;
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
  CountingView view;
  const torvane::course::OutlineRequest request{Text(course_id), platform.outline_url(),
                                                platform.platform_host()};
  const auto wall_start = std::chrono::steady_clock::now();
  const double cpu_start = thread_cpu_seconds();
  const auto outcome = torvane::course::fetch_course_outline(view, request);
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

}  // namespace

BENCHMARK_MAIN();
