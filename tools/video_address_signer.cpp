// SPDX-License-Identifier: MIT
#include "tools/video_address_signer.h"

#include <chrono>
#include <optional>
#include <random>

#include "tools/http_message.h"

namespace torvane::tools {
namespace {

// Scrambles a 64-bit value with xor-shifts and multiplications, so that a change in any input bit
// spreads widely over the output.
std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The value of `name` in a query "a=1&b=2", or nothing.
std::optional<std::string_view> query_value(std::string_view query, std::string_view name) {
  // Returns the first pair whose name matches, so a repeated name yields its first value; a pair
  // without '=' is skipped, and an empty query gives nothing.
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos && pair.substr(0, eq) == name) return pair.substr(eq + 1);
  }
  return std::nullopt;
}

}  // namespace

UnixClock system_unix_clock() {
  return [] {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
}

VideoAddressSigner::VideoAddressSigner(std::int64_t ttl_seconds, UnixClock clock)
    : ttl_seconds_(ttl_seconds), clock_(std::move(clock)) {
  std::random_device random;
  // Two draws fill the key's high and low halves.
  key_ = (std::uint64_t{random()} << 32) ^ random();
}

std::string VideoAddressSigner::signature(std::string_view path, std::int64_t expires) const {
  std::uint64_t hash = mix(key_);
  const std::string text = std::string(path) + "\n" + std::to_string(expires);
  for (const char c : text) hash = mix(hash ^ static_cast<unsigned char>(c));
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string hex(16, '0');
  for (std::size_t i = 16; i > 0; --i, hash >>= 4) hex[i - 1] = kDigits[hash & 0xF];
  return hex;
}

std::string VideoAddressSigner::query_for(std::string_view path) const {
  // E.g. a clock of 1000 and a time to live of 300 give "?expires=1300&sig=" followed by the
  // signature of the path with 1300.
  const std::int64_t expires = clock_() + ttl_seconds_;
  return "?expires=" + std::to_string(expires) + "&sig=" + signature(path, expires);
}

VideoAddressSigner::Verdict VideoAddressSigner::check(std::string_view path,
                                                      std::string_view query) const {
  const auto expires_text = query_value(query, "expires");
  const auto sig = query_value(query, "sig");
  const auto expires = expires_text ? parse_int64(*expires_text) : std::nullopt;
  // The signature is checked before the time, so a changed expiry counts as forged even when it
  // lies in the past.
  if (!expires || !sig || *sig != signature(path, *expires)) return Verdict::forged;
  // Expired from the named second on: with expires 1300, a clock of 1300 already gives expired.
  return clock_() >= *expires ? Verdict::expired : Verdict::valid;
}

}  // namespace torvane::tools
