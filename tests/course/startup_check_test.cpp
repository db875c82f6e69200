// SPDX-License-Identifier: MIT
#include "course/startup_check.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "course/announcement.h"
#include "tests/course/fake_view.h"
#include "tests/course/gbk_literals.h"
#include "tests/support/scripted_server.h"

namespace torvane::course {
namespace {

using testing::FakeView;
using torvane::testing::http_response;
using torvane::testing::ScriptedReply;
using torvane::testing::ScriptedServer;

// The announcement page travels as UTF-8, so its tags are written here as UTF-8.
std::string page(std::string_view version, std::string_view usable,
                 std::string_view url1 = "http://example.org/download") {
  // The version and usable tags are left out when empty. Download address 2 is fixed, and only
  // address 1 can be chosen.
  std::string body = "<html><body>";
  body += "[软件名称]Torvane[/软件名称]";
  if (!version.empty()) body += "[软件版本]" + std::string(version) + "[/软件版本]";
  body += "[软件下载地址1]" + std::string(url1) + "[/软件下载地址1]";
  body += "[软件下载地址2]http://127.0.0.1:1/outline.dwr[/软件下载地址2]";
  if (!usable.empty()) body += "[软件是否可以使用]" + std::string(usable) + "[/软件是否可以使用]";
  body += "[软件公告]hello[/软件公告]</body></html>";
  return body;
}

// A 200 reply whose body is given as text/html.
ScriptedReply ok(std::string_view body) {
  return {http_response("HTTP/1.1 200 OK", "Content-Type: text/html\r\n", body)};
}

class StartupCheck : public ::testing::Test {
 protected:
  // Starts a server that sends this one reply, and runs the startup check against its announcement
  // address.
  void run_with(ScriptedReply reply) {
    server_ = std::make_unique<ScriptedServer>(std::move(reply));
    ASSERT_TRUE(server_->listening());
    startup_check(*view_, info_, server_->url("/announcement.html"));
  }

  // The ready state: status 1 shows the latest-version text, status 0 the ready hint, and the
  // address box is enabled, with no message box and no exit.
  void expect_ready() {
    EXPECT_EQ(view_->status_text(1), testing::kLatest);
    EXPECT_EQ(view_->status_text(0),
              std::string(testing::kHintPrefix) + std::string(testing::kReady));
    EXPECT_TRUE(view_->address_box_enabled());
    EXPECT_TRUE(view_->message_boxes().empty());
    EXPECT_TRUE(view_->exit_codes().empty());
  }

  // An empty `opened` means that nothing may be opened. The update message, its title, exit code 0
  // and a still-disabled address box are expected every time.
  void expect_update_prompt(std::string_view opened) {
    const auto boxes = view_->message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, testing::kUpdateMessage);
    EXPECT_EQ(boxes[0].second, testing::kUpdateTitle);
    if (opened.empty()) {
      EXPECT_TRUE(view_->opened().empty());
    } else {
      EXPECT_EQ(view_->opened(), std::vector<text::Text>{std::string(opened)});
    }
    EXPECT_EQ(view_->exit_codes(), std::vector<int>{0});
    EXPECT_FALSE(view_->address_box_enabled());
    EXPECT_EQ(view_->status_text(1), testing::kChecking);
    // The browser opens only after the message box is closed, and the process then ends.
    std::vector<std::string> tail = {"message:" + std::string(testing::kUpdateTitle)};
    if (!opened.empty()) tail.push_back("open:" + std::string(opened));
    tail.push_back("end:0");
    const auto log = view_->log();
    ASSERT_GE(log.size(), tail.size());
    // Compares the last tail.size() log entries with tail, for example message, open and end:0
    // when an address is opened.
    EXPECT_EQ(std::vector<std::string>(log.end() - static_cast<long>(tail.size()), log.end()),
              tail);
  }

  // A fresh view and SoftwareInfo for each loop case, so no state carries over from the previous
  // case.
  void reset() {
    view_ = std::make_unique<FakeView>();
    info_ = SoftwareInfo();
  }

