// SPDX-License-Identifier: MIT
#include "tests/download/transfer_fixture.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>

#include "download/part_meta.h"
#include "http/platform_win_http.h"
#include "tools/demo_video_bytes.h"

namespace torvane::download::test {

// Counts every start but keeps only the offset and size of the latest one, so a test that runs
// twice sees the second run's values.
void RecordedEvents::task_started(std::size_t, std::uint64_t offset, std::uint64_t size) {
  ++started;
  started_offset = offset;
  started_size = size;
}

// The progress figures are dropped; only the hook fires, so a test can act (for example, raise the
// stop flag) once bytes flow.
void RecordedEvents::task_progress(std::size_t, std::uint64_t, std::uint64_t) {
  if (on_progress) on_progress();
}

// The note is stored before the hook runs, so a hook that reads `notes` already sees it.
void RecordedEvents::task_note(std::size_t, const std::string& note) {
  notes.push_back(note);
  if (on_note) on_note(note);
}

// Every note ends with a newline, the last one too; with no notes the result is empty.
std::string RecordedEvents::joined_notes() const {
  std::string all;
  for (const std::string& note : notes) all += note + "\n";
  return all;
}

void RecordedEvents::task_finished(std::size_t, const TaskOutcome&) { ++finished; }

// A set `answer` takes precedence over the list and still counts the ask. Otherwise the n-th call
// returns answers[n-1], because `asked` is raised first. With two answers, calls 1 and 2 get them
// and call 3 gets nullopt.
std::optional<std::string> ListedRenewal::renew_address(const DownloadTask&) {
  ++asked;
  if (answer) return answer();
  if (static_cast<std::size_t>(asked) > answers.size()) return std::nullopt;
  return answers[static_cast<std::size_t>(asked) - 1];
}

std::string file_bytes(std::uint64_t seed, std::size_t size) {
  std::string bytes(size, '\0');
  tools::fill_demo_video_bytes(seed, 0, bytes.data(), size);
  return bytes;
}

// The header is found only after a CRLF, so the request line never matches, and the match is
// case-sensitive. stoull stops at the '-', so "bytes=70000-" gives 70000.
std::optional<std::uint64_t> range_start(const std::string& request) {
  const std::string key = "\r\nRange: bytes=";
  const std::size_t at = request.find(key);
  if (at == std::string::npos) return std::nullopt;
  return std::stoull(request.substr(at + key.size()));
}

testing::ScriptedReply honest_reply(const std::string& request, const std::string& content) {
  const std::uint64_t total = content.size();
  const std::optional<std::uint64_t> start = range_start(request);
  if (!start) return {testing::http_response("HTTP/1.1 200 OK", kServedDateLine, content)};
  if (*start >= total) {
    return {testing::http_response("HTTP/1.1 416 Range Not Satisfiable",
                                   "Content-Range: bytes */" + std::to_string(total) + "\r\n", "")};
  }
  // Only a request for exactly "0-0" gets one byte. Every other range is answered to the end of
  // the file, whatever end it names. With 1000 bytes, "bytes=400-" gives "400-999/1000" and 600
  // bytes of body.
  const bool one_byte = request.find("\r\nRange: bytes=0-0\r\n") != std::string::npos;
  const std::uint64_t last = one_byte ? 0 : total - 1;
  return {testing::http_response("HTTP/1.1 206 Partial Content",
                                 kServedDateLine + "Content-Range: bytes " +
                                     std::to_string(*start) + "-" + std::to_string(last) + "/" +
                                     std::to_string(total) + "\r\n",
                                 content.substr(static_cast<std::size_t>(*start),
                                                static_cast<std::size_t>(last - *start + 1)))};
}

// The one-second time-out and millisecond retry waits keep the retry paths of the tests fast.
TransferTest::TransferTest() : api_(http::make_platform_win_http()) {
  settings_.retries = 3;
  settings_.timeout_seconds = 1;
  settings_.retry_wait = std::chrono::milliseconds(1);
  settings_.retry_wait_cap = std::chrono::milliseconds(50);
  // The counter is shared by every fixture in the process, so two fixtures built within the same
  // clock tick still get different folders.
  static std::atomic<int> counter{0};
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "-" + info->name();
  // Parameterised test names contain '/', which would otherwise make nested folders.
  for (char& c : name) {
    if (c == '/') c = '-';
  }
  // Unique to this process too, so that nothing a run left behind is taken for this one's.
  const auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
  folder_ =
      std::filesystem::temp_directory_path() /
      ("torvane-transfer-" + name + "-" + std::to_string(stamp) + "-" + std::to_string(counter++));
  // Errors from the removal are ignored, so a folder that does not exist is no failure.
  // create_directories without an error_code throws if it cannot create the folder.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
  std::filesystem::create_directories(folder_);
}

// This removes everything the test left, ".part" files and sidecars included, and ignores errors.
TransferTest::~TransferTest() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

// write_part keys its sidecar from a task built here, so these fixed ids are what make a written
// ".part" belong to the tests' lesson.
DownloadTask TransferTest::task_for(const std::string& url, const std::string& name) const {
  DownloadTask task;
  task.course_id = "1234567";
  task.lesson_id = "2200000001";
  task.lesson_number = 1;
  task.lesson_name = "lesson";
  task.address = url;
  task.target = path(name);
  return task;
}

TaskOutcome TransferTest::run(const DownloadTask& task) {
  // Thread index 0. Every run shares the fixture's settings, events, renewal, limiter and stop
  // flag, so notes, counts and `renewal_.asked` build up across runs within a test.
  TransferContext context{*api_, settings_, events_, renewal_, limiter_, stop_, 0};
  return transfer_file(task, context);
}

std::string TransferTest::path(const std::string& name) const {
  return folder_.generic_string() + "/" + name;
}

// Binary mode keeps the bytes exact; a file that cannot be opened gives nullopt.
std::optional<std::string> TransferTest::read(const std::string& name) const {
  std::ifstream in(folder_ / name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Parent folders are created first, so names with subfolders work; an existing file is truncated.
void TransferTest::write(const std::string& name, const std::string& bytes) const {
  std::filesystem::create_directories((folder_ / name).parent_path());
  std::ofstream out(folder_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// ASSERT_TRUE in a void helper returns from this helper only, and the calling test goes on after
// the failure is recorded.
void TransferTest::write_part(const std::string& name, const std::string& bytes,
                              std::optional<std::uint64_t> total) const {
  write(name + ".part", bytes);
  PartMeta meta;
  // The lesson key always comes from the default task, whatever `name` is.
  meta.lesson = lesson_key(task_for("http://127.0.0.1/"));
  meta.total = total;
  meta.last_modified = kServedDate;
  ASSERT_TRUE(write_part_meta(path(name + ".part"), meta).ok());
}

}  // namespace torvane::download::test
