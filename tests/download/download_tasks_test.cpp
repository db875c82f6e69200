// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "download/download_tasks.h"
#include "http/cookie_store.h"

namespace torvane::download {
namespace {

// Only the address for `quality` is set, so every other quality of the lesson stays empty.
course::Lesson lesson(int number, std::string gbk_name, std::string id, Quality quality,
                      std::string address) {
  course::Lesson lesson;
  lesson.number = number;
  lesson.name = std::move(gbk_name);
  lesson.id = std::move(id);
  lesson.videos.address(quality) = std::move(address);
  return lesson;
}

// Settings ask for kMp4Sd and kFlvShd; lesson 2 has only an empty kFlvHd address, so no address
// matches it.
HandoffCourse plan(std::string output_dir, const http::CookieStore* cookies = nullptr) {
  std::vector<course::Lesson> lessons = {
      // "第一课" in GBK; an address with a space, which the plan percent-encodes.
      lesson(1, "\xB5\xDA\xD2\xBB\xBF\xCE", "2200000001", Quality::kMp4Sd,
             "http://v.example/a b.mp4"),
      lesson(2, "no address", "2200000002", Quality::kFlvHd, ""),
      lesson(3, "three", "2200000003", Quality::kFlvShd, "http://v.example/3.flv"),
  };
  HandoffSettings settings;
  settings.qualities = {Quality::kMp4Sd, Quality::kFlvShd};
  settings.output_dir = std::move(output_dir);
  settings.cookies = cookies;
  // A fresh UniquePaths and warning list on each call, so targets from one call cannot affect
  // another.
  UniquePaths paths;
  std::vector<std::string> warnings;
  return prepare_handoff(std::move(lessons), "1234567", "http://platform.example/courses/1234567",
                         settings, paths, warnings);
}

TEST(DownloadTasks, OneTaskPerLessonHandedOffWithWhatItsRequestsNeed) {
  // A cookie for host v.example, path "/", which the video addresses match, so each task carries
  // it as "sid=s1".
  const http::CookieStore cookies(
      {http::StoredCookie{"v.example", false, "/", false, 0, "sid", "s1"}});
  const std::vector<DownloadTask> tasks = download_tasks(plan("", &cookies));
  // The lesson without an address is left out; the others keep their numbers and names.
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[0].course_id, "1234567");
  EXPECT_EQ(tasks[0].lesson_id, "2200000001");
  EXPECT_EQ(tasks[0].lesson_number, 1);
  // The name, given in GBK, comes out in UTF-8.
  EXPECT_EQ(tasks[0].lesson_name, "第一课");
  EXPECT_EQ(tasks[0].quality, Quality::kMp4Sd);
  EXPECT_EQ(tasks[0].address, "http://v.example/a%20b.mp4");
  EXPECT_EQ(tasks[0].cookie, "sid=s1");
  EXPECT_EQ(tasks[0].referer, "http://platform.example/courses/1234567");
  // The target is the course id as a folder, then the two-digit lesson number, the name, and the
  // extension of the chosen quality: "01" and ".mp4" here, "03" and ".flv" below.
  EXPECT_EQ(tasks[0].target, "1234567/01 第一课.mp4");
  EXPECT_EQ(tasks[1].lesson_number, 3);
  EXPECT_EQ(tasks[1].quality, Quality::kFlvShd);
  EXPECT_EQ(tasks[1].target, "1234567/03 three.flv");
}

TEST(DownloadTasks, FilesLandUnderTheOutputFolder) {
  const struct {
    const char* folder;
    // A separator is added only when the folder does not already end with one; a backslash-ended
    // folder is kept as is, and an empty folder gives a relative path.
    const char* target;
  } cases[] = {
      {"", "1234567/01 第一课.mp4"},
      {"videos", "videos/1234567/01 第一课.mp4"},
      {"videos/", "videos/1234567/01 第一课.mp4"},
      {"/home/me/视频", "/home/me/视频/1234567/01 第一课.mp4"},
      {"C:\\videos\\", "C:\\videos\\1234567/01 第一课.mp4"},
      {"D:", "D:/1234567/01 第一课.mp4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::vector<DownloadTask> tasks = download_tasks(plan(c.folder));
    ASSERT_FALSE(tasks.empty());
    EXPECT_EQ(tasks[0].target, c.target);
  }
}

}  // namespace
}  // namespace torvane::download
