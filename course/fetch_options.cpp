// SPDX-License-Identifier: MIT
#include "course/fetch_options.h"

#include <algorithm>
#include <random>
#include <thread>

#include "http/web_request.h"

namespace torvane::course {
namespace {

constexpr std::chrono::milliseconds kLongestBackOff{30000};

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool host_bypasses_proxy(std::string_view host, std::string_view no_proxy) {
  while (!no_proxy.empty()) {
    const std::size_t comma = no_proxy.find(',');
    std::string entry = lower_ascii(trimmed(no_proxy.substr(0, comma)));
    no_proxy.remove_prefix(comma == std::string_view::npos ? no_proxy.size() : comma + 1);
    if (entry == "*") return true;
    if (!entry.empty() && entry.front() == '.') entry.erase(0, 1);
    if (entry.empty()) continue;
    if (host == entry) return true;
    if (host.size() > entry.size() && host.ends_with(entry) &&
        host[host.size() - entry.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

std::chrono::milliseconds back_off(std::chrono::milliseconds first, int retry) {
  thread_local std::mt19937 random{std::random_device{}()};
  auto wait = first;
  for (int i = 1; i < retry && wait < kLongestBackOff; ++i) wait *= 2;
  wait = std::min(wait, kLongestBackOff);
  // Between half and all of the doubled wait, so clients that failed together spread out.
  std::uniform_real_distribution<double> share(0.5, 1.0);
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(
      static_cast<double>(wait.count()) * share(random)));
}

}  // namespace

std::string ProxySettings::for_url(std::string_view url) const {
  const std::optional<http::CookieTarget> target = http::cookie_target(url);
  if (!target) return {};
  const std::string& proxy = target->secure ? https : http;
  if (proxy.empty() || host_bypasses_proxy(target->host, no_proxy)) return {};
  return proxy;
}

ProxyRoute proxy_route(const ProxySettings& proxy, std::string_view url) {
  // "user:password@host:port": the credentials end at the last '@'.
  const std::string chosen = proxy.for_url(url);
  ProxyRoute route;
  const std::size_t at = chosen.rfind('@');
  if (at == std::string::npos) {
    route.address = chosen;
    return route;
  }
  const std::string_view credentials = std::string_view(chosen).substr(0, at);
  const std::size_t colon = credentials.find(':');
  route.user = credentials.substr(0, colon);
  if (colon != std::string_view::npos) route.password = credentials.substr(colon + 1);
  route.address = chosen.substr(at + 1);
  return route;
}

bool is_unreachable(const http::RequestOutcome& outcome) {
  // The request engine's "send failed" comes when no connection could be made for the
  // request; once one is made, a failure is a silence or a broken read (712, 713).
  return outcome.failure == http::RequestFailure::kSendFailed;
}

bool is_unreachable_status(std::string_view status_text) {
  return is_unreachable(http::outcome_of_status_text(status_text));
}

bool is_retryable(const http::RequestOutcome& outcome) {
  switch (outcome.failure) {
    case http::RequestFailure::kSendFailed:
    case http::RequestFailure::kNoResponse:
    case http::RequestFailure::kReadFailed:
      return true;
    case http::RequestFailure::kNone:
      return outcome.status_code == 429 ||
             (outcome.status_code >= 500 && outcome.status_code <= 599);
    default:
      return false;
  }
}

bool is_retryable_status(std::string_view status_text) {
  return is_retryable(http::outcome_of_status_text(status_text));
}

CallResult send_platform_call(std::string_view url, std::string_view body,
                              const FetchOptions& options) {
  const ProxyRoute proxy = proxy_route(options.proxy, url);
  CallResult result;
  for (;;) {
    ++result.attempts;
    result.status_text.clear();
    result.outcome = {};
    // An answer that ran into the body limit would run into it again on every try.
    bool hit_limit = false;
    if (options.cookies == nullptr) {
      result.answer =
          http::web_request(url, http::kPost, body, nullptr, nullptr, {}, nullptr, false, {}, {},
                            proxy.address, proxy.user, proxy.password, options.timeout_seconds,
                            nullptr, &result.status_text, nullptr, &hit_limit, &result.outcome);
    } else {
      Text jar = options.cookies->jar_for(url);
      Text set_now;
      result.answer =
          http::web_request(url, http::kPost, body, &jar, &set_now, {}, nullptr, false, {}, {},
                            proxy.address, proxy.user, proxy.password, options.timeout_seconds,
                            nullptr, &result.status_text, nullptr, &hit_limit, &result.outcome);
      options.cookies->absorb(url, set_now);
    }
    if (hit_limit || result.attempts > options.retries || !is_retryable(result.outcome)) {
      return result;
    }
    // The answer of a failed try is let go before the next one, not held while it runs.
    Text().swap(result.answer);
    std::this_thread::sleep_for(back_off(options.retry_delay, result.attempts));
  }
}

}  // namespace torvane::course
