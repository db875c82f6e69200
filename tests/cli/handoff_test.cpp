// SPDX-License-Identifier: MIT
// The hand-off formats, each read back the way its reader would.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "cli/handoff.h"
#include "cli/lesson_output.h"

namespace torvane::cli {
namespace {

using download::HandoffCourse;
using download::HandoffSettings;
using download::is_download_address;
using download::NameTemplate;
using download::prepare_handoff;
using download::UniquePaths;

// Tests build a small fixed course with prepare_handoff and read each hand-off format back the way
// its consumer would: aria2 input as URI lines with indented options, EF2 as CRLF-delimited
// blocks, M3U as an extended playlist and JSON as one parsed document. prepare_handoff picks one
// quality per lesson, builds a file path through a UniquePaths and appends a warning for each
// lesson it leaves out. The write_* functions take the HandoffCourse it returns. The fixture's
// lessons, settings and cookies are shared by the TEST_F cases, which may change settings_ before
// calling prepare().
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every lesson made here has the ID "42"; the test of unnamed lessons relies on that for its
// fallback file name.
course::Lesson lesson_with(std::string name, Quality quality, std::string address) {
  course::Lesson lesson;
  lesson.name = std::move(name);
  lesson.id = "42";
  lesson.videos.address(quality) = std::move(address);
  return lesson;
}

// The lessons numbered by their place, as an outline numbers them.
std::vector<course::Lesson> numbered(std::vector<course::Lesson> lessons) {
  // Numbers start at 1, and the tests expect file names to carry them padded to two digits, so the
  // first lesson is "01".
  for (std::size_t i = 0; i < lessons.size(); ++i) lessons[i].number = static_cast<int>(i) + 1;
  return lessons;
}

// The error text from parsing the template is not examined; only the parsed template is kept.
HandoffSettings only(Quality quality, std::string name_template = "{index:02} {name}.{ext}") {
  HandoffSettings settings;
  settings.qualities = {quality};
  std::string error;
  settings.name_template = NameTemplate::parse(name_template, error);
  return settings;
}

// Three lessons: the first has mp4-sd and flv-hd, the second only flv-hd, the third none;
// cookies for the video host and for another host.
class HandoffTest : public ::testing::Test {
 protected:
  // Only the cookie whose host matches the video addresses is expected in the outputs ("sid=abc");
  // the other host's pair never appears.
  HandoffTest() {
    http::StoredCookie video{"v.example", false, "/", false, 0, "sid", "abc"};
    http::StoredCookie other{"other.example", false, "/", false, 0, "no", "1"};
    // cookies_ is an optional so the store can be built here in the body, and settings_.cookies
    // can then point into it.
    cookies_.emplace(std::vector<http::StoredCookie>{video, other});
    // The second name holds a CR LF, which the tests expect as two underscores in file names, two
    // spaces in the M3U title and unchanged in JSON.
    lessons_ = numbered({lesson_with("\xB5\xDA\xD2\xBB\xBF\xCE", Quality::kMp4Sd,
                                     "http://v.example/1-sd.mp4"),  // 第一课
                         lesson_with("Two\r\nlines", Quality::kFlvHd, "http://v.example/2-hd.flv"),
                         lesson_with("Three", Quality::kFlvHd, "")});
    // Lesson one now has two qualities, so the order of settings_.qualities decides which one it
    // gets.
    lessons_[0].videos.flv_hd = "http://v.example/1-hd.flv";
    // No lesson has mp4-shd, so lesson one falls to mp4-sd and lesson two to flv-hd; lesson three
    // has no address at all and is left out with a warning.
    settings_.qualities = {Quality::kMp4Shd, Quality::kMp4Sd, Quality::kFlvHd};
    settings_.output_dir = "/data/videos";
    // Points into cookies_, which lives as long as the fixture.
    settings_.cookies = &*cookies_;
  }

  // Each call passes the same paths_ and warnings_ members, so calls within one test share them.
  HandoffCourse prepare() {
    return prepare_handoff(lessons_, "1234567", "http://site/courses/1234567", settings_, paths_,
                           warnings_);
  }

