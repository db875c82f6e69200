// SPDX-License-Identifier: MIT
// One file's transfer from the demo platform, with each of the faults it can be told to make,
// and with addresses that expire.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "course/fetch_lesson_videos.h"
#include "tests/download/transfer_fixture.h"
#include "tools/demo_courses.h"
#include "tools/demo_platform.h"
#include "tools/demo_video_bytes.h"

namespace torvane::download::test {
namespace {

using tools::DemoCourse;
using tools::DemoPlatform;
using tools::DemoPlatformOptions;
using tools::VideoFault;
using tools::VideoKind;

constexpr std::uint64_t kVideoSize = 300 * 1024;

class TransferDemoTest : public TransferTest {
 protected:
  void SetUp() override {
    const std::optional<DemoCourse> course = DemoCourse::find(tools::kDemoCourseId);
    ASSERT_TRUE(course);
    lesson_id_ = course->chapters().front().lessons.front().id;
  }

  void start(DemoPlatformOptions options) {
    options.video_size = kVideoSize;
    platform_ = std::make_unique<DemoPlatform>(std::move(options));
    ASSERT_TRUE(platform_->listening()) << platform_->error();
  }

  // The lesson's mp4-shd address as the platform's lesson call gives it now.
  std::string lesson_address() const {
    const course::VideoAddresses addresses = course::fetch_lesson_videos(
        std::to_string(lesson_id_), tools::kDemoCourseId, platform_->platform_host());
    return addresses.mp4_shd;
  }

  std::string video_bytes(std::uint64_t from, std::uint64_t count) const {
    std::string bytes(static_cast<std::size_t>(count), '\0');
    tools::fill_demo_video_bytes(tools::demo_video_seed(tools::kDemoCourseId, lesson_id_,
                                                        tools::video_kind_name(VideoKind::mp4_shd)),
                                 from, bytes.data(), bytes.size());
    return bytes;
  }

  std::int64_t lesson_id_ = 0;
  std::unique_ptr<DemoPlatform> platform_;
};

TEST_F(TransferDemoTest, EachFaultOfThePlatformIsSurvived) {
  struct Case {
    VideoFault fault;
    std::uint64_t part_bytes;  // of the video, on disk before the run
    std::uint64_t fetched;     // bytes that come over the network
  };
  const Case cases[] = {
      {VideoFault::cut, 0, kVideoSize},
      {VideoFault::short_body, 0, kVideoSize},
      {VideoFault::stall, 0, kVideoSize},
      {VideoFault::ignore_range, 100000, kVideoSize},
      // A .part without its sidecar is continued once its last 64 KiB are found again.
      {VideoFault::none, 100000, kVideoSize - 100000 + 64 * 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(tools::video_fault_name(c.fault)));
    DemoPlatformOptions options;
    options.video_fault = c.fault;
    options.video_fault_count = 1;
    start(std::move(options));
    if (c.part_bytes > 0) write("lesson.mp4.part", video_bytes(0, c.part_bytes));

    const TaskOutcome outcome = run(task_for(lesson_address()));

    ASSERT_EQ(outcome.result, TaskResult::kCompleted) << outcome.reason;
    EXPECT_EQ(outcome.size, kVideoSize);
    EXPECT_EQ(outcome.fetched, c.fetched) << "a retry went back further than the disk";
    EXPECT_TRUE(read("lesson.mp4") == video_bytes(0, kVideoSize));
    std::filesystem::remove(folder_ / "lesson.mp4");
  }
}

TEST_F(TransferDemoTest, AnAddressThatExpiresMidFileIsAskedForAgain) {
  // The platform's clock jumps past the addresses' lifetime while the first try is retried.
  auto now = std::make_shared<std::atomic<std::int64_t>>(1'800'000'000);
  DemoPlatformOptions options;
  options.address_ttl_seconds = 60;
  options.clock = [now] { return now->load(); };
  options.video_fault = VideoFault::cut;
  options.video_fault_count = 1;
  start(std::move(options));
  bool jumped = false;
  events_.on_note = [now, &jumped](const std::string&) {
    if (!std::exchange(jumped, true)) *now += 3600;
  };
  renewal_.answer = [this]() -> std::optional<std::string> { return lesson_address(); };
  const std::string first_address = lesson_address();

  const TaskOutcome outcome = run(task_for(first_address));

  ASSERT_EQ(outcome.result, TaskResult::kCompleted) << outcome.reason;
  EXPECT_EQ(renewal_.asked, 1);
  EXPECT_EQ(outcome.fetched, kVideoSize) << "the renewed address did not continue the .part";
  EXPECT_TRUE(read("lesson.mp4") == video_bytes(0, kVideoSize));
}

}  // namespace
}  // namespace torvane::download::test
