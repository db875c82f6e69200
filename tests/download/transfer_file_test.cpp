// SPDX-License-Identifier: MIT
// One file's transfer against a scripted loopback server that misbehaves in the ways a
// download must survive, or must refuse.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "download/finished_files.h"
#include "download/part_file.h"
#include "download/part_meta.h"
#include "tests/download/transfer_fixture.h"

namespace torvane::download::test {
namespace {

using testing::http_response;
using testing::ScriptedReply;
using testing::ScriptedServer;

constexpr std::size_t kSize = 5000;

// A reply to the request as it comes, for the server's first few connections.
using Reply = std::function<ScriptedReply(const std::string& request, const std::string& content)>;

// The first `times` connections get `first`, the rest an honest reply.
ScriptedServer::Script misbehaving(const std::string& content, Reply first, std::size_t times = 1) {
  // The script keeps its own copies of the content and the reply maker, since the server calls it
  // after this function has returned. `index` counts connections from zero: with times = 1,
  // connection 0 gets `first` and every later one an honest reply; with times = 0, `first` is
  // never used.
  return [content, first, times](const std::string& request, std::size_t index) {
    return index < times ? first(request, content) : honest_reply(request, content);
  };
}

// Headers that announce the whole file, then only its first `sent` bytes.
std::string cut_body(const std::string& content, std::size_t sent) {
  // Content-Length announces the whole file but only `sent` bytes follow before the close. For a
  // 5000-byte file and sent = 2000, the client sees 2000 of 5000 bytes, and a retry that keeps
  // them asks for "Range: bytes=2000-".
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(content.size()) + "\r\n" +
         kServedDateLine + "Connection: close\r\n\r\n" + content.substr(0, sent);
}

// Each header in `headers` must end in "\r\n". The small HTML body stands for an error page that
// must never end up in the file.
Reply status(std::string status_line, std::string headers = {}) {
  return [status_line, headers](const std::string&, const std::string&) {
    return ScriptedReply{http_response(status_line, kServedDateLine + headers, "<h1>no</h1>")};
  };
}

// Answers 200 with the whole content whatever Range was asked for, as a server that ignores ranges
// does.
Reply whole_file() {
  return [](const std::string&, const std::string& content) {
    return ScriptedReply{http_response("HTTP/1.1 200 OK", kServedDateLine, content)};
  };
}

// The body is the content from `from` on, whatever the request asked for, and an empty
// `content_range` leaves the header out. This lets a case make the Content-Range, the body and the
// request disagree.
Reply partial(std::string content_range, std::size_t from) {
  return [content_range, from](const std::string&, const std::string& content) {
    return ScriptedReply{http_response(
        "HTTP/1.1 206 Partial Content",
        kServedDateLine +
            (content_range.empty() ? std::string() : "Content-Range: " + content_range + "\r\n"),
        content.substr(from))};
  };
}

class TransferFileTest : public TransferTest {
 protected:
  // Besides the result, checks the saved path, the size, the exact bytes, and that no ".part"
  // remains beside the final file.
  void expect_complete(const TaskOutcome& outcome, const std::string& content,
                       const std::string& name = "lesson.mp4") {
    EXPECT_EQ(outcome.result, TaskResult::kCompleted) << outcome.reason;
    EXPECT_EQ(outcome.saved_as, path(name));
    EXPECT_EQ(outcome.size, content.size());
    EXPECT_TRUE(read(name) == content) << "the final file differs from the served one";
    EXPECT_FALSE(read(name + ".part")) << "the .part is left behind";
  }
};

TEST_F(TransferFileTest, SendsTheTasksHeadersAndSavesTheFile) {
  const std::string content = file_bytes(1, kSize);
  // With times = 0, every connection gets an honest reply.
  ScriptedServer server(misbehaving(content, whole_file(), 0));
  ASSERT_TRUE(server.listening());
  DownloadTask task = task_for(server.url("/video/1.mp4"));
  task.cookie = "session=abc; token=42";
  task.referer = "http://127.0.0.1/courses/1234567";
  settings_.user_agent = "TestAgent/1.0";

  const TaskOutcome outcome = run(task);

  expect_complete(outcome, content);
  EXPECT_EQ(outcome.fetched, kSize);
  const std::string request = server.last_request();
  // Each header is searched for with the CRLF before and after it, so it cannot be found inside
  // another header's value or as a prefix of a longer one.
  for (const char* line :
       {"\r\nAccept-Encoding: identity\r\n", "\r\nCookie: session=abc; token=42\r\n",
        "\r\nReferer: http://127.0.0.1/courses/1234567\r\n", "\r\nUser-Agent: TestAgent/1.0\r\n"}) {
    EXPECT_NE(request.find(line), std::string::npos) << "missing " << line << " in\n" << request;
  }
  // No ".part" exists before this run, so the first request must not carry a Range header.
  EXPECT_EQ(request.find("\r\nRange:"), std::string::npos) << "a fresh file asks for no range";
  EXPECT_EQ(events_.started, 1);
  // The start event reports offset 0 and the full 5000 bytes, since nothing was on disk.
  EXPECT_EQ(events_.started_offset, 0u);
  EXPECT_EQ(events_.started_size, kSize);
  EXPECT_EQ(events_.finished, 0) << "the outcome is the caller's to report";
}

TEST_F(TransferFileTest, ResumesOnlyFromARangeThatMatchesTheDisk) {
  struct Case {
    const char* name;
    std::size_t part_bytes;   // the file's first bytes already in the .part
    std::string part_excess;  // then these, which are not the file's
    Reply first;
    std::size_t requests;
    std::uint64_t fetched;
  };
  // "/5000" is the total that matches kSize. The cases with "/9000" or a 416 against a 1000-byte
  // .part differ from it on purpose.
  const std::string total = "/" + std::to_string(kSize);
  // Trace of the first case: the .part holds 1000 bytes, the request asks "bytes=1000-", and the
  // 206 "bytes 1000-4999/5000" brings content.substr(1000). That is one request and 4000 bytes
  // fetched. Each "starts over" case needs a second request without a range and fetches all 5000
  // bytes. A 200 keeps its body as the whole file, so it needs only one request.
  const Case cases[] = {
      {"a 206 from the .part's size continues it", 1000, "",
       partial("bytes 1000-4999" + total, 1000), 1, 4000},
      {"a 200 (the range ignored) starts over", 1000, "", whole_file(), 1, kSize},
      {"a 206 from another offset starts over", 1000, "", partial("bytes 0-4999" + total, 0), 2,
       kSize},
      {"a 206 without Content-Range starts over", 1000, "", partial("", 1000), 2, kSize},
      {"a 206 of another total starts over", 1000, "", partial("bytes 1000-4999/9000", 1000), 2,
       kSize},
      {"a 416 whose total is the .part's size completes it", kSize, "",
       status("HTTP/1.1 416 Range Not Satisfiable", "Content-Range: bytes */5000\r\n"), 1, 0},
      {"a 416 with another total starts over", 1000, "",
       status("HTTP/1.1 416 Range Not Satisfiable", "Content-Range: bytes */5000\r\n"), 2, kSize},
      {"a 416 without a total starts over", kSize, "", status("HTTP/1.1 416 Range Not Satisfiable"),
       2, kSize},
      {"a .part longer than the file starts over", kSize, std::string(100, 'z'),
       [](const std::string& request, const std::string& content) {
         return honest_reply(request, content);
       },
       2, kSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string content = file_bytes(2, kSize);
    // The .part on disk is `part_bytes` of the real content followed by `part_excess`. In the last
    // case it is 5000 + 100 = 5100 bytes, longer than the file.
    write_part("lesson.mp4", content.substr(0, c.part_bytes) + c.part_excess);
    ScriptedServer server(misbehaving(content, c.first));
    ASSERT_TRUE(server.listening());

    const TaskOutcome outcome = run(task_for(server.url("/v.mp4")));

    expect_complete(outcome, content);
    EXPECT_EQ(outcome.fetched, c.fetched);
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), c.requests);
    // The first request always asks from the .part's full length, 1000 or 5000 or 5100, before any
    // reply is judged.
    EXPECT_EQ(range_start(requests[0]), c.part_bytes + c.part_excess.size());
    if (c.requests > 1) {
      EXPECT_FALSE(range_start(requests[1])) << "starting over asks for the whole file";
    }
    // Removes the finished file so the next case does not find a complete lesson.mp4 already
    // there.
    std::filesystem::remove(folder_ / "lesson.mp4");
  }
}

TEST_F(TransferFileTest, TransientFaultsAreRetriedFromTheDiskAndOthersAreFinal) {
  struct Case {
    const char* name;
    Reply first;
    std::size_t times;  // connections that get `first`
    TaskResult result;
    std::size_t requests;
    // std::nullopt means the retry asks for the whole file, as happens when no body byte had
    // reached the disk.
    std::optional<std::uint64_t> second_range;  // the retry's "Range: bytes=N-"
    const char* reason;                         // a part of the failure's reason
  };
  // After the cut body, the reply also carries `stall`. For the 4000 ms case, the 3000 bytes
  // received must still be kept, so the retry asks from 3000.
  const auto cut = [](std::size_t sent, std::chrono::milliseconds stall) -> Reply {
    return [sent, stall](const std::string&, const std::string& content) {
      ScriptedReply reply{cut_body(content, sent)};
      reply.stall_after = stall;
      return reply;
    };
  };
  const std::chrono::milliseconds none{0};
  // "503 twice" uses times = 2, so it makes three requests. "beyond the retries" uses times = 99,
  // and four requests, one try and three retries, end in failure. The 404, 401 and 204 cases and
  // the unasked-for 206 are final after one request. For "cut short beyond the retries", every try
  // sends 10 bytes, and the reason must name that offset ("after 10").
  const Case cases[] = {
      {"a body shorter than announced", cut(2000, none), 1, TaskResult::kCompleted, 2, 2000, ""},
      {"a body that stalls", cut(3000, std::chrono::milliseconds(4000)), 1, TaskResult::kCompleted,
       2, 3000, ""},
      {"no answer at all", cut(0, none), 1, TaskResult::kCompleted, 2, std::nullopt, ""},
      {"500", status("HTTP/1.1 500 Internal Server Error"), 1, TaskResult::kCompleted, 2,
       std::nullopt, ""},
      {"503 twice", status("HTTP/1.1 503 Service Unavailable"), 2, TaskResult::kCompleted, 3,
       std::nullopt, ""},
      {"408", status("HTTP/1.1 408 Request Timeout"), 1, TaskResult::kCompleted, 2, std::nullopt,
       ""},
      {"429 with Retry-After", status("HTTP/1.1 429 Too Many Requests", "Retry-After: 0\r\n"), 1,
       TaskResult::kCompleted, 2, std::nullopt, ""},
      {"503 beyond the retries", status("HTTP/1.1 503 Service Unavailable"), 99,
       TaskResult::kFailed, 4, std::nullopt, "HTTP 503"},
      {"cut short beyond the retries", cut(10, none), 99, TaskResult::kFailed, 4, 10, "after 10"},
      {"404", status("HTTP/1.1 404 Not Found"), 1, TaskResult::kFailed, 1, std::nullopt,
       "HTTP 404"},
      {"401", status("HTTP/1.1 401 Unauthorized"), 1, TaskResult::kFailed, 1, std::nullopt,
       "HTTP 401"},
      {"204", status("HTTP/1.1 204 No Content"), 1, TaskResult::kFailed, 1, std::nullopt,
       "HTTP 204"},
      {"a 206 to a request for the whole file", partial("bytes 100-4999/5000", 100), 1,
       TaskResult::kFailed, 1, std::nullopt, "not asked for"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string content = file_bytes(3, kSize);
    ScriptedServer server(misbehaving(content, c.first, c.times));
    ASSERT_TRUE(server.listening());

    const TaskOutcome outcome = run(task_for(server.url("/v.mp4")));

    EXPECT_EQ(outcome.result, c.result) << outcome.reason;
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), c.requests);
    if (c.requests > 1) {
      // The joined notes are printed only when the retry's range differs, to show what the
      // transfer decided.
      EXPECT_EQ(range_start(requests[1]), c.second_range) << events_.joined_notes();
    }
    if (c.result == TaskResult::kCompleted) {
      expect_complete(outcome, content);
      std::filesystem::remove(folder_ / "lesson.mp4");
    } else {
      // Checked only for failures, since every completed case has an empty expected reason, which
      // find always matches.
      EXPECT_NE(outcome.reason.find(c.reason), std::string::npos) << outcome.reason;
      EXPECT_FALSE(read("lesson.mp4")) << "a failed file has no final name";
    }
    // A failed case may leave its .part behind, and the next case must start with none.
    std::filesystem::remove(folder_ / "lesson.mp4.part");
  }
}

