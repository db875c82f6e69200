// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/http_message.h"

// Signing in to the demo platform's paid course: a session cookie the user exports from a
// browser, and a second cookie the platform sets on the first answer, which every later
// lesson request must send back.
namespace torvane::tools {

inline constexpr std::string_view kSessionCookieName = "demo_session";
inline constexpr std::string_view kSessionCookieValue = "paid-6000601";
inline constexpr std::string_view kLessonTokenCookieName = "lesson_token";

// The value of the cookie `name` in the request's Cookie header, or nothing.
std::optional<std::string_view> request_cookie(const HttpRequest& request, std::string_view name);

// Whether the request carries the session cookie.
bool has_session(const HttpRequest& request);

// The session as a browser extension exports it: a cookies.txt for the host of `base_url`
// ("http://host:port"; a cookie's domain has no port).
std::string demo_cookies_txt(std::string_view base_url);
// The session as the Cookie header a browser's developer tools copy.
std::string demo_cookie_header();

// A lesson token unique to one running platform, so it cannot be known before its first answer.
std::string new_lesson_token();

}  // namespace torvane::tools
