// SPDX-License-Identifier: MIT
// A resumed file must be the server's file: a ".part" is continued only when the server proves
// it still has the file the ".part" was begun from, and coded bodies are never saved.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "download/part_meta.h"
#include "tests/download/transfer_fixture.h"

namespace torvane::download::test {
namespace {

using testing::http_response;
using testing::ScriptedReply;
using testing::ScriptedServer;

// Each server's first reply is cut after kCut bytes, so a resume starts from a ".part" of 70000 of
// the 200000 bytes.
constexpr std::size_t kSize = 200000;
constexpr std::size_t kCut = 70000;

// Which validator header a served version carries.
enum class Validators { kStrongTag, kWeakTag, kDate, kNone };

// A file the server serves in versions, each with its own validators.
struct Version {
  std::string content;
  // Selects the validator value, so two versions with different numbers carry different ETags or
  // dates.
  int number = 1;
};

// For version 2, kStrongTag gives `ETag: "v2"` and kWeakTag gives `ETag: W/"v2"`. kDate puts "0"
// before the number to form the day, so only a single-digit number gives a two-digit day. kNone
// gives an empty string.
std::string validator_lines(Validators validators, int version) {
  const std::string number = std::to_string(version);
  switch (validators) {
    case Validators::kStrongTag:
      return "ETag: \"v" + number + "\"\r\n";
    case Validators::kWeakTag:
      return "ETag: W/\"v" + number + "\"\r\n";
    case Validators::kDate:
      return "Last-Modified: Sat, 0" + number + " Dec 2026 10:00:00 GMT\r\n";
    case Validators::kNone:
      break;
  }
  return {};
}

// An If-Range value the version answers to with a range; anything else gets the whole file.
bool if_range_matches(const std::string& request, Validators validators, int version) {
  const std::string key = "\r\nIf-Range: ";
  const std::size_t at = request.find(key);
  // A request without If-Range counts as a match, so a plain range request gets its range.
  if (at == std::string::npos) return true;
  const std::string value =
      request.substr(at + key.size(), request.find("\r\n", at + key.size()) - at - key.size());
  const std::string lines = validator_lines(validators, version);
  // This matches when some header line ends in ": value". `"v1"` matches `ETag: "v1"`, and a sent
  // `W/"v1"` would match the weak line too. kNone has no lines, so any If-Range there gets the
  // whole file.
  return !lines.empty() && lines.find(": " + value + "\r\n") != std::string::npos;
}

// A server's answer to a request for `version`: honest about ranges, about If-Range when
// `honours_if_range`, and cut after `cut` bytes of its body when `cut` is given.
ScriptedReply versioned_reply(const std::string& request, const Version& version,
                              Validators validators, bool honours_if_range,
                              std::optional<std::size_t> cut = std::nullopt) {
  const std::string& content = version.content;
  const std::string validators_text = validator_lines(validators, version.number);
  std::optional<std::uint64_t> start = range_start(request);
  // Only a server that honours If-Range drops the range on a mismatch and answers 200 with the
  // whole body.
  if (start && honours_if_range && !if_range_matches(request, validators, version.number)) {
    start.reset();
  }
  std::string head;
  std::string body;
  if (!start) {
    head = "HTTP/1.1 200 OK\r\n";
    body = content;
  } else {
    // A 206 always runs to the end of the file, whatever end the request asked for.
    head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(*start) + "-" +
           std::to_string(content.size() - 1) + "/" + std::to_string(content.size()) + "\r\n";
    body = content.substr(static_cast<std::size_t>(*start));
  }
  // Content-Length counts the full body even when the reply is cut. A cut reply therefore ends
  // short of its announced length when the connection closes, which leaves a ".part" behind.
  head += validators_text + "Content-Length: " + std::to_string(body.size()) +
          "\r\nConnection: close\r\n\r\n";
  return ScriptedReply{head + (cut ? body.substr(0, *cut) : body)};
}

class TransferIntegrityTest : public TransferTest {};

TEST_F(TransferIntegrityTest, AResumeNeverJoinsTwoVersionsOfAFile) {
  struct Case {
    const char* name;
    Validators validators;
    bool honours_if_range;
    bool changes;          // the server's file changes after the cut
    std::size_t new_size;  // of the changed file
  };
  // Unchanged cases reuse `first`, so `second.content` equals the first version and one final
  // check covers both kinds.
  const Case cases[] = {
      {"strong ETag, If-Range honoured, same size", Validators::kStrongTag, true, true, kSize},
      {"strong ETag, If-Range ignored, same size", Validators::kStrongTag, false, true, kSize},
      {"strong ETag, other size", Validators::kStrongTag, false, true, kSize + 5000},
      {"weak ETag, same size", Validators::kWeakTag, false, true, kSize},
      {"Last-Modified, If-Range honoured, same size", Validators::kDate, true, true, kSize},
      {"Last-Modified, If-Range ignored, same size", Validators::kDate, false, true, kSize},
      {"no validator, same size", Validators::kNone, false, true, kSize},
      {"no validator, other size", Validators::kNone, false, true, kSize - 5000},
      {"strong ETag, unchanged", Validators::kStrongTag, true, false, kSize},
      {"weak ETag, unchanged", Validators::kWeakTag, false, false, kSize},
      {"Last-Modified, unchanged", Validators::kDate, true, false, kSize},
      {"no validator, unchanged", Validators::kNone, false, false, kSize},
  };
  // The file changes between two runs, or within one run between the cut and its retry.
  for (const bool within_one_run : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (within_one_run ? ", within one run" : ", next run"));
      // The folder is emptied for each case, but `events_` and `renewal_` carry over from earlier
      // cases.
      std::filesystem::remove_all(folder_);
      std::filesystem::create_directories(folder_);
      const Version first{file_bytes(20, kSize), 1};
      const Version second = c.changes ? Version{file_bytes(21, c.new_size), 2} : first;
      std::atomic<bool> changed{false};
      // Request 0 always gets version 1, honours If-Range and is cut. Later requests switch on
      // `changed`, which is atomic because the server reads it from its own thread.
      ScriptedServer server([&](const std::string& request, std::size_t index) {
        if (index == 0) return versioned_reply(request, first, c.validators, true, kCut);
        return versioned_reply(request, changed ? second : first, c.validators, c.honours_if_range);
      });
      ASSERT_TRUE(server.listening());
      const DownloadTask task = task_for(server.url("/v.mp4"));
      // The first reply ignores `changed`, so even within one run the cut bytes come from version
      // 1 and only the retry sees version 2.
      if (within_one_run) {
        changed = true;
      } else {
        // With no retries the first run fails after the cut and leaves exactly kCut bytes in the
        // ".part". Retries are restored before the second run.
        settings_.retries = 0;
        ASSERT_EQ(run(task).result, TaskResult::kFailed);
        ASSERT_EQ(read("lesson.mp4.part"), first.content.substr(0, kCut));
        settings_.retries = 3;
        changed = true;
      }

      const TaskOutcome outcome = run(task);

      ASSERT_EQ(outcome.result, TaskResult::kCompleted) << outcome.reason;
      const std::optional<std::string> saved = read("lesson.mp4");
      ASSERT_TRUE(saved);
      // The comparison uses == rather than EXPECT_EQ, so a failure does not print 200000 bytes.
      EXPECT_TRUE(*saved == second.content)
          << "the saved file is not the server's: " << saved->size() << " bytes\n"
          << events_.joined_notes();
      // Only an unchanged file with a validator must be resumed at kCut. Without a validator,
      // starting over is accepted.
      if (!c.changes && c.validators != Validators::kNone) {
        EXPECT_EQ(range_start(server.last_request()), kCut) << "an unchanged file is continued";
      }
      // A completed transfer must leave no sidecar behind.
      EXPECT_FALSE(read("lesson.mp4.part.meta"));
    }
  }
}

