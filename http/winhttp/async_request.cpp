// SPDX-License-Identifier: MIT
#include "http/winhttp/async_request.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace torvane::http {
namespace {

// How often a wait with a cancel flag looks at it.
constexpr DWORD kCancelPollMs = 100;
constexpr DWORD kNotifications =
    WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES;

struct EventCloser {
  void operator()(HANDLE event) const { CloseHandle(event); }
};
using Event = std::unique_ptr<void, EventCloser>;

}  // namespace

// What WinHTTP's threads may touch of one request, up to the handle's last callback.
struct AsyncRequestState {
  Event finished{CreateEventW(nullptr, TRUE, FALSE, nullptr)};  // the pending call completed
  // Written by the callback before it sets `finished`.
  bool succeeded = false;
  DWORD value = 0;
  // WinHTTP reads the request body until the response headers are in or the handle is closed.
  std::vector<std::uint8_t> body;
  // A read lands here and is copied out once complete, so an abandoned read writes nowhere else.
  std::vector<std::uint8_t> received;
};

namespace {

void finish(AsyncRequestState& state, bool succeeded, DWORD value) {
  state.succeeded = succeeded;
  state.value = value;
  SetEvent(state.finished.get());
}

void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, void* info, DWORD length) {
  auto* state = reinterpret_cast<AsyncRequestState*>(context);
  if (state == nullptr) return;
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      finish(*state, true, 0);
      break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
      finish(*state, true, *static_cast<const DWORD*>(info));
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      finish(*state, true, length);
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      finish(*state, false, 0);
      break;
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      // The last callback for the handle: nothing reaches the state after it.
      delete state;
      break;
    default:
      break;
  }
}

}  // namespace

AsyncRequest* AsyncRequest::open(HINTERNET connection, const std::wstring& verb,
                                 const std::wstring& object_name, DWORD flags) {
  auto state = std::unique_ptr<AsyncRequestState>(new (std::nothrow) AsyncRequestState);
  if (!state || !state->finished) return nullptr;
  HINTERNET handle = WinHttpOpenRequest(connection, verb.c_str(), object_name.c_str(), nullptr,
                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
  if (handle == nullptr) return nullptr;
  // The closing callback comes only for a handle that has a context; without one no callback
  // finds the state, which then stays this function's to delete.
  auto context = reinterpret_cast<DWORD_PTR>(state.get());
  if (WinHttpSetStatusCallback(handle, &on_status, kNotifications, 0) ==
          WINHTTP_INVALID_STATUS_CALLBACK ||
      !WinHttpSetOption(handle, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof(context))) {
    WinHttpCloseHandle(handle);
    return nullptr;
  }
  auto* request = new (std::nothrow) AsyncRequest(handle, state.get());
  if (request == nullptr) {
    // The closing callback deletes the state.
    (void)state.release();
    WinHttpCloseHandle(handle);
    return nullptr;
  }
  (void)state.release();
  return request;
}

template <typename Start>
bool AsyncRequest::complete(Start start, DWORD& value) {
  value = 0;
  if (state_ == nullptr || cancelled()) return false;
  ResetEvent(state_->finished.get());
  // A call that fails at once reports nothing later; one that succeeds may have completed
  // already, on this thread, before it returned.
  if (!start(reinterpret_cast<DWORD_PTR>(state_))) return false;
  // Without a flag the call's own time-outs end the wait.
  const DWORD slice = cancel_ != nullptr ? kCancelPollMs : INFINITE;
  for (;;) {
    const DWORD waited = WaitForSingleObject(state_->finished.get(), slice);
    if (waited == WAIT_OBJECT_0) break;
    if (waited != WAIT_TIMEOUT || cancelled()) {
      close();
      return false;
    }
  }
  value = state_->value;
  return state_->succeeded;
}

bool AsyncRequest::send(std::span<const std::uint8_t> body) {
  if (state_ == nullptr || body.size() > std::numeric_limits<DWORD>::max()) return false;
  const auto length = static_cast<DWORD>(body.size());
  state_->body.assign(body.begin(), body.end());
  void* data = body.empty() ? WINHTTP_NO_REQUEST_DATA : state_->body.data();
  DWORD ignored = 0;
  return complete(
      [&](DWORD_PTR context) {
        // The context given here replaces the handle's own, so it is the same one.
        return WinHttpSendRequest(handle_, WINHTTP_NO_ADDITIONAL_HEADERS, 0, data, length, length,
                                  context) != FALSE;
      },
      ignored);
}

bool AsyncRequest::receive_response() {
  DWORD ignored = 0;
  return complete([&](DWORD_PTR) { return WinHttpReceiveResponse(handle_, nullptr) != FALSE; },
                  ignored);
}

// In asynchronous mode the counts come only through the callback; the calls' own count
// parameters must be null.
bool AsyncRequest::query_data_available(DWORD& available) {
  return complete([&](DWORD_PTR) { return WinHttpQueryDataAvailable(handle_, nullptr) != FALSE; },
                  available);
}

bool AsyncRequest::read(std::span<std::uint8_t> buffer, DWORD& read) {
  read = 0;
  if (state_ == nullptr) return false;
  const auto size =
      static_cast<DWORD>(std::min<std::size_t>(buffer.size(), std::numeric_limits<DWORD>::max()));
  if (state_->received.size() < size) state_->received.resize(size);
  std::uint8_t* const landing = state_->received.data();
  DWORD count = 0;
  if (!complete(
          [&](DWORD_PTR) { return WinHttpReadData(handle_, landing, size, nullptr) != FALSE; },
          count)) {
    return false;
  }
  read = std::min(count, size);
  if (read > 0) std::memcpy(buffer.data(), landing, read);
  return true;
}

void AsyncRequest::close() {
  if (state_ == nullptr) return;
  state_ = nullptr;
  // The state is WinHTTP's from here: its closing callback, which may come before this call
  // returns or only once a call blocked on the network gives up, deletes it. Should the close
  // fail, that callback may never come, and the state is left rather than freed under a call.
  WinHttpCloseHandle(handle_);
}

}  // namespace torvane::http
