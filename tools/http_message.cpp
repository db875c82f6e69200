// SPDX-License-Identifier: MIT
#include "tools/http_message.h"

#include <algorithm>
#include <charconv>

namespace torvane::tools {
namespace {

// Only ASCII letters are folded; bytes above 0x7F must match exactly.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Only spaces and tabs are trimmed; a stray CR would stay.
std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Used for the method and for header names. Empty text, controls, space, DEL, bytes above 0x7F and
// : ( ) " , all fail.
bool is_token(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F || c == ':' || c == '(' || c == ')' || c == '"' || c == ',') {
      return false;
    }
  }
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "a+b%2Fc" decodes to "a b/c". A '%' without two hex digits after it, such as "%4" at the end or
// "%zz", makes the whole decode fail. Decoded bytes may be any value, including NUL.
std::optional<std::string> form_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%') {
      if (i + 2 >= s.size()) return std::nullopt;
      const int high = hex_digit(s[i + 1]);
      const int low = hex_digit(s[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Statuses missing from this table still serialize, but with the phrase "Unknown".
std::string_view reason_phrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 416:
      return "Range Not Satisfiable";
    case 500:
      return "Internal Server Error";
    default:
      return "Unknown";
  }
}

}  // namespace

// The search is linear and the first match wins, so later copies of a repeated header are ignored.
std::optional<std::string_view> HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (iequals(key, name)) return std::string_view(value);
  }
  return std::nullopt;
}

std::optional<HttpRequest> parse_http_request(std::string_view raw) {
  // CR LF CR LF is preferred and a bare LF LF is accepted. When CR LF is absent, body_start is
  // reassigned in the branch below.
  std::size_t head_end = raw.find("\r\n\r\n");
  std::size_t body_start = head_end + 4;
  if (head_end == std::string_view::npos) {
    head_end = raw.find("\n\n");
    if (head_end == std::string_view::npos) return std::nullopt;
    body_start = head_end + 2;
  }
  std::string_view head = raw.substr(0, head_end);
  HttpRequest request;

  // Each call consumes one line from `head` and strips one trailing CR, so CR LF and LF lines are
  // handled alike.
  const auto take_line = [&head]() {
    const std::size_t eol = head.find('\n');
    std::string_view line = head.substr(0, eol);
    head = eol == std::string_view::npos ? std::string_view() : head.substr(eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  };

  const std::string_view request_line = take_line();
  // The first and last spaces split the method, target and version. "GET /a b HTTP/1.1" gives
  // target "/a b", which the space check rejects. A line with a single space has first equal to
  // last and fails here.
  const std::size_t first_space = request_line.find(' ');
  const std::size_t last_space = request_line.rfind(' ');
  if (first_space == std::string_view::npos || last_space == first_space) return std::nullopt;
  request.method = std::string(request_line.substr(0, first_space));
  request.target = std::string(request_line.substr(first_space + 1, last_space - first_space - 1));
  request.version = std::string(request_line.substr(last_space + 1));
  if (!is_token(request.method) || request.target.empty() ||
      request.target.find(' ') != std::string::npos || request.version.rfind("HTTP/1.", 0) != 0) {
    return std::nullopt;
  }
  // The path is the target up to the first '?'; it is not percent-decoded.
  request.path = request.target.substr(0, request.target.find('?'));

  while (!head.empty()) {
    const std::string_view line = take_line();
    if (line.empty()) continue;
    const std::size_t colon = line.find(':');
    // A header line needs a colon after a token name. A folded continuation line such as " x: y"
    // fails, because its name starts with a space.
    if (colon == std::string_view::npos || !is_token(line.substr(0, colon))) return std::nullopt;
    request.headers.emplace_back(std::string(line.substr(0, colon)),
                                 std::string(trim_blanks(line.substr(colon + 1))));
  }

  std::string_view body = raw.substr(std::min(body_start, raw.size()));
  // The value must be plain digits: no sign and no inner blanks. The check after each digit
  // rejects an announced length longer than the body before the number grows large. "5" with 8
  // body bytes keeps 5; "5" with 3 body bytes fails. An empty value gives an empty body. Without
  // the header, all remaining bytes are the body.
  if (const auto length = request.header("Content-Length")) {
    std::size_t n = 0;
    for (const char c : *length) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<std::size_t>(c - '0');
      if (n > body.size()) return std::nullopt;  // a shorter body than announced
    }
    body = body.substr(0, n);
  }
  request.body = std::string(body);
  return request;
}

// "a=1&&b" gives ("a","1") and ("b",""): empty pairs are skipped, and a key without '=' gets an
// empty value. Repeated keys are all kept in order.
std::optional<FormFields> parse_form(std::string_view body) {
  FormFields fields;
  while (!body.empty()) {
    const std::size_t amp = body.find('&');
    const std::string_view pair = body.substr(0, amp);
    body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    auto key = form_decode(pair.substr(0, eq));
    auto value =
        form_decode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
    if (!key || !value) return std::nullopt;
    fields.emplace_back(std::move(*key), std::move(*value));
  }
  return fields;
}

std::optional<std::string_view> form_value(const FormFields& fields, std::string_view name) {
  for (const auto& [key, value] : fields) {
    if (key == name) return std::string_view(value);
  }
  return std::nullopt;
}

// from_chars accepts a leading '-' but no '+', no blanks and no trailing text. A value outside
// int64 reports an error and gives nothing.
std::optional<std::int64_t> parse_int64(std::string_view text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// The length is passed apart from the body, so a body sent afterwards (a video) gets a correct
// head. Connection: close is always written, and extra headers follow the fixed ones without any
// duplicate check.
std::string serialize_response_head(const HttpResponse& response, std::uint64_t content_length) {
  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " ";
  out += reason_phrase(response.status);
  out += "\r\nContent-Type: " + response.content_type;
  out += "\r\nContent-Length: " + std::to_string(content_length);
  out += "\r\nConnection: close\r\n";
  for (const auto& [name, value] : response.extra_headers) {
    out += name + ": " + value + "\r\n";
  }
  out += "\r\n";
  return out;
}

// A HEAD answer still announces the full body length, with no body bytes after the head.
std::string serialize_response(const HttpResponse& response, bool head_only) {
  std::string out = serialize_response_head(response, response.body.size());
  if (!head_only) out += response.body;
  return out;
}

}  // namespace torvane::tools
