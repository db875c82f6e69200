// SPDX-License-Identifier: MIT
#include "tools/loopback_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "tests/support/scripted_server.h"
#include "tools/socket.h"

namespace torvane::tools {
namespace {

// Sends all of `bytes`; false when the peer has gone.
bool send_all(const Socket& socket, std::string_view bytes) {
  // send_some may send fewer bytes than asked, so each pass drops what went out and sends the
  // rest. For example, 3 of 10 bytes sent leaves 7 for the next pass. A result of zero or less
  // stops the loop with false.
  while (!bytes.empty()) {
    const std::ptrdiff_t sent = send_some(socket, bytes.data(), bytes.size());
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Sends `request` to 127.0.0.1:port and reads until the server closes.
std::string exchange(std::uint16_t port, const std::string& request) {
  const Socket socket = connect_to_loopback(port);
  std::string answer;
  // A socket that failed to connect, or a send that failed, yields an empty answer rather than a
  // partial one.
  if (socket.valid() && send_all(socket, request)) {
    char buffer[4096];
    std::ptrdiff_t got = 0;
    // The loop ends only when receive_some returns zero or less, so the answer is whole only once
    // the server closes the connection.
    while ((got = receive_some(socket, buffer, sizeof buffer)) > 0) {
      answer.append(buffer, static_cast<std::size_t>(got));
    }
  }
  return answer;
}

// Each test gets a SocketLibrary that is built before the test body runs and lives until the body
// ends, around every socket the test opens.
class LoopbackServerTest : public ::testing::Test {
 protected:
  SocketLibrary sockets_;
};

TEST_F(LoopbackServerTest, ReadsOneRequestWithBodyAndAnswers) {
  std::string seen;
  // The handler runs on the server's side and fills `seen` by reference. `seen` is read only after
  // exchange has returned.
  LoopbackServer server([&seen](Connection& connection) {
    auto request = connection.read_request();
    // A request that cannot be read leaves `seen` empty and writes no reply, so the client would
    // get an empty answer.
    if (!request) return;
    seen = *request;
    connection.write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  });
  ASSERT_TRUE(server.listening()) << server.error();
  ASSERT_NE(server.port(), 0);
  // The Content-Length name is in lower case. read_request must still honour it, take exactly five
  // body bytes, and return the header and body as one text.
  const std::string request = "POST / HTTP/1.1\r\ncontent-length: 5\r\n\r\nhello";
  EXPECT_EQ(exchange(server.port(), request), "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  EXPECT_EQ(seen, request);
}

TEST_F(LoopbackServerTest, MalformedOrTruncatedRequestGivesNothing) {
  // read_request must refuse each of these texts: a length that is not a number, a body shorter
  // than its announced 10 bytes, and headers with no blank line after them.
  const std::string cases[] = {
      "GET / HTTP/1.1\r\nContent-Length: x\r\n\r\n",
      "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nshort",
      "GET / HTTP/1.1\r\nno blank line",
  };
  for (const std::string& request : cases) {
    SCOPED_TRACE(request);
    // Starts true, so a handler that never runs leaves the expectation failing.
    bool got_request = true;
    {
      // got_request is written by the handler and checked only after the server has been destroyed
      // at the end of the enclosing block.
      LoopbackServer server(
          [&](Connection& connection) { got_request = connection.read_request().has_value(); });
      ASSERT_TRUE(server.listening());
      const Socket socket = connect_to_loopback(server.port());
      ASSERT_TRUE(socket.valid());
      send_all(socket, request);
      // Closes the client's sending side, so the truncated texts reach their end instead of
      // leaving the server waiting for more bytes.
      finish_sending(socket);
      char byte = 0;
      receive_some(socket, &byte, 1);  // returns once the handler is done
    }
    EXPECT_FALSE(got_request);
  }
}

TEST_F(LoopbackServerTest, StopsWhileHandlersStall) {
  // Timing starts before the server exists, so the bound covers construction, the stall and the
  // destructor.
  const auto start = std::chrono::steady_clock::now();
  {
    // This handler returns only when connection.stopping() turns true, so the server's destructor
    // has to raise that signal and cannot simply wait for the handler.
    LoopbackServer server([](Connection& connection) {
      while (!connection.stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    ASSERT_TRUE(server.listening());
    const Socket socket = connect_to_loopback(server.port());
    ASSERT_TRUE(socket.valid());
    // Gives the handler time to be inside its polling loop before the server is destroyed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Five seconds is a loose bound: it catches a destructor that hangs, not one that is slow.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// The client stays connected and silent, so the handler waits inside the receive call; the
// server must end that wait when it stops, or its destructor never returns.
TEST_F(LoopbackServerTest, StopsWhileAHandlerWaitsForARequest) {
  const auto start = std::chrono::steady_clock::now();
  // Atomic because the handler sets it on the server's side while the test polls it.
  std::atomic<bool> reading{false};
  // Declared outside the server's block, so the client connection is still open when the server is
  // destroyed.
  Socket socket;
  {
    LoopbackServer server([&reading](Connection& connection) {
      reading.store(true);
      connection.read_request();
    });
    ASSERT_TRUE(server.listening());
    socket = connect_to_loopback(server.port());
    ASSERT_TRUE(socket.valid());
    while (!reading.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // After the flag is set, this extra pause lets the handler get into its receive call.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(LoopbackServerTest, SecondServerOnABoundPortReportsTheError) {
  LoopbackServer first([](Connection&) {});
  ASSERT_TRUE(first.listening());
  // The second server asks for the port the first one already holds. It must report that it is not
  // listening and give a non-empty error text.
  LoopbackServer second([](Connection&) {}, first.port());
  EXPECT_FALSE(second.listening());
  EXPECT_FALSE(second.error().empty());
}

using ScriptedServerTest = LoopbackServerTest;

TEST_F(ScriptedServerTest, RecordsRequestsAndRepeatsTheLastReply) {
  // The script has two replies. The third exchange gets "two" again because the last reply repeats
  // once the script runs out. Every request is recorded, repeats included, which is why three are
  // counted.
  testing::ScriptedServer server(std::vector<testing::ScriptedReply>{
      {testing::http_response("HTTP/1.1 200 OK", "", "one")},
      {testing::http_response("HTTP/1.1 200 OK", "", "two")},
  });
  ASSERT_TRUE(server.listening());
  const std::string request = "GET /a HTTP/1.1\r\nHost: x\r\n\r\n";
  EXPECT_NE(exchange(server.port(), request).find("one"), std::string::npos);
  EXPECT_NE(exchange(server.port(), request).find("two"), std::string::npos);
  EXPECT_NE(exchange(server.port(), request).find("two"), std::string::npos);
  EXPECT_EQ(server.requests().size(), 3u);
  EXPECT_EQ(server.last_request(), request);
}

}  // namespace
}  // namespace torvane::tools
