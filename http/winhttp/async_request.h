// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>
#include <winhttp.h>

#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "http/win_http_api.h"

namespace torvane::http {

struct AsyncRequestState;

// A request of an asynchronous WinHTTP session, used as if it were synchronous: each call that
// waits on the network is started, then waited for until WinHTTP reports its completion from
// one of its own threads. A pending asynchronous call is what WinHTTP lets its caller end by
// closing the request handle, so a cancel flag, looked at while waiting, can end every wait.
//
// The handle is closed once, by the thread that uses the request, and never used again. What
// WinHTTP may still touch after that (the completion event, the request body, the buffer a read
// lands in) lives apart and belongs to WinHTTP from then on: the handle's last callback
// deletes it, however long the platform takes to tear down a call blocked on the network.
class AsyncRequest final : public HttpObject {
 public:
  // Null when the request or what it needs could not be had.
  static AsyncRequest* open(HINTERNET connection, const std::wstring& verb,
                            const std::wstring& object_name, DWORD flags);
  ~AsyncRequest() override { close(); }
  AsyncRequest(const AsyncRequest&) = delete;
  AsyncRequest& operator=(const AsyncRequest&) = delete;

  // Null once closed, which every WinHTTP call refuses.
  HINTERNET handle() const { return state_ != nullptr ? handle_ : nullptr; }
  void set_cancel_flag(const std::atomic<bool>* cancel) { cancel_ = cancel; }

  // Each is the WinHTTP call of that name, done once it returns; false when it failed, or
  // when the cancel flag was set before it or while it waited (the request is closed then).
  bool send(std::span<const std::uint8_t> body);
  bool receive_response();
  bool query_data_available(DWORD& available);
  bool read(std::span<std::uint8_t> buffer, DWORD& read);

 private:
  AsyncRequest(HINTERNET handle, AsyncRequestState* state) : handle_(handle), state_(state) {}

  // Starts one call through `start` and waits for its completion; true when it succeeded,
  // with `value` the byte count it reported.
  template <typename Start>
  bool complete(Start start, DWORD& value);
  bool cancelled() const { return cancel_ != nullptr && cancel_->load(); }
  void close();

  HINTERNET handle_;
  AsyncRequestState* state_;  // null once the handle is closed
  const std::atomic<bool>* cancel_ = nullptr;
};

}  // namespace torvane::http
