// SPDX-License-Identifier: MIT
#include "course/fetch_options.h"

#include <algorithm>
#include <random>
#include <thread>

#include "http/outcome_kinds.h"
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

CallResult send_platform_call(std::string_view url, std::string_view body,
                              const FetchOptions& options) {
  const ProxyRoute proxy = proxy_route(options.proxy, url);
  http::ExchangeRequest request{.url = url,
                                .method = http::kPost,
                                .body = body,
                                .proxy = proxy.address,
                                .proxy_user = proxy.user,
                                .proxy_password = proxy.password,
                                .timeout_seconds = options.timeout_seconds,
                                .body_limit = options.body_limit};
  // The jar is taken from the store for each try, so a try sends what earlier answers set.
  Text jar;
  if (options.cookies != nullptr) request.cookie_jar = &jar;
  CallResult result;
  for (;;) {
    ++result.attempts;
    if (options.cookies != nullptr) jar = options.cookies->jar_for(url);
    http::WebResponse response = http::web_request(request);
    if (options.cookies != nullptr) options.cookies->absorb(url, response.new_cookies);
    result.answer = std::move(response.text);
    result.status_text = std::move(response.status_text);
    result.outcome = response.outcome;
    // An answer that ran into the body limit would run into it again on every try.
    if (response.hit_limit || result.attempts > options.retries ||
        !http::worth_retrying(http::outcome_kind(result.outcome))) {
      return result;
    }
    // The answer of a failed try is let go before the next one, not held while it runs.
    Text().swap(result.answer);
    std::this_thread::sleep_for(back_off(options.retry_delay, result.attempts));
  }
}

}  // namespace torvane::course
