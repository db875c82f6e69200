// SPDX-License-Identifier: MIT
#include "http/request_failure.h"

namespace torvane::http {
namespace {

// Pairs a failure with its GBK message; this table is the only place a failure number meets its
// text.
struct NumberedMessage {
  RequestFailure failure;
  std::string_view text;  // GBK
};

// There is no message 706.
constexpr NumberedMessage kMessages[] = {
    // 700 当前系统不支持WinHttp服务!
    {RequestFailure::kNoHttpService,
     "700 \xB5\xB1\xC7\xB0\xCF\xB5\xCD\xB3\xB2\xBB\xD6\xA7\xB3\xD6WinHttp\xB7\xFE\xCE\xF1!"},
    // 701 解析URL地址失败!
    {RequestFailure::kBadAddress, "701 \xBD\xE2\xCE\xF6URL\xB5\xD8\xD6\xB7\xCA\xA7\xB0\xDC!"},
    // 702 创建WinHttp会话失败!
    {RequestFailure::kNoSession, "702 \xB4\xB4\xBD\xA8WinHttp\xBB\xE1\xBB\xB0\xCA\xA7\xB0\xDC!"},
    // 703 创建WinHttp连接失败!
    {RequestFailure::kNoConnection, "703 \xB4\xB4\xBD\xA8WinHttp\xC1\xAC\xBD\xD3\xCA\xA7\xB0\xDC!"},
    // 704 创建WinHttp请求失败!
    {RequestFailure::kNoRequest, "704 \xB4\xB4\xBD\xA8WinHttp\xC7\xEB\xC7\xF3\xCA\xA7\xB0\xDC!"},
    // 705 设置超时时间失败!
    {RequestFailure::kTimeoutsRefused,
     "705 \xC9\xE8\xD6\xC3\xB3\xAC\xCA\xB1\xCA\xB1\xBC\xE4\xCA\xA7\xB0\xDC!"},
    // 707 设置代理凭证失败!
    {RequestFailure::kCredentialsRefused,
     "707 \xC9\xE8\xD6\xC3\xB4\xFA\xC0\xED\xC6\xBE\xD6\xA4\xCA\xA7\xB0\xDC!"},
    // 708 禁止自动设置Cookies失败!
    {RequestFailure::kCookieOptionRefused,
     "708 \xBD\xFB\xD6\xB9\xD7\xD4\xB6\xAF\xC9\xE8\xD6\xC3"
     "Cookies\xCA\xA7\xB0\xDC!"},
    // 709 重定向设置失败!
    {RequestFailure::kRedirectOptionRefused,
     "709 \xD6\xD8\xB6\xA8\xCF\xF2\xC9\xE8\xD6\xC3\xCA\xA7\xB0\xDC!"},
    // 710 设置协议头失败!
    {RequestFailure::kHeadersRefused,
     "710 \xC9\xE8\xD6\xC3\xD0\xAD\xD2\xE9\xCD\xB7\xCA\xA7\xB0\xDC!"},
    // 711 发送请求失败!
    {RequestFailure::kSendFailed, "711 \xB7\xA2\xCB\xCD\xC7\xEB\xC7\xF3\xCA\xA7\xB0\xDC!"},
    // 712 服务器未响应!
    {RequestFailure::kNoResponse, "712 \xB7\xFE\xCE\xF1\xC6\xF7\xCE\xB4\xCF\xEC\xD3\xA6!"},
    // 713 读取数据失败!
    {RequestFailure::kReadFailed, "713 \xB6\xC1\xC8\xA1\xCA\xFD\xBE\xDD\xCA\xA7\xB0\xDC!"},
    // 714 请求已取消!
    {RequestFailure::kCancelled, "714 \xC7\xEB\xC7\xF3\xD2\xD1\xC8\xA1\xCF\xFB!"},
};

// Only ASCII digits count, whatever the locale.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string_view failure_message(RequestFailure failure) {
  // A linear search over the table; kNone has no entry, so it comes back as an empty view, as does
  // any value not listed.
  for (const NumberedMessage& message : kMessages) {
    if (message.failure == failure) return message.text;
  }
  return {};
}

RequestOutcome outcome_of_status_text(std::string_view status_text) {
  // Fewer than three characters, a non-digit among the first three, or a fourth character other
  // than a space gives the default outcome, kNone with status 0; "2000" is refused this way, while
  // "200" and "200 OK" pass.
  if (status_text.size() < 3 || !is_digit(status_text[0]) || !is_digit(status_text[1]) ||
      !is_digit(status_text[2]) || (status_text.size() > 3 && status_text[3] != ' ')) {
    return {};
  }
  const int number =
      (status_text[0] - '0') * 100 + (status_text[1] - '0') * 10 + (status_text[2] - '0');
  // A number naming a listed failure is that failure with no status: "711 ..." gives kSendFailed
  // and 0.
  for (const NumberedMessage& message : kMessages) {
    if (static_cast<int>(message.failure) == number) return {message.failure, 0};
  }
  // Any other number is a status code, so "404 Not Found" gives 404, and "706", having no message,
  // becomes status 706.
  return {RequestFailure::kNone, number};
}

}  // namespace torvane::http
