// SPDX-License-Identifier: MIT
#include "http/web_request.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scripted_server.h"
#include "text/codepage.h"
#include "text/com_init.h"

namespace torvane::http {
namespace {

using testing::http_response;
using testing::ScriptedReply;
using testing::ScriptedServer;

// Every test checks that the calls left the thread's init counter where they found it.
class WebRequest : public ::testing::Test {
 protected:
  void SetUp() override { depth_ = text::com_init_depth(); }
  void TearDown() override { EXPECT_EQ(text::com_init_depth(), depth_); }

 private:
  int depth_ = 0;
};

TEST_F(WebRequest, PostSendsBodyAndDefaultHeadersAndReturnsText) {
  ScriptedServer server(ScriptedReply{http_response("HTTP/1.1 200 OK", "", "hello")});
  Text status;
  const Text result = web_request(server.url("/dwr/call.dwr"), kPost, "a=1&b=2", nullptr, nullptr,
                                  {}, nullptr, false, {}, {}, {}, {}, {}, 0, nullptr, &status);
  EXPECT_EQ(result, "hello");
  EXPECT_EQ(status, "200 OK");
  const std::string port = std::to_string(server.port());
  EXPECT_EQ(
      server.last_request(),
      "POST /dwr/call.dwr HTTP/1.1\r\n"
      "Host: 127.0.0.1:" +
          port +
          "\r\n"
          "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)\r\n"
          "Accept: text/html, application/xhtml+xml, */*\r\n"
          "Accept-Encoding: gbk, GB2312\r\n"
          "Accept-Language: zh-cn\r\n"
          "Content-Type: application/x-www-form-urlencoded\r\n"
          "Cache-Control: no-cache\r\n"
          "Content-Length: 7\r\n"
          "\r\n"
          "a=1&b=2");
}

}  // namespace
}  // namespace torvane::http
