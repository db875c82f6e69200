// SPDX-License-Identifier: MIT
#include "tools/loopback_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/scripted_server.h"

namespace torvane::tools {
namespace {

// A socket connected to 127.0.0.1:port, or -1.
int connect_loopback(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends `request` to 127.0.0.1:port and reads until the server closes.
std::string exchange(std::uint16_t port, const std::string& request) {
  const int fd = connect_loopback(port);
  std::string answer;
  if (fd >= 0) {
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
      answer.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
  }
  return answer;
}

TEST(LoopbackServer, ReadsOneRequestWithBodyAndAnswers) {
  std::string seen;
  LoopbackServer server([&seen](Connection& connection) {
    auto request = connection.read_request();
    if (!request) return;
    seen = *request;
    connection.write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  });
  ASSERT_TRUE(server.listening()) << server.error();
  ASSERT_NE(server.port(), 0);
  const std::string request = "POST / HTTP/1.1\r\ncontent-length: 5\r\n\r\nhello";
  EXPECT_EQ(exchange(server.port(), request), "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  EXPECT_EQ(seen, request);
}

TEST(LoopbackServer, MalformedOrTruncatedRequestGivesNothing) {
  const std::string cases[] = {
      "GET / HTTP/1.1\r\nContent-Length: x\r\n\r\n",
      "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nshort",
      "GET / HTTP/1.1\r\nno blank line",
  };
  for (const std::string& request : cases) {
    SCOPED_TRACE(request);
    bool got_request = true;
    {
      LoopbackServer server(
          [&](Connection& connection) { got_request = connection.read_request().has_value(); });
      ASSERT_TRUE(server.listening());
      const int fd = connect_loopback(server.port());
      ASSERT_GE(fd, 0);
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
      ::shutdown(fd, SHUT_WR);
      char byte = 0;
      ::recv(fd, &byte, 1, 0);  // returns once the handler is done
      ::close(fd);
    }
    EXPECT_FALSE(got_request);
  }
}

TEST(LoopbackServer, StopsWhileHandlersStall) {
  const auto start = std::chrono::steady_clock::now();
  {
    LoopbackServer server([](Connection& connection) {
      while (!connection.stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    ASSERT_TRUE(server.listening());
    const int fd = connect_loopback(server.port());
    ASSERT_GE(fd, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::close(fd);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(LoopbackServer, SecondServerOnABoundPortReportsTheError) {
  LoopbackServer first([](Connection&) {});
  ASSERT_TRUE(first.listening());
  LoopbackServer second([](Connection&) {}, first.port());
  EXPECT_FALSE(second.listening());
  EXPECT_FALSE(second.error().empty());
}

TEST(ScriptedServer, RecordsRequestsAndRepeatsTheLastReply) {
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