  std::optional<http::CookieStore> cookies_;
  std::vector<course::Lesson> lessons_;
  HandoffSettings settings_;
  UniquePaths paths_;
  std::vector<std::string> warnings_;
};

TEST_F(HandoffTest, EachLessonGetsTheFirstQualityItHas) {
  const HandoffCourse course = prepare();
  ASSERT_EQ(course.lessons.size(), 2u);
  EXPECT_EQ(course.lessons[0].quality, Quality::kMp4Sd);
  EXPECT_EQ(course.lessons[0].address, "http://v.example/1-sd.mp4");
  // The path is the course ID folder, then the template: index padded to two digits, the name, and
  // the chosen quality's extension.
  EXPECT_EQ(course.lessons[0].file, "1234567/01 第一课.mp4");
  EXPECT_EQ(course.lessons[1].quality, Quality::kFlvHd);
  // The CR LF in the name becomes two underscores, so the file name holds no line break.
  EXPECT_EQ(course.lessons[1].file, "1234567/02 Two__lines.flv");
  ASSERT_EQ(warnings_.size(), 1u);
  // The warning names the lesson by number and name and lists every requested quality in settings
  // order.
  EXPECT_EQ(warnings_[0],
            "lesson 3 (Three) left out: it has no address of mp4-shd, mp4-sd, flv-hd");
}

TEST_F(HandoffTest, Aria2LinesAreAddressesEachWithItsOptions) {
  std::ostringstream out;
  write_aria2(out, prepare());
  // A line that does not start with a blank is a URI line; the indented ones are its options.
  std::vector<std::vector<std::string>> entries;
  for (const std::string& line : lines_of(out.str())) {
    ASSERT_FALSE(line.empty());
    // aria2 takes any line not starting with whitespace as a new URI, so here a leading space
    // alone marks an option.
    if (line.front() != ' ') {
      entries.push_back({line});
    } else {
      ASSERT_FALSE(entries.empty()) << line;
      // Options must be indented by exactly the two spaces that substr(2) strips.
      ASSERT_EQ(line.rfind("  ", 0), 0u);
      entries.back().push_back(line.substr(2));
    }
  }
  ASSERT_EQ(entries.size(), 2u);
  // The options come in the order out, dir, referer, header, and the header carries only the video
  // host's cookie.
  EXPECT_EQ(entries[0],
            (std::vector<std::string>{"http://v.example/1-sd.mp4", "out=1234567/01 第一课.mp4",
                                      "dir=/data/videos", "referer=http://site/courses/1234567",
                                      "header=Cookie: sid=abc"}));
  // Lesson two's CR LF is gone from its out= line, so the option cannot be split into a second
  // line.
  EXPECT_EQ(entries[1][1], "out=1234567/02 Two__lines.flv");
}

TEST_F(HandoffTest, Ef2BlocksEndEveryLineWithCrLf) {
  std::ostringstream out;
  write_ef2(out, prepare());
  const std::string text = out.str();
  // The text must end in CR LF, so the loop below never meets a last piece without one.
  ASSERT_TRUE(text.ends_with("\r\n"));
  std::vector<std::string> lines;
  // Splits on CR LF only; a lone CR or LF left inside a piece fails the check that follows.
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  for (const std::string& line : lines) EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
  // One block per lesson: "<", the URL, referer, a fixed User-Agent and the cookie header, then
  // ">".
  const std::vector<std::string> block = {
      "<",
      "http://v.example/1-sd.mp4",
      "referer: http://site/courses/1234567",
      "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)",
      "cookie: sid=abc",
      ">"};
  // Two lessons of six lines each gives 12; a blank line between blocks would make 13.
  ASSERT_EQ(lines.size(), 12u);  // two blocks, no blank line between them
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6), block);
  EXPECT_EQ(lines[6], "<");

  // Without cookies for the host there is no cookie line.
  settings_.cookies = nullptr;
  std::ostringstream plain;
  write_ef2(plain, prepare());
  EXPECT_EQ(plain.str().find("cookie:"), std::string::npos);
}

