// SPDX-License-Identifier: MIT
#include "tools/demo_platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <limits>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"
#include "tools/demo_courses.h"
#include "tools/demo_dwr_calls.h"
#include "tools/demo_video_bytes.h"
#include "tools/socket.h"

namespace torvane::tools {
namespace {

// Sends `request` to 127.0.0.1:`port` and reads until the server closes; empty on failure.
std::string round_trip(std::uint16_t port, const std::string& request) {
  // Declared before the socket, so it is built first and destroyed after the socket closes.
  const SocketLibrary sockets;
  const Socket socket = connect_to_loopback(port);
  std::string reply;
  std::string_view unsent = request;
  // send_some may take fewer bytes than asked, so the loop resends the rest. A zero or negative
  // result ends the exchange with an empty reply.
  while (socket.valid() && !unsent.empty()) {
    const std::ptrdiff_t sent = send_some(socket, unsent.data(), unsent.size());
    if (sent <= 0) return reply;
    unsent.remove_prefix(static_cast<std::size_t>(sent));
  }
  // A failed connection also gives an empty reply, which the tests read as no answer at all.
  if (!socket.valid()) return reply;
  char buffer[8192];
  std::ptrdiff_t got = 0;
  // Reads until receive_some returns zero or an error, so the reply holds everything the server
  // wrote before it closed the connection.
  while ((got = receive_some(socket, buffer, sizeof buffer)) > 0) {
    reply.append(buffer, static_cast<std::size_t>(got));
  }
  return reply;
}

std::string get_request(std::string_view path) {
  // A minimal HTTP/1.1 GET with only a Host header; the blank line ends the head.
  return "GET " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// Collects the request log; the platform calls it from its connection threads.
class LogSink {
 public:
  std::function<void(std::string_view)> callback() {
    // The lambda captures this, so the sink must outlive the platform. Each test declares its sink
    // before the platform, so the platform is destroyed first.
    return [this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    };
  }
  std::vector<std::string> lines() {
    // Returns a copy taken under the lock, so the test can inspect it while connection threads may
    // still append.
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// With default options the platform must report a nonzero port, and derive its host, announcement
// URL and outline URL from that port.
TEST(DemoPlatform, ServesOnAnEphemeralPortAndLogsEachRequest) {
  LogSink log;
  DemoPlatformOptions options;
  options.request_log = log.callback();
  const DemoPlatform platform(options);
  ASSERT_TRUE(platform.listening()) << platform.error();
  ASSERT_NE(platform.port(), 0);
  const std::string host = "127.0.0.1:" + std::to_string(platform.port());
  EXPECT_EQ(platform.platform_host(), host);
  EXPECT_EQ(platform.announcement_url(), "http://" + host + "/announcement.html");
  EXPECT_EQ(platform.outline_url(),
            "http://" + host + "/dwr/call/plaincall/PlanNewBean.getPlanCourseDetail.dwr");

  const std::string page = round_trip(platform.port(), get_request("/announcement.html"));
  // rfind(prefix, 0) == 0 is the starts-with check used throughout these tests.
  EXPECT_EQ(page.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  // The announcement page must carry the outline URL inside the second download-address tag.
  EXPECT_NE(page.find("[软件下载地址2]" + platform.outline_url() + "[/软件下载地址2]"),
            std::string::npos);

  // A DWR plain-call form body. Its batchId comes back as the first argument of the callback,
  // which the check below looks for.
  const std::string body =
      "callCount=1&scriptSessionId=${scriptSessionId}190&httpSessionId=&c0-scriptName="
      "PlanNewBean&c0-methodName=getPlanCourseDetail&c0-id=0&c0-param0=string:1234567&"
      "c0-param1=number:0&c0-param2=null:null&batchId=1234567890123";
  const std::string outline =
      round_trip(platform.port(),
                 "POST /dwr/call/plaincall/PlanNewBean.getPlanCourseDetail.dwr HTTP/1.1\r\n"
                 "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                     std::to_string(body.size()) + "\r\n\r\n" + body);
  EXPECT_NE(outline.find("dwr.engine._remoteHandleCallback('1234567890123','0',s"),
            std::string::npos);
  // A request line that cannot be parsed gets a 400.
  EXPECT_EQ(round_trip(platform.port(), "garbage\r\n\r\n").rfind("HTTP/1.1 400", 0), 0u);

  const auto lines = log.lines();
  // One log line per request, the unparsable one included.
  ASSERT_EQ(lines.size(), 3u);
  // The logged size is the body length: the reply size minus the head, which runs up to the blank
  // line plus its 4 bytes.
  EXPECT_EQ(lines[0], "GET /announcement.html -> 200 (" +
                          std::to_string(page.size() - page.find("\r\n\r\n") - 4) + " bytes)");
  // A POST's log line includes its form body.
  EXPECT_NE(lines[1].find("c0-param0=string:1234567"), std::string::npos);
  EXPECT_NE(lines[2].find("400"), std::string::npos);
}

// The expected log shows control characters replaced by '?'. Here ESC comes raw in the path, and
// ESC and BEL come as percent escapes in a form value that are decoded before logging.
TEST(DemoPlatform, LogsControlCharactersOfARequestAsQuestionMarks) {
  LogSink log;
  DemoPlatformOptions options;
  options.request_log = log.callback();
  const DemoPlatform platform(options);
  ASSERT_TRUE(platform.listening());
  const std::string body = "c0-param0=string:%1B]0;title%07&batchId=x";
  // The path is unknown, so the answer is 404, but the request is still logged.
  EXPECT_EQ(round_trip(platform.port(), get_request("/a\x1B[2J")).rfind("HTTP/1.1 404", 0), 0u);
  EXPECT_EQ(round_trip(platform.port(),
                       "POST /dwr/call/plaincall/PlanNewBean.getPlanCourseDetail.dwr HTTP/1.1\r\n"
                       "Content-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body)
                .rfind("HTTP/1.1 200", 0),
            0u);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("GET /a?[2J -> 404 (", 0), 0u) << lines[0];
  EXPECT_NE(lines[1].find("c0-param0=string:?]0;title?"), std::string::npos) << lines[1];
}

// The reply must arrive no sooner than the configured latency; steady_clock keeps wall-clock
// changes out of the measurement.
TEST(DemoPlatform, WaitsTheLatencyBeforeAnswering) {
  DemoPlatformOptions options;
  options.latency = std::chrono::milliseconds(60);
  const DemoPlatform platform(options);
  ASSERT_TRUE(platform.listening());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(round_trip(platform.port(), get_request("/")).rfind("HTTP/1.1 200 OK", 0), 0u);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
}

// With a ten-minute latency, the test only finishes quickly if destroying the platform interrupts
// the wait. The client is expected to get no bytes at all.
TEST(DemoPlatform, StopCutsALatencyWaitShort) {
  std::string reply = "untouched";
  std::thread client;
  {
    DemoPlatformOptions options;
    options.latency = std::chrono::minutes(10);
    const DemoPlatform platform(options);
    ASSERT_TRUE(platform.listening());
    // The port is copied into the lambda because the platform is gone before the thread ends. The
    // reply is captured by reference and read only after join.
    client = std::thread(
        [&reply, port = platform.port()] { reply = round_trip(port, get_request("/")); });
    // The pause gives the client time to connect and the server time to enter its wait before the
    // destructor runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }  // the destructor must return long before the ten minutes
  client.join();
  EXPECT_EQ(reply, "");
}

// A second platform on a port the first holds must fail to listen and say "in use" in its error.
TEST(DemoPlatform, ReportsAPortThatIsTaken) {
  const DemoPlatform first(DemoPlatformOptions{});
  ASSERT_TRUE(first.listening());
  DemoPlatformOptions options;
  options.port = first.port();
  const DemoPlatform second(options);
  EXPECT_FALSE(second.listening());
  EXPECT_NE(second.error().find("in use"), std::string::npos) << second.error();
}

// One video request over a socket: sends it, then reads the answer in steps, checking every
// body byte against the video's deterministic bytes as it arrives and keeping none of them.
class VideoClient {
 public:
  // The whole request is sent in the constructor; a send that returns zero or less stops sending,
  // and later reads see whatever the server does.
  VideoClient(std::uint16_t port, const std::string& request, std::uint64_t seed,
              std::uint64_t first)
      : socket_(connect_to_loopback(port)), seed_(seed), first_(first) {
    std::string_view unsent = request;
    while (socket_.valid() && !unsent.empty()) {
      const std::ptrdiff_t sent = send_some(socket_, unsent.data(), unsent.size());
      if (sent <= 0) break;
      unsent.remove_prefix(static_cast<std::size_t>(sent));
    }
  }

  // Reads until the head and at least `bytes` of the body arrived, or the server closed.
  void read_body_until(std::uint64_t bytes) {
    // Stops on close, or once the head is complete and body has reached bytes. One receive may
    // overshoot, so body can end above bytes.
    while (!closed_ && (!head_done_ || body < bytes)) {
      char buffer[16384];
      const std::ptrdiff_t got = receive_some(socket_, buffer, sizeof buffer);
      // An error and an orderly close are both treated as closed.
      if (got <= 0) {
        closed_ = true;
        break;
      }
      take(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
  }
  // Using the largest value as the bound means reading until the server closes.
  void read_to_end() { read_body_until(std::numeric_limits<std::uint64_t>::max()); }

  // The value of a head line, or "" when the head has none.
  std::string field(std::string_view name) const {
    // The leading "\r\n" keeps the search off the status line and off text inside other values.
    // Matching is case-sensitive.
    const std::string marker = "\r\n" + std::string(name) + ": ";
    const std::size_t at = head.find(marker);
    if (at == std::string::npos) return "";
    const std::size_t from = at + marker.size();
    // Once the head is complete it ends in "\r\n\r\n", so the closing "\r\n" is always found after
    // a matched name.
    return head.substr(from, head.find("\r\n", from) - from);
  }

  std::string head;  // up to the blank line
  // Counts every body byte received; wrong_bytes counts those that differ from the video's byte at
  // the same offset.
  std::uint64_t body = 0;
  std::uint64_t wrong_bytes = 0;

 private:
  // Until the blank line appears, bytes go to head. Then head is cut to end at the blank line and
  // the leftover is fed back as body. Example: "...\r\n\r\nABC" leaves A, B and C checked at
  // offsets first, first+1 and first+2.
  void take(std::string_view bytes) {
    if (!head_done_) {
      head.append(bytes);
      const std::size_t end = head.find("\r\n\r\n");
      if (end == std::string::npos) return;
      head_done_ = true;
      bytes = std::string_view(head).substr(end + 4);
      // The leftover is copied before the resize because the view points into head, and shrinking
      // head cuts those bytes off.
      const std::string rest(bytes);
      head.resize(end + 4);
      take(rest);
      return;
    }
    for (const char c : bytes) {
      // Comparing at first_ + body checks a ranged reply against the right stretch of the video,
      // not against its start.
      if (static_cast<unsigned char>(c) != demo_video_byte(seed_, first_ + body)) ++wrong_bytes;
      ++body;
    }
  }

  // Declared before socket_, so it is constructed first and destroyed last.
  SocketLibrary sockets_;
  Socket socket_;
  std::uint64_t seed_;
  std::uint64_t first_;
  bool head_done_ = false;
  bool closed_ = false;
};

// The fixture uses the first lesson of the demo course, its mp4-hd path and its byte seed, which
// the clients use to check the bytes they receive.
class DemoPlatformVideo : public ::testing::Test {
 protected:
  std::string video_request(std::string_view target, std::string_view range = "",
                            std::string_view method = "GET") const {
    std::string out = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\n";
    if (!range.empty()) out += "Range: " + std::string(range) + "\r\n";
    return out + "\r\n";
  }

  // Members are initialized in declaration order, so lesson is set before path and seed read
  // lesson.id.
  const DemoLesson lesson = DemoCourse::find(kDemoCourseId)->chapters().front().lessons.front();
  const std::string path = video_path(kDemoCourseId, lesson.id, VideoKind::mp4_hd);
  const std::uint64_t seed = demo_video_seed(kDemoCourseId, lesson.id, "mp4-hd");
};

// Each case gives a fault and a Range for a 10000-byte video, and expects a status, headers and
// the bytes that actually arrive. "cut" stops halfway through the planned body: 10000 becomes 5000
// and 8000 becomes 4000. "short_body" sends 10000 - 1024 = 8976 whole, or 500 of 1000 ranged.
// "ignore_range" answers 200 with the full body and no Accept-Ranges, even for a start of 10000
// that is otherwise unsatisfiable.
TEST_F(DemoPlatformVideo, StreamsSizedVideosInRangesAndMisbehavesAsAsked) {
  const struct {
    VideoFault fault;
    std::string_view range;
    std::string_view status_line;
    std::string content_length;
    std::string content_range;
    std::uint64_t first;
    std::uint64_t received;
  } cases[] = {
      {VideoFault::none, "", "HTTP/1.1 200 OK", "10000", "", 0, 10000},
      {VideoFault::none, "bytes=2000-", "HTTP/1.1 206 Partial Content", "8000",
       "bytes 2000-9999/10000", 2000, 8000},
      {VideoFault::none, "bytes=2000-2099", "HTTP/1.1 206 Partial Content", "100",
       "bytes 2000-2099/10000", 2000, 100},
      {VideoFault::cut, "", "HTTP/1.1 200 OK", "10000", "", 0, 5000},
      {VideoFault::cut, "bytes=2000-", "HTTP/1.1 206 Partial Content", "8000",
       "bytes 2000-9999/10000", 2000, 4000},
      {VideoFault::short_body, "", "HTTP/1.1 200 OK", "10000", "", 0, 10000 - 1024},
      {VideoFault::short_body, "bytes=9000-", "HTTP/1.1 206 Partial Content", "1000",
       "bytes 9000-9999/10000", 9000, 500},
      {VideoFault::ignore_range, "bytes=2000-", "HTTP/1.1 200 OK", "10000", "", 0, 10000},
      {VideoFault::ignore_range, "bytes=10000-", "HTTP/1.1 200 OK", "10000", "", 0, 10000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(video_fault_name(c.fault)) + " " + std::string(c.range));
    DemoPlatformOptions options;
    options.video_size = 10000;
    options.video_fault = c.fault;
    // A fresh platform per case keeps one case's fault from reaching the next.
    const DemoPlatform platform(options);
    ASSERT_TRUE(platform.listening());
    VideoClient client(platform.port(), video_request(path, c.range), seed, c.first);
    client.read_to_end();
    EXPECT_EQ(client.head.rfind(std::string(c.status_line) + "\r\n", 0), 0u) << client.head;
    EXPECT_EQ(client.field("Content-Length"), c.content_length);
    EXPECT_EQ(client.field("Content-Range"), c.content_range);
    EXPECT_EQ(client.field("Accept-Ranges"), c.fault == VideoFault::ignore_range ? "" : "bytes");
    EXPECT_EQ(client.body, c.received);
    // Even a cut or short reply must carry correct bytes for everything it does send.
    EXPECT_EQ(client.wrong_bytes, 0u);
  }
}

TEST_F(DemoPlatformVideo, StreamsAVideoOfManyPiecesWithTheRightBytes) {
  DemoPlatformOptions options;
  // 3 MiB plus 5 is not a round size, and starting at byte 7 checks that every offset after the
  // first is mapped right.
  options.video_size = (std::uint64_t{3} << 20) + 5;
  const DemoPlatform platform(options);
  ASSERT_TRUE(platform.listening());
  VideoClient client(platform.port(), video_request(path, "bytes=7-"), seed, 7);
  client.read_to_end();
  EXPECT_EQ(client.body, *options.video_size - 7);
  EXPECT_EQ(client.wrong_bytes, 0u);
}

// With a fault count of 2, only the first two video GETs are cut to 5000 bytes; later ones are
// whole.
TEST_F(DemoPlatformVideo, MisbehavesOnlyForTheCountedVideoRequests) {
  LogSink log;
  DemoPlatformOptions options;
  options.video_size = 10000;
  options.video_fault = VideoFault::cut;
  options.video_fault_count = 2;
  options.request_log = log.callback();
  const DemoPlatform platform(options);
  ASSERT_TRUE(platform.listening());
  // Neither a page nor a HEAD request carries a video body, so neither counts.
  EXPECT_EQ(round_trip(platform.port(), get_request("/")).rfind("HTTP/1.1 200 OK", 0), 0u);
  const std::string head = round_trip(platform.port(), video_request(path, "", "HEAD"));
  // A HEAD reply must end right after the blank line of its head.
  EXPECT_EQ(head.substr(head.size() - 4), "\r\n\r\n");
  for (const std::uint64_t expected : {5000, 5000, 10000, 10000}) {
    VideoClient client(platform.port(), video_request(path), seed, 0);
    client.read_to_end();
    EXPECT_EQ(client.body, expected);
  }
  const auto lines = log.lines();
  // Six lines: the page, the HEAD and four GETs. Cut replies are tagged "[cut]" but still log the
  // planned 10000 bytes.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2], "GET " + path + " -> 200 (10000 bytes) [cut]");
  EXPECT_EQ(lines[3], "GET " + path + " -> 200 (10000 bytes) [cut]");
  EXPECT_EQ(lines[4], "GET " + path + " -> 200 (10000 bytes)");
}

// Stopping the platform must end a stalled or a paced stream instead of waiting for it.
TEST_F(DemoPlatformVideo, AStalledOrPacedVideoEndsWhenTheServerStops) {
  const struct {
    const char* name;
    VideoFault fault;
    std::uint64_t rate;
    std::uint64_t read_before_stop;
    std::uint64_t at_most;  // body bytes that may arrive in all
  } cases[] = {
      {"stall", VideoFault::stall, 0, 5000, 5000},
      // Unpaced, the whole MiB would be in the socket long before the stop.
      {"paced", VideoFault::none, 1024, 1, 64 * 1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DemoPlatformOptions options;
    // A stall uses a 10000-byte video and reads 5000 bytes before the stop. Pacing uses 1 MiB at
    // rate 1024 and stops after the first byte.
    options.video_size = c.fault == VideoFault::stall ? 10000 : 1 << 20;
    options.video_fault = c.fault;
    options.rate = c.rate;
    // Held in a unique_ptr so the test can destroy the platform mid-read while the client keeps
    // its socket.
    auto platform = std::make_unique<DemoPlatform>(options);
    ASSERT_TRUE(platform->listening());
    VideoClient client(platform->port(), video_request(path), seed, 0);
    client.read_body_until(c.read_before_stop);
    platform.reset();  // must not wait for the stall or the pace
    // Returns once the stopped server has closed the connection.
    client.read_to_end();
    EXPECT_GE(client.body, c.read_before_stop);
    // The bytes received must fall between what was read before the stop and at_most, so a stop
    // neither drops bytes already sent nor lets the rest of the body through.
    EXPECT_LE(client.body, c.at_most);
    EXPECT_EQ(client.wrong_bytes, 0u);
  }
}

TEST_F(DemoPlatformVideo, AnExpiredAddressIsRefusedUntilTheLessonIsAskedAgain) {
  // Atomic because the clock lambda is called from server threads while the test thread advances
  // it.
  std::atomic<std::int64_t> now{1'700'000'000};
  DemoPlatformOptions options;
  // A 60-second lifetime from 1700000000 gives the expires value 1700000060 checked below.
  options.address_ttl_seconds = 60;
  options.clock = [&now] { return now.load(); };
  const DemoPlatform platform(options);
  ASSERT_TRUE(platform.listening());
  const auto ask_lesson = [&] {
    const std::string body =
        "callCount=1&c0-scriptName=LessonLearnBean&c0-methodName=getVideoLearnInfo&c0-id=0&"
        "c0-param0=string:" +
        std::to_string(lesson.id) + "&c0-param1=string:" + std::string(kDemoCourseId) +
        "&batchId=1";
    std::string reply = round_trip(
        platform.port(), "POST " + std::string(kLessonPath) + " HTTP/1.1\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n" + body);
    const std::string marker = "mp4HdUrl=\"";
    const std::size_t from = reply.find(marker) + marker.size();
    std::string address = reply.substr(from, reply.find('"', from) - from);
    // The reply escapes each slash as "\/", so erasing each backslash that precedes a slash
    // restores the URL. Removing base_url then leaves the path and query.
    for (std::size_t slash; (slash = address.find("\\/")) != std::string::npos;) {
      address.erase(slash, 1);
    }
    return address.substr(platform.base_url().size());
  };
  const auto status_of = [&](const std::string& target) {
    return round_trip(platform.port(), get_request(target)).substr(0, 12);
  };
  const std::string address = ask_lesson();
  ASSERT_EQ(address.rfind(path + "?expires=1700000060&sig=", 0), 0u) << address;
  EXPECT_EQ(status_of(address), "HTTP/1.1 200");
  // When the clock reaches the expires value, the same address is refused with 403.
  now += 60;
  EXPECT_EQ(status_of(address), "HTTP/1.1 403");
  // Asking for the lesson again yields a new address that is served.
  EXPECT_EQ(status_of(ask_lesson()), "HTTP/1.1 200");
}

testing::ProgramRun run_binary(const std::vector<std::string>& args) {
  // Runs the built binary, whose path comes from a compile-time definition.
  return testing::run_program(TORVANE_DEMO_PLATFORM_BINARY, args, true);
}

// When the port is taken, the binary must exit with 1 and print one line naming the address, the
// failing call and the system message.
TEST(DemoPlatformBinary, ExitsWithOneClearLineWhenThePortIsTaken) {
  const DemoPlatform holder(DemoPlatformOptions{});
  ASSERT_TRUE(holder.listening());
  const testing::ProgramRun run = run_binary({"--port", std::to_string(holder.port())});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.output, "torvane-demo-platform: cannot listen on 127.0.0.1:" +
                            std::to_string(holder.port()) + ": bind: Address already in use\n");
}

// --help must exit 0 and mention every option; each bad argument list must exit 2. A port of 70000
// is out of range, and "none" is not accepted as a fault name.
TEST(DemoPlatformBinary, DocumentsItselfAndRejectsBadArguments) {
  const testing::ProgramRun help = run_binary({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* option :
       {"--port", "--latency-ms", "--line-ending", "--announce-version", "--unusable", "--help",
        "--video-size", "--rate", "--address-ttl", "--video-fault", "--video-fault-count"}) {
    EXPECT_NE(help.output.find(option), std::string::npos) << option;
  }
  const std::vector<std::vector<std::string>> bad_arguments = {{"--port", "70000"},
                                                               {"--port"},
                                                               {"--latency-ms", "x"},
                                                               {"--line-ending", "cr"},
                                                               {"--video-size", "0"},
                                                               {"--video-size", "12X"},
                                                               {"--video-size"},
                                                               {"--rate", "-5"},
                                                               {"--address-ttl", "0"},
                                                               {"--video-fault", "none"},
                                                               {"--video-fault", "explode"},
                                                               {"--video-fault-count", "x"},
                                                               {"--frobnicate"}};
  for (const auto& bad : bad_arguments) {
    SCOPED_TRACE(bad[0]);
    EXPECT_EQ(run_binary(bad).exit_code, 2);
  }
}

}  // namespace
}  // namespace torvane::tools