  std::unique_ptr<FakeView> view_ = std::make_unique<FakeView>();
  SoftwareInfo info_;
  std::unique_ptr<ScriptedServer> server_;
};

TEST_F(StartupCheck, SameVersionWithoutUsableTagGetsReady) {
  // A matching version and no usable tag count as usable.
  run_with(ok(page("1.0", "")));
  expect_ready();
  EXPECT_EQ(info_.software_name, "Torvane");
  EXPECT_EQ(info_.version, "1.0");
  EXPECT_EQ(info_.download_url2, "http://127.0.0.1:1/outline.dwr");
  // The notice comes back with a leading CRLF, as the notice cases below show.
  EXPECT_EQ(info_.notice, "\r\nhello");
  // The order the window sees: checking, locked, fetching; then latest, ready, unlocked.
  const std::vector<std::string> expected = {
      "status1:" + std::string(testing::kChecking),
      "disable",
      "status0:" + std::string(testing::kHintPrefix) + std::string(testing::kFetching),
      "status1:" + std::string(testing::kLatest),
      "status0:" + std::string(testing::kHintPrefix) + std::string(testing::kReady),
      "enable",
  };
  EXPECT_EQ(view_->log(), expected);
}

TEST_F(StartupCheck, AnyOtherVersionAsksToUpdate) {
  // Versions compare as exact text: " 1.0" and "1.00" prompt for an update just as "1.1" and "0.9"
  // do.
  for (const char* version : {"1.1", "0.9", " 1.0", "1.00"}) {
    SCOPED_TRACE(version);
    reset();
    run_with(ok(page(version, "")));
    expect_update_prompt("http://example.org/download");
  }
}

TEST_F(StartupCheck, NotUsableStops) {
  // This usable value stops the run: the stop message appears under the default title, nothing is
  // opened, and the process ends with 0.
  run_with(ok(page("1.0", "假")));
  const auto boxes = view_->message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, testing::kStopMessage);
  EXPECT_EQ(boxes[0].second, testing::kDefaultTitle);
  EXPECT_TRUE(view_->opened().empty());
  EXPECT_EQ(view_->exit_codes(), std::vector<int>{0});
  EXPECT_FALSE(view_->address_box_enabled());
  const auto log = view_->log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "message:" + std::string(testing::kDefaultTitle));
  EXPECT_EQ(log.back(), "end:0");
}

TEST_F(StartupCheck, NotUsableWithoutVersionStopsAndOtherValuesGoOn) {
  // With no version tag, this value still stops the run; the other usable value goes on to ready.
  run_with(ok(page("", "假")));
  EXPECT_EQ(view_->exit_codes(), std::vector<int>{0});
  reset();
  run_with(ok(page("1.0", "真")));
  expect_ready();
}

TEST_F(StartupCheck, OtherVersionWinsOverNotUsable) {
  // The version is checked first: the update prompt appears, not the stop message.
  run_with(ok(page("2.0", "假")));
  expect_update_prompt("http://example.org/download");
}

TEST_F(StartupCheck, DownloadAddressThatIsNoWebAddressIsNotOpened) {
  // Addresses other than http or https are not opened, but the prompt and the exit still happen.
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "", "ftp://x/y"}) {
    SCOPED_TRACE(url);
    reset();
    run_with(ok(page("1.1", "", url)));
    expect_update_prompt("");
  }
  reset();
  run_with(ok(page("1.1", "", "HTTPS://example.org/x")));
  expect_update_prompt("HTTPS://example.org/x");
}

TEST_F(StartupCheck, NoNetworkFinishesWithEmptyFields) {
  // The probe server is destroyed at the end of the block, so a connection to its port fails.
  std::uint16_t closed_port = 0;
  {
    // A port that was just free: nothing listens there any more.
    ScriptedServer probe(ScriptedReply{});
    closed_port = probe.port();
  }
  // An announcement that cannot be fetched leaves every field empty and still ends ready.
  startup_check(*view_, info_, "http://127.0.0.1:" + std::to_string(closed_port) + "/a.html");
  expect_ready();
  EXPECT_TRUE(info_.version.empty());
  EXPECT_TRUE(info_.download_url2.empty());
}

TEST_F(StartupCheck, ErrorStatusCountsAsUnreadable) {
  // The page would prompt for an update and stop, but with a 500 status its body is not read.
  run_with({http_response("HTTP/1.1 500 Internal Server Error", "", page("1.1", "假"))});
  expect_ready();
  EXPECT_TRUE(info_.version.empty());
}

