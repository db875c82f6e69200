// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "http/platform_win_http.h"
#include "http/web_request.h"
#include "http/win_http_api.h"
#include "runtime/com_init.h"

namespace torvane::http {

// A fixture that checks each test left the thread's init counter where it found it.
class InitCounterKept : public ::testing::Test {
 protected:
  void SetUp() override { depth_ = runtime::com_init_depth(); }
  void TearDown() override { EXPECT_EQ(runtime::com_init_depth(), depth_); }

 private:
  int depth_ = 0;
};

// The seventeen arguments of one web_request call by name, with every out parameter asked
// for, so a test sets only what it is about.
struct RequestCall {
  std::string url{};
  int method = kGet;
  std::string body{};
  bool with_jar = false;
  Text jar{};
  Text new_cookies{};
  std::string extra_headers{};
  Text response_headers{};
  bool no_redirect = false;
  std::string user_name{}, password{}, proxy{}, proxy_user{}, proxy_password{};
  int timeout_seconds = 0;
  Text location{};
  Text status{};
  Bytes bytes{};
  Text result{};

  RequestCall& run() {
    const std::unique_ptr<WinHttpApi> api = make_platform_win_http();
    return run(*api);
  }
  RequestCall& run(WinHttpApi& api) {
    result = web_request(api, url, method, body, with_jar ? &jar : nullptr, &new_cookies,
                         extra_headers, &response_headers, no_redirect, user_name, password, proxy,
                         proxy_user, proxy_password, timeout_seconds, &location, &status, &bytes);
    return *this;
  }
};

}  // namespace torvane::http