TEST_F(HandoffTest, M3uIsAnExtendedPlaylist) {
  std::ostringstream out;
  // The expectation checks the #EXTM3U header and #EXTINF lines of the extended form.
  write_m3u(out, prepare(), true);
  // The duration is -1 (not known) and the title's CR LF is shown as two spaces.
  EXPECT_EQ(lines_of(out.str()),
            (std::vector<std::string>{"#EXTM3U", "#EXTINF:-1,第一课", "http://v.example/1-sd.mp4",
                                      "#EXTINF:-1,Two  lines", "http://v.example/2-hd.flv"}));
}

TEST_F(HandoffTest, JsonIsOneDocumentWithEveryLesson) {
  std::ostringstream out;
  write_json(out, prepare());
  const std::vector<std::string> lines = lines_of(out.str());
  // The whole document is on one line, so a line-reading consumer gets it at once.
  ASSERT_EQ(lines.size(), 1u);
  const nlohmann::json document = nlohmann::json::parse(lines[0]);
  EXPECT_EQ(document["course_id"], "1234567");
  EXPECT_EQ(document["page_address"], "http://site/courses/1234567");
  // Unlike the other formats, JSON keeps the lesson with no address: three entries, the third with
  // a null file.
  ASSERT_EQ(document["lessons"].size(), 3u);
  const nlohmann::json& first = document["lessons"][0];
  EXPECT_EQ(first["number"], 1);
  EXPECT_EQ(first["name"], "第一课");
  EXPECT_EQ(first["id"], "42");
  EXPECT_EQ(first["flv_hd"], "http://v.example/1-hd.flv");
  EXPECT_EQ(first["mp4_sd"], "http://v.example/1-sd.mp4");
  // A quality the lesson lacks is an empty string, not a missing key.
  EXPECT_EQ(first["mp4_shd"], "");
  EXPECT_EQ(first["quality"], "mp4-sd");
  EXPECT_EQ(first["file"], "1234567/01 第一课.mp4");
  // Names are kept as they are; JSON string escaping carries the CR LF.
  EXPECT_EQ(document["lessons"][1]["name"], "Two\r\nlines");
  EXPECT_TRUE(document["lessons"][2]["file"].is_null());
}

TEST_F(HandoffTest, APageAddressThatWouldBreakALineIsNotGiven) {
  // A CR LF in the page address would end the referer line and start another, so prepare_handoff
  // drops the address to empty and adds a warning.
  const HandoffCourse course =
      prepare_handoff(lessons_, "1234567", "http://site/\r\nX: y", settings_, paths_, warnings_);
  EXPECT_EQ(course.page_address, "");
  std::ostringstream out;
  write_aria2(out, course);
  EXPECT_EQ(out.str().find("referer"), std::string::npos);
  EXPECT_FALSE(warnings_.empty());
}

TEST(Aria2Output, Aria2WritesOnlyAbsoluteWebAddresses) {
  struct Case {
    const char* address;
    bool written;
  };
  const Case cases[] = {
      {"http://v/1.mp4", true},
      {"HTTPS://v/1.mp4", true},
      {"ftp://v/1.mp4", true},
      {"http://v/a b.mp4", true},  // the inner space is percent-encoded
      {"#http://v/1.mp4", false},
      {" http://v/1.mp4", false},
      {"http://v/1.mp4 ", false},
      {"http://v/1.mp4\t", false},
      {"http://", false},
      {"http:///1.mp4", false},
      {"http://#x", false},
      {"//v/1.mp4", false},
      {"/video/1.mp4", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"  dir=/tmp", false},
  };
  std::vector<course::Lesson> lessons;
  // Each address becomes the mp4-shd address of its own lesson, so a rejected address is just a
  // lesson left out with a warning.
  for (const Case& c : cases) lessons.push_back(lesson_with("Lesson", Quality::kMp4Shd, c.address));
  lessons = numbered(std::move(lessons));
  std::ostringstream out;
  UniquePaths paths;
  std::vector<std::string> warnings;
  // Course ID and page address are empty, so out= has no folder and there is no referer line.
  write_aria2(out, prepare_handoff(lessons, "", "", only(Quality::kMp4Shd), paths, warnings));

  // Each written lesson is its URI line and its own out= line, in row order.
  const auto lines = lines_of(out.str());
  std::vector<std::size_t> expected_skipped;
  std::size_t line = 0;
  // Walks the cases in order, expecting two lines (URI, out=) for each accepted address and, for
  // each rejected one, a warning numbered by its place.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].address);
    EXPECT_EQ(is_download_address(cases[i].address), cases[i].written);
    if (!cases[i].written) {
      expected_skipped.push_back(i);
      continue;
    }
    ASSERT_LT(line + 1, lines.size());
    EXPECT_NE(lines[line].front(), ' ');
    // The index is i+1 padded to two digits: case 0 gives "01", case 9 gives "10".
    EXPECT_EQ(lines[line + 1], "  out=" + std::string(i + 1 < 10 ? "0" : "") +
                                   std::to_string(i + 1) + " Lesson.mp4");
    line += 2;
  }
  // Every output line was accounted for, so no rejected address reached the output.
  EXPECT_EQ(line, lines.size());
  EXPECT_EQ(warnings.size(), expected_skipped.size());
  for (std::size_t k = 0; k < warnings.size() && k < expected_skipped.size(); ++k) {
    EXPECT_EQ(warnings[k].rfind("lesson " + std::to_string(expected_skipped[k] + 1) + " (", 0), 0u);
  }
  // The space inside the accepted address is written as %20, and the URI line ends right after it.
  EXPECT_NE(out.str().find("http://v/a%20b.mp4\n"), std::string::npos) << out.str();
}