TEST_F(StartupCheck, APageNotInWithinTheBoundCountsAsUnreadable) {
  // The page announces another version, but it comes a byte every 100 ms, never pausing long
  // enough for a time-out, and would take seconds in full; the bound is 1 s.
  using std::chrono::milliseconds;
  const std::string body = page("1.1", "");
  // Content-Length is given, so the reader knows how much body to wait for.
  const std::string head =
      "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  struct Case {
    const char* name;
    std::string at_once;
    std::string trickle;
  };
  // The first case sends only the 17-byte status line at once and trickles the rest of the
  // headers; the second sends all headers at once and trickles the body.
  const Case cases[] = {
      {"trickling headers", "HTTP/1.1 200 OK\r\n", head.substr(17) + body},
      {"a trickling body", head, body},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    ScriptedServer server(ScriptedReply{
        .bytes = c.at_once, .trickle = c.trickle, .trickle_every = milliseconds(100)});
    // The last argument is the 1000 ms bound for reading the whole page.
    startup_check(*view_, info_, server.url("/announcement.html"), nullptr, milliseconds(1000));
    expect_ready();
    EXPECT_TRUE(info_.version.empty());
  }
  // The same page in one piece is read within the same bound.
  reset();
  ScriptedServer quick(ok(body));
  startup_check(*view_, info_, quick.url("/announcement.html"), nullptr, milliseconds(1000));
  EXPECT_EQ(info_.version, "1.1");
}

TEST_F(StartupCheck, TagsTwiceUseTheFirstPair) {
  // No other tags are present; the first value of each repeated tag is used, and the run still
  // gets ready.
  run_with(
      ok("[软件版本]1.0[/软件版本][软件版本]9.9[/软件版本]"
         "[软件下载地址2]first[/软件下载地址2][软件下载地址2]second[/软件下载地址2]"));
  expect_ready();
  EXPECT_EQ(info_.version, "1.0");
  EXPECT_EQ(info_.download_url2, "first");
}

TEST(IsWebAddress, OnlyHttpAndHttpsInAnyCase) {
  for (const char* yes : {"http://a", "https://a/b", "HTTP://A", "hTtPs://x", "http://"}) {
    EXPECT_TRUE(is_web_address(yes)) << yes;
  }
  for (const char* no : {"", "http:/a", "https:a", " http://a", "file:///etc/passwd",
                         "javascript:alert(1)", "ftp://a", "httpx://a", "\xA1\xA1http://a"}) {
    EXPECT_FALSE(is_web_address(no)) << no;
  }
}

TEST(ReadSoftwareInfo, NoticeLineBreaks) {
  struct Case {
    const char* notice;
    const char* expected;
  };
  // Each "/n" becomes CRLF, and a non-empty notice gets a leading CRLF. A single trailing "/n" is
  // dropped, since "line1/n" gives "\r\nline1", and an empty notice stays empty.
  const Case cases[] = {
      {"line1/nline2", "\r\nline1\r\nline2"},
      {"line1/n", "\r\nline1"},
      {"", ""},
      {"/nx", "\r\n\r\nx"},
      {"a/n/nb", "\r\na\r\n\r\nb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    SoftwareInfo info;
    // 软件公告 in GBK: the page text has been converted already.
    read_software_info(std::string("[\xC8\xED\xBC\xFE\xB9\xAB\xB8\xE6]") + c.notice +
                           "[/\xC8\xED\xBC\xFE\xB9\xAB\xB8\xE6]",
                       info);
    EXPECT_EQ(info.notice, c.expected);
  }
}

TEST(ReadSoftwareInfo, PageTextIsConvertedFromUtf8) {
  // The page is served as UTF-8, and the name is expected in GBK.
  auto server = std::make_unique<ScriptedServer>(ok("[软件名称]课程[/软件名称]"));
  FakeView view;
  SoftwareInfo info;
  startup_check(view, info, server->url("/"));
  EXPECT_EQ(info.software_name, "\xBF\xCE\xB3\xCC");  // 课程 in GBK
}

}  // namespace
}  // namespace torvane::course
