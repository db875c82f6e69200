// SPDX-License-Identifier: MIT
#include "http/platform_win_http.h"

#include <curl/curl.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "http/curl/curl_transfer.h"
#include "http/curl/proxy_list.h"
#include "http/curl/url_parts.h"
#include "http/request_headers.h"
#include "text/codepage.h"

namespace torvane::http {
namespace {

// Keeps only the proxy choice; connect copies these fields into each connection, so a connection
// keeps working after its session handle is closed.
struct SessionObject final : HttpObject {
  AccessType access = AccessType::kNoProxy;
  std::string proxy_name;
};

struct ConnectionObject final : HttpObject {
  AccessType access = AccessType::kNoProxy;
  std::string proxy_name;
  // open_request puts this text into the URL exactly as stored.
  std::string host;  // UTF-8, IPv6 addresses in brackets
  std::uint16_t port = 0;
};

// Settings and headers build up here until send_request; the transfer stays null until then, and
// once it exists, further headers and a second send are refused.
struct RequestObject final : HttpObject {
  TransferSettings settings;
  HeaderLines headers;
  std::unique_ptr<CurlTransfer> transfer;
};

// The request target as it goes on the wire: UTF-8, with bytes that may not stand in a
// request line percent-escaped, and without a fragment.
std::string escape_object_name(std::u16string_view object_name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // The fragment is cut before conversion, so "/a b#top" becomes "/a%20b". A non-ASCII character
  // such as U+00E9 gives the UTF-8 bytes C3 A9, which come out as "%C3%A9".
  const std::string utf8 = text::u16_to_utf8(object_name.substr(0, object_name.find(u'#')));
  std::string out;
  out.reserve(utf8.size());
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    // Control bytes, space, DEL and everything above it are escaped, along with the listed
    // punctuation; '%' is not listed, so an escape already in the name passes through unchanged.
    if (byte <= 0x20 || byte >= 0x7F || std::strchr("\"<>\\^`{|}", c) != nullptr) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

template <typename T>
T* as(HttpHandle handle) {
  // dynamic_cast yields null for a null handle or one of another kind, so every method below
  // rejects a handle of the wrong kind instead of misusing it.
  return dynamic_cast<T*>(handle);
}

// The HTTP service on libcurl: one easy handle per request, HTTP/1.1, a fresh connection
// for every request, redirects followed by this layer (at most 10, POST becomes GET on
// 301/302/303, never from https to http), the body handed out piece by piece as it arrives.
// Holds no state of its own; every handle it gives out is independent.
class CurlHttpService final : public WinHttpApi {
 public:
  bool check_platform() override {
    // Reports success only when global setup succeeds and "http" appears in the library's protocol
    // list.
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return false;
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (info == nullptr || info->protocols == nullptr) return false;
    for (const char* const* protocol = info->protocols; *protocol != nullptr; ++protocol) {
      if (std::strcmp(*protocol, "http") == 0) return true;
    }
    return false;
  }

  std::optional<UrlParts> crack_url(std::u16string_view url) override {
    return crack_http_url(url);
  }

  HttpHandle open_session(AccessType access, std::u16string_view proxy_name) override {
    // With nothrow new, a failed allocation returns a null handle instead of throwing; the proxy
    // name is kept only for a named proxy.
    auto* session = new (std::nothrow) SessionObject;
    if (session == nullptr) return nullptr;
    session->access = access;
    if (access == AccessType::kNamedProxy) session->proxy_name = text::u16_to_utf8(proxy_name);
    return session;
  }

  HttpHandle connect(HttpHandle session_handle, std::u16string_view host,
                     std::uint16_t port) override {
    const auto* session = as<SessionObject>(session_handle);
    if (session == nullptr || host.empty() || port == 0) return nullptr;
    auto* connection = new (std::nothrow) ConnectionObject;
    if (connection == nullptr) return nullptr;
    connection->access = session->access;
    connection->proxy_name = session->proxy_name;
    connection->host = text::u16_to_utf8(host);
    connection->port = port;
    return connection;
  }

  HttpHandle open_request(HttpHandle connection_handle, std::u16string_view verb,
                          std::u16string_view object_name, bool secure) override {
    const auto* connection = as<ConnectionObject>(connection_handle);
    if (connection == nullptr || verb.empty()) return nullptr;
    auto* request = new (std::nothrow) RequestObject;
    if (request == nullptr) return nullptr;
    TransferSettings& settings = request->settings;
    settings.verb = text::u16_to_utf8(verb);
    const std::string object = object_name.empty() ? "/" : escape_object_name(object_name);
    settings.url = std::string(secure ? "https://" : "http://") + connection->host + ":" +
                   std::to_string(connection->port) + (object.starts_with('/') ? "" : "/") + object;
    if (connection->access == AccessType::kNamedProxy) {
      // Both proxies are chosen now because a redirect can change the scheme; configure_hop picks
      // one by the current hop's scheme.
      settings.http_proxy = proxy_for_scheme(connection->proxy_name, "http");
      settings.https_proxy = proxy_for_scheme(connection->proxy_name, "https");
    }
    return request;
  }

  bool set_timeouts(HttpHandle handle, int resolve_ms, int connect_ms, int send_ms,
                    int receive_ms) override {
    auto* request = as<RequestObject>(handle);
    if (request == nullptr) return false;
    // Read when the transfer starts: resolve and connect add up to curl's connect time-out, and
    // adding send gives the idle limit of the first wait.
    request->settings.resolve_ms = resolve_ms;
    request->settings.connect_ms = connect_ms;
    request->settings.send_ms = send_ms;
    request->settings.receive_ms = receive_ms;
    // Time-outs set while the request runs bound the waits still to come.
    if (request->transfer) {
      // Only the receive limits reach a running transfer; it holds its own copy of the settings,
      // so later resolve, connect or send values no longer affect it.
      request->transfer->set_receive_limits(receive_ms, request->settings.receive_response_ms);
    }
    return true;
  }

  void set_cancel_flag(HttpHandle handle, const std::atomic<bool>* cancel) override {
    auto* request = as<RequestObject>(handle);
    if (request == nullptr) return;
    // Only the pointer is stored, and the flag is read through it during every wait, so it must
    // stay alive while the request is in use.
    request->settings.cancel = cancel;
    if (request->transfer) request->transfer->set_cancel_flag(cancel);
  }

  bool set_credentials(HttpHandle handle, AuthTarget target, std::u16string_view user,
                       std::u16string_view password) override {
    auto* request = as<RequestObject>(handle);
    if (request == nullptr) return false;
    TransferSettings& settings = request->settings;
    // Basic credentials go out in the system's code page, as the texts they came from.
    if (target == AuthTarget::kServer) {
      // With server_auth set, each hop sends these only to the original URL's origin, while proxy
      // credentials go out on every hop.
      settings.user = text::u16_to_gbk(user);
      settings.password = text::u16_to_gbk(password);
      settings.server_auth = true;
    } else {
      settings.proxy_user = text::u16_to_gbk(user);
      settings.proxy_password = text::u16_to_gbk(password);
      settings.proxy_auth = true;
    }
    return true;
  }

  bool set_option(HttpHandle handle, std::uint32_t option, std::uint32_t value) override {
    auto* request = as<RequestObject>(handle);
    if (request == nullptr) return false;
    if (option == kOptionReceiveResponseTimeout) {
      // Refused rather than cast, since a larger value would wrap to a negative int.
      if (value > INT_MAX) return false;
      request->settings.receive_response_ms = static_cast<int>(value);
      if (request->transfer) {
        request->transfer->set_receive_limits(request->settings.receive_ms,
                                              request->settings.receive_response_ms);
      }
      return true;
    }
    if (option == kOptionDisableFeature) {
      // Any unknown bit fails the whole call before anything is changed; passing both known bits
      // turns off cookies and redirects together.
      if (value & ~(kDisableCookies | kDisableRedirects)) return false;
      if (value & kDisableCookies) request->settings.cookies = false;
      if (value & kDisableRedirects) request->settings.redirects = false;
      return true;
    }
    // Certificate revocation is left to the TLS library's defaults.
    return option == kOptionEnableFeature && value == kEnableSslRevocation;
  }

  bool add_request_headers(HttpHandle handle, std::u16string_view headers) override {
    auto* request = as<RequestObject>(handle);
    // Headers are accepted only before send_request, since they are copied into the transfer's
    // settings when it is created.
    if (request == nullptr || request->transfer) return false;
    return request->headers.add_or_replace(text::u16_to_gbk(headers));
  }

  bool send_request(HttpHandle handle, std::span<const std::uint8_t> body) override {
    auto* request = as<RequestObject>(handle);
    if (request == nullptr || request->transfer) return false;
    request->settings.header_lines = request->headers.lines();
    // The body is copied into a string the transfer owns, so the caller's span need not outlive
    // this call. The transfer exists even if start fails, so a retry on this handle is refused.
    request->transfer = std::make_unique<CurlTransfer>(
        request->settings, std::string(reinterpret_cast<const char*>(body.data()), body.size()));
    return request->transfer->start();
  }

  bool receive_response(HttpHandle handle) override {
    auto* request = as<RequestObject>(handle);
    if (request == nullptr || !request->transfer) return false;
    // Returns after the final header block; interim 1xx answers and redirects that are followed
    // are skipped.
    return request->transfer->wait_for_headers();
  }

  bool query_data_available(HttpHandle handle, std::uint32_t& available) override {
    available = 0;
    auto* request = as<RequestObject>(handle);
    if (request == nullptr || !request->transfer) return false;
    // A true result with available 0 means the body has ended without error.
    return request->transfer->wait_for_data(available);
  }

  bool read_data(HttpHandle handle, std::span<std::uint8_t> buffer, std::uint32_t& read) override {
    read = 0;
    auto* request = as<RequestObject>(handle);
    if (request == nullptr || !request->transfer || !request->transfer->final_headers()) {
      return false;
    }
    // Copies whatever is already buffered, up to the buffer's size, without waiting for more.
    read = request->transfer->read(buffer);
    return true;
  }

  bool query_raw_headers(HttpHandle handle, void* buffer, std::uint32_t& size_bytes) override {
    auto* request = as<RequestObject>(handle);
    const std::string* headers =
        (request != nullptr && request->transfer) ? request->transfer->final_headers() : nullptr;
    if (headers == nullptr) {
      size_bytes = 0;
      return false;
    }
    // Header bytes are read as the system's code page, so GBK cookie values survive.
    const std::u16string wide = text::gbk_to_u16(*headers);
    // The byte count includes one char16_t terminator; for example, 10 characters need 22 bytes.
    const std::size_t needed = (wide.size() + 1) * sizeof(char16_t);
    // A null or short buffer sets size_bytes to the bytes needed and returns false, so a caller
    // can ask for the size first and then call again.
    if (buffer == nullptr || size_bytes < needed || needed > UINT32_MAX) {
      size_bytes = static_cast<std::uint32_t>(std::min<std::size_t>(needed, UINT32_MAX));
      return false;
    }
    std::memcpy(buffer, wide.data(), wide.size() * sizeof(char16_t));
    std::memset(static_cast<char*>(buffer) + wide.size() * sizeof(char16_t), 0, sizeof(char16_t));
    // On success the size excludes the terminator: in the example above, 20.
    size_bytes = static_cast<std::uint32_t>(wide.size() * sizeof(char16_t));
    return true;
  }

  std::uint64_t expected_body_size(HttpHandle handle) override {
    auto* request = as<RequestObject>(handle);
    // This is 0 before the headers arrive and when no positive length is known.
    return (request != nullptr && request->transfer) ? request->transfer->expected_body_size() : 0;
  }

  // Deleting a request also destroys its transfer, which detaches the easy handle if it is still
  // attached.
  void close_handle(HttpHandle handle) override { delete handle; }
};

}  // namespace

std::unique_ptr<WinHttpApi> make_platform_win_http() { return std::make_unique<CurlHttpService>(); }

}  // namespace torvane::http
