// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvane::tools {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One HTTP/1.x request as the demo platform reads it.
struct HttpRequest {
  std::string method;
  std::string target;   // as sent: path and query
  std::string path;     // the target without its query
  std::string version;  // "HTTP/1.1"
  HeaderList headers;
  std::string body;

  // The value of the first header of that name (case-insensitive), or nothing.
  std::optional<std::string_view> header(std::string_view name) const;
};

// Parses the raw bytes of one request (head, blank line, body). Nothing when the request line
// or a header line is malformed.
[[nodiscard]] std::optional<HttpRequest> parse_http_request(std::string_view raw);

using FormFields = std::vector<std::pair<std::string, std::string>>;

// Splits an application/x-www-form-urlencoded body into its fields, decoding %XX and '+'.
// Nothing when a percent escape is malformed.
[[nodiscard]] std::optional<FormFields> parse_form(std::string_view body);

// The value of the first field of that name, or nothing.
std::optional<std::string_view> form_value(const FormFields& fields, std::string_view name);

// A whole decimal number such as a request's lesson ID; nothing for anything else.
[[nodiscard]] std::optional<std::int64_t> parse_int64(std::string_view text);

struct HttpResponse {
  int status = 200;
  std::string content_type = "text/plain; charset=utf-8";
  std::string body;
  HeaderList extra_headers;
};

// The bytes on the wire: status line, Content-Type, Content-Length, Connection: close, any
// extra headers, a blank line and the body. A HEAD answer carries no body.
std::string serialize_response(const HttpResponse& response, bool head_only = false);

// The head alone, up to and with the blank line, for a body of `content_length` bytes sent apart.
std::string serialize_response_head(const HttpResponse& response, std::uint64_t content_length);

}  // namespace torvane::tools