TEST_F(TransferIntegrityTest, IfRangeCarriesTheStrongTagOrElseTheDate) {
  struct Case {
    const char* name;
    Validators validators;
    const char* if_range;  // nullptr: no If-Range line
  };
  const Case cases[] = {
      {"strong ETag", Validators::kStrongTag, "If-Range: \"v1\""},
      {"weak ETag, which If-Range may not carry", Validators::kWeakTag, nullptr},
      {"Last-Modified", Validators::kDate, "If-Range: Sat, 01 Dec 2026 10:00:00 GMT"},
      {"none", Validators::kNone, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    const Version version{file_bytes(22, kSize), 1};
    // Request 0 is cut and the next one gets the rest. With If-Range honoured and the version
    // never changing, a correct If-Range always gets a range.
    ScriptedServer server([&](const std::string& request, std::size_t index) {
      return versioned_reply(request, version, c.validators, true,
                             index == 0 ? std::optional<std::size_t>(kCut) : std::nullopt);
    });
    ASSERT_TRUE(server.listening());

    const TaskOutcome outcome = run(task_for(server.url("/v.mp4")));

    ASSERT_EQ(outcome.result, TaskResult::kCompleted) << outcome.reason;
    const std::vector<std::string> requests = server.requests();
    // Exactly two requests are expected: the cut one and the single resume.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].find("If-Range"), std::string::npos);
    if (c.if_range != nullptr) {
      EXPECT_NE(requests[1].find(std::string("\r\n") + c.if_range + "\r\n"), std::string::npos)
          << requests[1];
    } else {
      EXPECT_EQ(requests[1].find("If-Range"), std::string::npos) << requests[1];
    }
  }
}

TEST_F(TransferIntegrityTest, ARenewedAddressContinuesThePartOnlyForTheSameFile) {
  // The platform signs a new address for the same lesson: the same file, so the ".part" goes on.
  const Version version{file_bytes(23, kSize), 1};
  // After the cut, any request not for "/signed-2" gets 403, which the rules map to a renewal. The
  // renewed address serves the same version with the same strong tag, so If-Range matches.
  ScriptedServer server([&](const std::string& request, std::size_t index) {
    if (index == 0) return versioned_reply(request, version, Validators::kStrongTag, true, kCut);
    if (request.starts_with("GET /signed-2 ")) {
      return versioned_reply(request, version, Validators::kStrongTag, true);
    }
    return ScriptedReply{http_response("HTTP/1.1 403 Forbidden", "", "expired")};
  });
  ASSERT_TRUE(server.listening());
  renewal_.answers = {server.url("/signed-2")};

  const TaskOutcome outcome = run(task_for(server.url("/signed-1")));

  ASSERT_EQ(outcome.result, TaskResult::kCompleted) << outcome.reason;
  EXPECT_TRUE(read("lesson.mp4") == version.content);
  // 70000 bytes from the cut reply plus 130000 from the resume make kSize. Starting over would
  // have made 270000.
  EXPECT_EQ(outcome.fetched, kSize) << "the bytes before the cut were not fetched again";
  EXPECT_EQ(range_start(server.last_request()), kCut);
}

TEST_F(TransferIntegrityTest, APartOfAnotherLessonIsLeftAlone) {
  write("lesson.mp4.part", "someone else's bytes");
  PartMeta meta;
  // This key differs from the fixture's lesson, so the transfer must fail before any request and
  // leave the foreign bytes untouched.
  meta.lesson = "7654321 1 mp4-shd";
  ASSERT_TRUE(write_part_meta(path("lesson.mp4.part"), meta).ok());
  ScriptedServer server(ScriptedReply{http_response("HTTP/1.1 200 OK", "", "video")});
  ASSERT_TRUE(server.listening());

  const TaskOutcome outcome = run(task_for(server.url("/v.mp4")));

  EXPECT_EQ(outcome.result, TaskResult::kFailed);
  EXPECT_NE(outcome.reason.find("another lesson"), std::string::npos) << outcome.reason;
  EXPECT_EQ(read("lesson.mp4.part"), "someone else's bytes");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(TransferIntegrityTest, ACodedBodyIsNeverSavedAsTheVideo) {
  struct Case {
    const char* name;
    const char* coding;  // the Content-Encoding line's value; nullptr: none
    TaskResult result;
  };
  // "GZIP" failing shows that the coding is compared without regard to case, and "identity" counts
  // the same as no coding at all.
  const Case cases[] = {
      {"gzip", "gzip", TaskResult::kFailed},
      {"br", "br", TaskResult::kFailed},
      {"gzip in capitals", "GZIP", TaskResult::kFailed},
      {"identity", "identity", TaskResult::kCompleted},
      {"none", nullptr, TaskResult::kCompleted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    const std::string body = file_bytes(24, 3000);
    const std::string headers =
        c.coding == nullptr ? std::string() : std::string("Content-Encoding: ") + c.coding + "\r\n";
    ScriptedServer server(ScriptedReply{http_response("HTTP/1.1 200 OK", headers, body)});
    ASSERT_TRUE(server.listening());

    const TaskOutcome outcome = run(task_for(server.url("/v.mp4")));

    EXPECT_EQ(outcome.result, c.result) << outcome.reason;
    // Every request asks for an identity body, coded answers included.
    EXPECT_NE(server.last_request().find("\r\nAccept-Encoding: identity\r\n"), std::string::npos);
    if (c.result == TaskResult::kFailed) {
      EXPECT_NE(outcome.reason.find("Content-Encoding"), std::string::npos) << outcome.reason;
      EXPECT_FALSE(read("lesson.mp4")) << "coded bytes were saved as the video";
      EXPECT_FALSE(read("lesson.mp4.part"));
      // A coded answer fails with one request, without any retries.
      EXPECT_EQ(server.requests().size(), 1u) << "a coded answer is not worth another try";
    } else {
      EXPECT_TRUE(read("lesson.mp4") == body);
    }
  }
}

}  // namespace
}  // namespace torvane::download::test
