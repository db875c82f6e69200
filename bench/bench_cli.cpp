// SPDX-License-Identifier: MIT
// torvane-cli resolving the 200-lesson demo course with 20 ms added to every answer: one
// request at a time against the floor of 202 sequential requests (announcement, outline and
// 200 lessons), and 16 lesson requests in flight against one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_cli.h"
#include "tools/demo_courses.h"
#include "tools/demo_platform.h"

namespace {

constexpr std::chrono::milliseconds kLatency{20};
constexpr double kFloorSeconds = 202 * 0.020;

// One run of the program; its wall time in seconds, or a negative value when it failed.
double run_once(const torvane::tools::DemoPlatform& platform, int jobs) {
  const std::vector<std::string> args = {"--announcement-url",
                                         platform.announcement_url(),
                                         "--platform-host",
                                         platform.platform_host(),
                                         "--jobs",
                                         std::to_string(jobs),
                                         platform.course_page_url(torvane::tools::kBenchCourseId)};
  std::ostringstream out;
  std::ostringstream err;
  const torvane::cli::CliContext context{{}, false, {}};
  const auto start = std::chrono::steady_clock::now();
  const int code = torvane::cli::run_cli(args, out, err, context);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  benchmark::DoNotOptimize(out.str().data());
  return code == 0 ? seconds : -1;
}

torvane::tools::DemoPlatformOptions slow_platform() {
  torvane::tools::DemoPlatformOptions options;
  options.latency = kLatency;
  return options;
}

void BM_Cli200LessonsAt20ms(benchmark::State& state) {
  const torvane::tools::DemoPlatform platform(slow_platform());
  const int jobs = static_cast<int>(state.range(0));
  double total = 0;
  for (auto _ : state) {
    const double seconds = run_once(platform, jobs);
    if (seconds < 0) {
      state.SkipWithError("torvane-cli failed");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
  }
  const double mean = total / static_cast<double>(state.iterations());
  state.counters["seconds"] = mean;
  state.counters["x_floor"] = mean / kFloorSeconds;  // floor: 202 requests one after another
}
BENCHMARK(BM_Cli200LessonsAt20ms)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(16)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Both settings in the same iteration, so the ratio compares runs made under the same load.
void BM_CliJobs16OverJobs1(benchmark::State& state) {
  const torvane::tools::DemoPlatform platform(slow_platform());
  double one = 0;
  double sixteen = 0;
  for (auto _ : state) {
    const double a = run_once(platform, 1);
    const double b = run_once(platform, 16);
    if (a < 0 || b < 0) {
      state.SkipWithError("torvane-cli failed");
      return;
    }
    one += a;
    sixteen += b;
    state.SetIterationTime(a + b);
  }
  state.counters["jobs1_s"] = one / static_cast<double>(state.iterations());
  state.counters["jobs16_s"] = sixteen / static_cast<double>(state.iterations());
  state.counters["ratio"] = sixteen / one;  // target: at most 0.15
  state.counters["jobs1_x_floor"] = one / static_cast<double>(state.iterations()) / kFloorSeconds;
}
BENCHMARK(BM_CliJobs16OverJobs1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The 2,000-lesson demo course with a platform host where nothing listens, with the default
// retries and their real back-off: the run gives up once the first lessons cannot reach the
// host. Target: at most 30 s.
void BM_CliClosedPlatformPort(benchmark::State& state) {
  const torvane::tools::DemoPlatform platform(torvane::tools::DemoPlatformOptions{});
  const std::vector<std::string> args = {"--announcement-url",
                                         platform.announcement_url(),
                                         "--platform-host",
                                         "127.0.0.1:1",
                                         "--jobs",
                                         std::to_string(state.range(0)),
                                         platform.course_page_url(torvane::tools::kLargeCourseId)};
  const torvane::cli::CliContext context{{}, false, {}};
  double total = 0;
  for (auto _ : state) {
    std::ostringstream out;
    std::ostringstream err;
    const auto start = std::chrono::steady_clock::now();
    const int code = torvane::cli::run_cli(args, out, err, context);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (code != torvane::cli::kExitLessonRequestsFailed) {
      state.SkipWithError("torvane-cli did not end with exit code 6");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
  }
  state.counters["seconds"] = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CliClosedPlatformPort)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(8)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