TEST(Aria2Output, Aria2FileNamesAreCreatableAndDistinct) {
  // 100 CJK characters (300 bytes) and a name that differs only in letter case after cutting.
  std::string long_name;
  for (int i = 0; i < 100; ++i) long_name += "\xBF\xCE";  // 课
  std::vector<course::Lesson> lessons;
  // Both lessons get the same long name; only their addresses differ.
  for (int i = 0; i < 2; ++i) {
    lessons.push_back(
        lesson_with(long_name, Quality::kFlvHd, "http://v/" + std::to_string(i) + ".flv"));
  }
  lessons = numbered(std::move(lessons));
  std::ostringstream out;
  UniquePaths paths;
  std::vector<std::string> warnings;
  const HandoffCourse course =
      prepare_handoff(lessons, "", "", only(Quality::kFlvHd), paths, warnings);
  EXPECT_EQ(course.lessons.size(), 2u);
  write_aria2(out, course);
  const auto lines = lines_of(out.str());
  ASSERT_EQ(lines.size(), 4u);
  // Indices 1 and 3 are the out= lines of the two entries; i / 2 + 1 maps them to lessons 1 and 2.
  for (const std::size_t i : {1u, 3u}) {
    SCOPED_TRACE(i);
    const std::string name = lines[i].substr(std::string("  out=").size());
    // "01 " plus 300 bytes of name plus ".flv" would be 307 bytes, over the 255-byte limit checked
    // here, so the name is cut while the extension is kept.
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(name.substr(name.size() - 4), ".flv");
    // The cut keeps at least the index and the first two characters of the name.
    EXPECT_EQ(name.rfind(std::string("0") + std::to_string(i / 2 + 1) + " 课课", 0), 0u) << name;
  }
  // The two out= lines must differ.
  EXPECT_NE(lines[1], lines[3]);
}

TEST(Aria2Output, UnnamedLessonsGetVisibleNamesThatKeepTheirExtension) {
  // Two lessons without a name and with the same ID, under a template that is only the name.
  const std::vector<course::Lesson> lessons =
      numbered({lesson_with("", Quality::kMp4Shd, "http://v/1.mp4"),
                lesson_with("", Quality::kMp4Shd, "http://v/2.mp4")});
  UniquePaths paths;
  std::vector<std::string> warnings;
  // The template is only {name}.{ext}; with empty names the lesson ID 42 stands in, and the second
  // lesson gets " (2)" before the extension so both paths differ and keep .mp4.
  const HandoffCourse course = prepare_handoff(
      lessons, "1234567", "", only(Quality::kMp4Shd, "{name}.{ext}"), paths, warnings);
  ASSERT_EQ(course.lessons.size(), 2u);
  EXPECT_EQ(course.lessons[0].file, "42.mp4");
  EXPECT_EQ(course.lessons[1].file, "42 (2).mp4");
}

}  // namespace
}  // namespace torvane::cli