TEST_F(TransferFileTest, RedirectsAreFollowedOnlyToHttpAddresses) {
  struct Case {
    const char* name;
    const char* location;
    TaskResult result;
    std::size_t requests;
  };
  // A relative Location such as "/elsewhere.mp4" is taken on the server's own address. The
  // self-redirect makes 11 requests: the first and then ten followed redirects before the refusal.
  // The file: and ftp: targets are refused after one request.
  const Case cases[] = {
      {"to another http path", "/elsewhere.mp4", TaskResult::kCompleted, 2},
      {"to a file", "file:///etc/passwd", TaskResult::kFailed, 1},
      {"to a Windows file", "file:///C:/Windows/win.ini", TaskResult::kFailed, 1},
      {"to ftp", "ftp://127.0.0.1/v.mp4", TaskResult::kFailed, 1},
      {"to itself, for ever", "/v.mp4", TaskResult::kFailed, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string content = file_bytes(4, kSize);
    // Every path except /elsewhere.mp4 answers 302 to `c.location`, so a followed redirect to any
    // other path keeps redirecting.
    ScriptedServer server([&](const std::string& request, std::size_t) {
      if (request.starts_with("GET /elsewhere.mp4")) return honest_reply(request, content);
      return ScriptedReply{
          http_response("HTTP/1.1 302 Found", "Location: " + std::string(c.location) + "\r\n", "")};
    });
    ASSERT_TRUE(server.listening());

    const TaskOutcome outcome = run(task_for(server.url("/v.mp4")));

    EXPECT_EQ(outcome.result, c.result) << outcome.reason;
    EXPECT_EQ(server.requests().size(), c.requests) << "a refused redirect is not retried";
    if (c.result == TaskResult::kCompleted) {
      expect_complete(outcome, content);
      std::filesystem::remove(folder_ / "lesson.mp4");
    } else {
      EXPECT_FALSE(read("lesson.mp4"));
      EXPECT_FALSE(read("lesson.mp4.part")) << "nothing of the redirect is written";
      EXPECT_NE(outcome.reason.find("redirect"), std::string::npos) << outcome.reason;
    }
  }
}

TEST_F(TransferFileTest, TheCookieGoesOnlyToItsOwnOrigin) {
  const std::string content = file_bytes(5, kSize);
  // The lambda holds `server` by reference inside its own constructor call. That works only
  // because port() is read when a request arrives, after construction has ended.
  ScriptedServer server([&](const std::string& request, std::size_t) {
    if (request.starts_with("GET /elsewhere.mp4")) return honest_reply(request, content);
    // /same.mp4 redirects by path to the same origin. Any other path redirects to host "localhost"
    // on the same port, which the test expects to count as another origin than the address
    // server.url gives.
    const std::string target =
        request.starts_with("GET /same.mp4")
            ? "/elsewhere.mp4"
            : "http://localhost:" + std::to_string(server.port()) + "/elsewhere.mp4";
    return ScriptedReply{http_response("HTTP/1.1 302 Found", "Location: " + target + "\r\n", "")};
  });
  ASSERT_TRUE(server.listening());
  // Both cases share one server, so its request list grows across them and is read from the end.
  const std::pair<const char*, bool> cases[] = {{"/same.mp4", true}, {"/other.mp4", false}};
  for (const auto& [path, cookie_follows] : cases) {
    SCOPED_TRACE(path);
    DownloadTask task = task_for(server.url(path));
    task.cookie = "session=secret";
    const TaskOutcome outcome = run(task);
    ASSERT_EQ(outcome.result, TaskResult::kCompleted) << outcome.reason;
    const std::vector<std::string> requests = server.requests();
    ASSERT_GE(requests.size(), 2u);
    // The second-to-last request is the redirecting one, which always gets the cookie. The last is
    // the followed one, which gets it only for the same origin.
    EXPECT_NE(requests[requests.size() - 2].find("Cookie: session=secret"), std::string::npos);
    EXPECT_EQ(requests.back().find("Cookie:") != std::string::npos, cookie_follows)
        << requests.back();
    std::filesystem::remove(folder_ / "lesson.mp4");
  }
}

TEST_F(TransferFileTest, AFinalFileIsCompleteOnlyWhenItIsThisLessonsOwn) {
  const std::string content = file_bytes(5, kSize);
  const std::string lesson = lesson_key(task_for("http://127.0.0.1/"));
  const std::string other_lesson = "1234567 2200000009 mp4-shd";
  struct Case {
    const char* name;
    std::optional<FinishedFile> recorded;  // what the folder's record says of lesson.mp4
    std::optional<PartMeta> sidecar;       // a sidecar left beside a ".part" already renamed
    TaskResult result;
    const char* reason;
  };
  PartMeta renamed;
  renamed.lesson = lesson;
  renamed.total = kSize;
  PartMeta renamed_other = renamed;
  renamed_other.lesson = other_lesson;
  // In every case lesson.mp4 already holds the right 5000 bytes. Only the record or the sidecar
  // decides between reusing it and refusing it. Size 5001 recorded against 5000 on disk reads as
  // "has changed". A sidecar whose .part is gone, with this lesson and total 5000, counts as a
  // finished rename.
  const Case cases[] = {
      {"recorded as this lesson's, of its size", FinishedFile{lesson, kSize}, std::nullopt,
       TaskResult::kAlreadyComplete, ""},
      {"the right size but not recorded: the user's own", std::nullopt, std::nullopt,
       TaskResult::kFailed, "not this lesson's"},
      {"recorded as another lesson's", FinishedFile{other_lesson, kSize}, std::nullopt,
       TaskResult::kFailed, "not this lesson's"},
      {"recorded, then changed", FinishedFile{lesson, kSize + 1}, std::nullopt, TaskResult::kFailed,
       "has changed"},
      {"renamed by a run that ended before recording it", std::nullopt, renamed,
       TaskResult::kAlreadyComplete, ""},
      {"another lesson's sidecar", std::nullopt, renamed_other, TaskResult::kFailed,
       "not this lesson's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the folder, and with it any record or sidecar from the previous case.
    std::filesystem::remove_all(folder_);
    write("lesson.mp4", content);
    if (c.recorded) {
      ASSERT_TRUE(record_finished_file(path("lesson.mp4"), *c.recorded).ok());
    }
    if (c.sidecar) {
      ASSERT_TRUE(write_part_meta(path("lesson.mp4.part"), *c.sidecar).ok());
    }
    ScriptedServer server(misbehaving(content, whole_file(), 0));
    ASSERT_TRUE(server.listening());

    const TaskOutcome outcome = run(task_for(server.url("/v.mp4")));

    EXPECT_EQ(outcome.result, c.result) << outcome.reason;
    EXPECT_NE(outcome.reason.find(c.reason), std::string::npos) << outcome.reason;
    // Both reuse and refusal are decided from the disk alone, so no case may send a request.
    EXPECT_TRUE(server.requests().empty()) << "nothing to ask the server";
    EXPECT_TRUE(read("lesson.mp4") == content) << "the file was changed";
    // A refusal must not save the download under a second name either.
    EXPECT_FALSE(read("lesson.mp4 (2).mp4"));
    // Reuse from a sidecar must leave a record for this lesson and remove the sidecar.
    if (c.result == TaskResult::kAlreadyComplete) {
      const std::optional<FinishedFile> now = finished_file(path("lesson.mp4"));
      ASSERT_TRUE(now);
      EXPECT_EQ(now->lesson, lesson);
      EXPECT_FALSE(read("lesson.mp4.part.meta")) << "the sidecar outlived its .part";
    }
  }
}

TEST_F(TransferFileTest, AFinishedFileIsRecordedAsItsLessons) {
  const std::string content = file_bytes(15, kSize);
  ScriptedServer server(misbehaving(content, whole_file(), 0));
  ASSERT_TRUE(server.listening());

  expect_complete(run(task_for(server.url("/v.mp4"))), content);

  const std::optional<FinishedFile> recorded = finished_file(path("lesson.mp4"));
  ASSERT_TRUE(recorded);
  EXPECT_EQ(recorded->lesson, lesson_key(task_for("http://127.0.0.1/")));
  EXPECT_EQ(recorded->size, kSize);
  EXPECT_FALSE(read("lesson.mp4.part.meta"));
  EXPECT_EQ(run(task_for(server.url("/v.mp4"))).result, TaskResult::kAlreadyComplete);
  EXPECT_EQ(server.requests().size(), 1u) << "a recorded file is not asked for again";
}

TEST_F(TransferFileTest, AnExpiredAddressIsRenewedAndTheSamePartContinued) {
  struct Case {
    const char* name;
    const char* refusal;                     // the old address's status line
    std::vector<std::string> new_addresses;  // paths the platform gives, in turn
    TaskResult result;
    int asked;
    const char* reason;
  };
  // The renewal answers are used in turn. In "403 at every address" four are offered but only
  // three are asked for before the run gives up with the old address's status. With no answer, the
  // first ask fails as "no new address".
  const Case cases[] = {
      {"403, then a working address",
       "HTTP/1.1 403 Forbidden",
       {"/new"},
       TaskResult::kCompleted,
       1,
       ""},
      {"410, then a working address", "HTTP/1.1 410 Gone", {"/new"}, TaskResult::kCompleted, 1, ""},
      {"403, and no address",
       "HTTP/1.1 403 Forbidden",
       {},
       TaskResult::kFailed,
       1,
       "no new address"},
      {"403 at every address",
       "HTTP/1.1 403 Forbidden",
       {"/old", "/old", "/old", "/old"},
       TaskResult::kFailed,
       3,
       "HTTP 403"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string content = file_bytes(7, kSize);
    write_part("lesson.mp4", content.substr(0, 1500));
    ScriptedServer server([&](const std::string& request, std::size_t) {
      // Only "/new" serves the file. The old address and any other path get the refusal, which has
      // no date line.
      if (request.starts_with("GET /new ")) return honest_reply(request, content);
      return ScriptedReply{http_response(c.refusal, "", "expired")};
    });
    ASSERT_TRUE(server.listening());
    // Starts a fresh renewal per case, since `asked` and the answer list would otherwise carry
    // over.
    renewal_ = ListedRenewal();
    for (const std::string& address : c.new_addresses) {
      renewal_.answers.push_back(server.url(address));
    }

    const TaskOutcome outcome = run(task_for(server.url("/old")));

    EXPECT_EQ(outcome.result, c.result) << outcome.reason;
    EXPECT_EQ(renewal_.asked, c.asked);
    if (c.result == TaskResult::kCompleted) {
      expect_complete(outcome, content);
      // The 1500 bytes written before the run are kept across the renewal: 5000 − 1500 = 3500 come
      // over the network, from "bytes=1500-".
      EXPECT_EQ(outcome.fetched, kSize - 1500) << "the .part is continued, not started over";
      EXPECT_EQ(range_start(server.last_request()), 1500u);
      std::filesystem::remove(folder_ / "lesson.mp4");
    } else {
      EXPECT_NE(outcome.reason.find(c.reason), std::string::npos) << outcome.reason;
      // On failure the 1500-byte .part stays exactly as written.
      EXPECT_EQ(read("lesson.mp4.part"), content.substr(0, 1500)) << "the .part is kept";
    }
  }
}

TEST_F(TransferFileTest, ARenewedAddressOfAnotherFileStartsOver) {
  const std::string first = file_bytes(8, kSize);
  const std::string second = file_bytes(9, kSize + 1000);
  // Connection 0 cuts the first file at 2000 bytes. Later requests to /old get 403, which leads to
  // the renewal, and /new serves a 6000-byte file.
  ScriptedServer server([&](const std::string& request, std::size_t index) {
    if (request.starts_with("GET /new ")) return honest_reply(request, second);
    if (index == 0) return ScriptedReply{cut_body(first, 2000)};
    return ScriptedReply{http_response("HTTP/1.1 403 Forbidden", "", "expired")};
  });
  ASSERT_TRUE(server.listening());
  renewal_.answers = {server.url("/new")};

  const TaskOutcome outcome = run(task_for(server.url("/old")));

  expect_complete(outcome, second);
  // The 2000 bytes of the first file still count as fetched even though they are dropped. The
  // different file is fetched whole: 2000 + 6000 = 8000.
  EXPECT_EQ(outcome.fetched, 2000 + second.size());
}

TEST_F(TransferFileTest, StoppingKeepsThePartForTheNextRun) {
  const std::string content = file_bytes(10, 400000);
  ScriptedServer server([&](const std::string& request, std::size_t index) {
    // The first answer sends a little, then holds the rest back until the stop has been seen.
    if (index == 0) {
      // 70000 of the 400000 bytes arrive before the 3-second stall, which gives the progress
      // callback time to set the stop.
      ScriptedReply reply{cut_body(content, 70000)};
      reply.stall_after = std::chrono::milliseconds(3000);
      return reply;
    }
    return honest_reply(request, content);
  });
  ASSERT_TRUE(server.listening());
  // The 30-second timeout is longer than the stall, so only the stop, and not a timeout, can end
  // the first run.
  settings_.timeout_seconds = 30;
  // The first progress event sets the stop while the body is still arriving.
  events_.on_progress = [this] { stop_ = true; };

  const TaskOutcome stopped = run(task_for(server.url("/v.mp4")));

  EXPECT_EQ(stopped.result, TaskResult::kStopped) << stopped.reason;
  const std::optional<std::string> part = read("lesson.mp4.part");
  ASSERT_TRUE(part);
  EXPECT_FALSE(read("lesson.mp4"));
  // Whatever length the .part reached, its bytes must be the start of the content.
  EXPECT_TRUE(*part == content.substr(0, part->size()));

  // Both are cleared, or the second run would stop at its first progress too.
  stop_ = false;
  events_.on_progress = nullptr;
  const TaskOutcome resumed = run(task_for(server.url("/v.mp4")));

  expect_complete(resumed, content);
  // The second run continues from exactly the kept length and fetches only the rest.
  EXPECT_EQ(range_start(server.last_request()), part->size());
  EXPECT_EQ(resumed.fetched, content.size() - part->size());
}

TEST_F(TransferFileTest, AStopEndsTheWaitBeforeARetry) {
  // Every connection gets the same 503 with a 30-second Retry-After.
  ScriptedServer server(
      ScriptedReply{http_response("HTTP/1.1 503 Busy", "Retry-After: 30\r\n", "")});
  ASSERT_TRUE(server.listening());
  settings_.retry_wait = std::chrono::seconds(30);
  settings_.retry_wait_cap = std::chrono::seconds(60);
  // The stop comes 300 ms in, during the wait before the first retry. This is why only one request
  // may be seen.
  std::thread stopper([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop_ = true;
  });
  const auto began = std::chrono::steady_clock::now();

  const TaskOutcome outcome = run(task_for(server.url("/v.mp4")));

  // Joined before checking, so the thread that writes stop_ ends before the fixture does.
  stopper.join();
  EXPECT_EQ(outcome.result, TaskResult::kStopped);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20))
      << "the 30-second wait went on after the stop";
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(TransferFileTest, RetryAfterSetsTheWait) {
  const std::string content = file_bytes(11, kSize);
  ScriptedServer server(misbehaving(content, status("HTTP/1.1 503 Busy", "Retry-After: 1\r\n")));
  ASSERT_TRUE(server.listening());
  // The 10-second cap allows the server's 1-second Retry-After.
  settings_.retry_wait_cap = std::chrono::seconds(10);
  const auto began = std::chrono::steady_clock::now();

  const TaskOutcome outcome = run(task_for(server.url("/v.mp4")));

  expect_complete(outcome, content);
  // The wait comes from Retry-After, so at least one second passes before the honest second reply.
  EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::seconds(1))
      << "the server asked for a second's wait";
}

TEST_F(TransferFileTest, MissingFoldersAreMadeAndUnwritablePlacesAreNamed) {
  const std::string content = file_bytes(12, kSize);
  ScriptedServer server(misbehaving(content, whole_file(), 0));
  ASSERT_TRUE(server.listening());

  // The three missing folders a/b/c are made under the test folder.
  expect_complete(run(task_for(server.url("/v.mp4"), "a/b/c/lesson.mp4")), content,
                  "a/b/c/lesson.mp4");

  // A file where a folder must go.
  write("blocker", "x");
  // "blocker" is a plain file, so the folder of that name cannot be made, and the reason must name
  // it.
  const TaskOutcome blocked = run(task_for(server.url("/v.mp4"), "blocker/lesson.mp4"));
  EXPECT_EQ(blocked.result, TaskResult::kFailed);
  EXPECT_NE(blocked.reason.find("blocker"), std::string::npos) << blocked.reason;
}

TEST_F(TransferFileTest, APartPastFourGibibytesResumesAtItsOffset) {
  // 2^32 + 1000 = 4294968296 bytes on disk, so an offset cut to 32 bits would read as 1000.
  const std::uint64_t on_disk = (std::uint64_t{1} << 32) + 1000;
  const std::string rest = file_bytes(13, 3000);
  const std::uint64_t total = on_disk + rest.size();
  {
    PartFile sparse;  // a hole of over 4 GiB, taking no room
    ASSERT_TRUE(sparse.open(path("big.mp4.part"), on_disk).ok());
  }
  PartMeta meta;
  meta.lesson = lesson_key(task_for("http://127.0.0.1/"));
  // The sidecar's date equals the one in kServedDateLine, and its lesson key matches the task, so
  // the .part counts as this file's.
  meta.last_modified = kServedDate;
  ASSERT_TRUE(write_part_meta(path("big.mp4.part"), meta).ok());
  ScriptedServer server([&](const std::string& request, std::size_t) {
    const std::optional<std::uint64_t> start = range_start(request);
    // Any range start other than 4294968296 gets a 400, so a truncated offset such as 1000 cannot
    // complete.
    if (start != on_disk) return ScriptedReply{http_response("HTTP/1.1 400 Bad", "", "")};
    // Content-Range is "bytes 4294968296-4294971295/4294971296": 3000 bytes ending the
    // 4294971296-byte file.
    return ScriptedReply{
        http_response("HTTP/1.1 206 Partial Content",
                      kServedDateLine + "Content-Range: bytes " + std::to_string(on_disk) + "-" +
                          std::to_string(total - 1) + "/" + std::to_string(total) + "\r\n",
                      rest)};
  });
  ASSERT_TRUE(server.listening());

  const TaskOutcome outcome = run(task_for(server.url("/big.mp4"), "big.mp4"));

  ASSERT_EQ(outcome.result, TaskResult::kCompleted) << outcome.reason;
  EXPECT_EQ(outcome.size, total);
  EXPECT_EQ(outcome.fetched, rest.size());
  EXPECT_EQ(regular_file_size(path("big.mp4")), total);
  EXPECT_EQ(events_.started_offset, on_disk);
  std::ifstream in(folder_ / "big.mp4", std::ios::binary);
  // The 3000 bytes must land right after the hole, at offset 4294968296.
  in.seekg(static_cast<std::streamoff>(on_disk));
  std::string tail(rest.size(), '\0');
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  EXPECT_TRUE(tail == rest) << "the bytes went elsewhere than past the hole";
}

TEST_F(TransferFileTest, APathOverTwoHundredSixtyCharactersWorks) {
  const std::string content = file_bytes(14, kSize);
  ScriptedServer server(misbehaving(content, whole_file(), 0));
  ASSERT_TRUE(server.listening());
  const std::string folder(90, 'd');
  // Three 90-character folders, the name and the test folder's own path give more than 300
  // characters.
  const std::string name = folder + "/" + folder + "/" + folder + "/lesson.mp4";
  ASSERT_GT(path(name).size(), 300u);

  const TaskOutcome outcome = run(task_for(server.url("/v.mp4"), name));

  ASSERT_EQ(outcome.result, TaskResult::kCompleted) << outcome.reason;
  EXPECT_EQ(regular_file_size(path(name)), kSize);
  // The .part must be gone once the file is complete.
  EXPECT_FALSE(regular_file_size(path(name + ".part")));
  // The standard library's own calls stop at 260 characters on Windows: the deep folders are
  // moved up so that the test's folder can be removed.
  EXPECT_TRUE(rename_file(path(folder + "/" + folder + "/" + folder), path("up3")).ok());
  // After the deepest folder has moved to up3, the second one moves to up2. This leaves only one
  // 90-character folder under the test folder.
  EXPECT_TRUE(rename_file(path(folder + "/" + folder), path("up2")).ok());
}

}  // namespace
}  // namespace torvane::download::test
