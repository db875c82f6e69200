// SPDX-License-Identifier: MIT
#include "tools/http_message.h"

#include <gtest/gtest.h>

namespace torvane::tools {
namespace {

// Only Content-Length bytes become the body, so "abcdeEXTRA" with length 5 gives "abcde"; header
// names match in any case, and values lose their surrounding spaces.
TEST(ParseHttpRequest, ReadsLineHeadersAndBody) {
  const auto request = parse_http_request(
      "POST /dwr/x.dwr?a=1 HTTP/1.1\r\nHost: 127.0.0.1\r\ncontent-length: 5\r\n"
      "Content-Type:  application/x-www-form-urlencoded \r\n\r\nabcdeEXTRA");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "POST");
  EXPECT_EQ(request->target, "/dwr/x.dwr?a=1");
  EXPECT_EQ(request->path, "/dwr/x.dwr");
  EXPECT_EQ(request->version, "HTTP/1.1");
  EXPECT_EQ(request->header("CONTENT-TYPE"), "application/x-www-form-urlencoded");
  EXPECT_FALSE(request->header("Cookie"));
  EXPECT_EQ(request->body, "abcde");
}

TEST(ParseHttpRequest, RejectsMalformedRequests) {
  // Each must fail: empty input, headers with no closing blank line, an empty target or missing
  // version, HTTP/2, a method with "(", a header line with no colon, a body shorter than
  // Content-Length, and a negative length.
  const char* const cases[] = {
      "",
      "GET / HTTP/1.1\r\n",  // no blank line
      "GET /\r\n\r\n",
      "GET  HTTP/1.1\r\n\r\n",
      "GET / HTTP/2\r\n\r\n",
      "G(T / HTTP/1.1\r\n\r\n",
      "GET / HTTP/1.1\r\nno colon here\r\n\r\n",
      "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nshort",
      "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
  };
  for (const char* raw : cases) {
    SCOPED_TRACE(raw);
    EXPECT_FALSE(parse_http_request(raw));
  }
}

TEST(ParseForm, DecodesFields) {
  // "+" becomes a space and %2F becomes "/"; the empty piece between "&&" is skipped, a key
  // without "=" gets an empty value, and "${...}" passes through unchanged.
  const auto fields = parse_form("a=1&b=x+y%2Fz&&flag&c=&scriptSessionId=${scriptSessionId}190");
  ASSERT_TRUE(fields);
  const FormFields expected = {{"a", "1"},
                               {"b", "x y/z"},
                               {"flag", ""},
                               {"c", ""},
                               {"scriptSessionId", "${scriptSessionId}190"}};
  EXPECT_EQ(*fields, expected);
  EXPECT_EQ(form_value(*fields, "b"), "x y/z");
  // Keys are looked up case-sensitively.
  EXPECT_FALSE(form_value(*fields, "B"));
  // A "%" needs two hex digits after it, in keys as well as values.
  for (const char* bad : {"a=%", "a=%4", "a=%zz", "%g1=2"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_form(bad));
  }
}

TEST(SerializeResponse, WritesStatusHeadersAndBody) {
  HttpResponse response;
  response.status = 404;
  response.content_type = "text/html; charset=utf-8";
  response.body = "gone";
  response.extra_headers.emplace_back("Allow", "GET");
  // Order is Content-Type, then Content-Length from the body size, then Connection: close, then
  // the extra headers as added.
  const std::string head =
      "HTTP/1.1 404 Not Found\r\nContent-Type: text/html; charset=utf-8\r\n"
      "Content-Length: 4\r\nConnection: close\r\nAllow: GET\r\n\r\n";
  EXPECT_EQ(serialize_response(response), head + "gone");
  // With head_only the body is left out, but Content-Length still reports its 4 bytes.
  EXPECT_EQ(serialize_response(response, /*head_only=*/true), head);
}

}  // namespace
}  // namespace torvane::tools
