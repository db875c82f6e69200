// SPDX-License-Identifier: MIT
#include "http/curl/proxy_list.h"

#include <gtest/gtest.h>

namespace torvane::http {
namespace {

// A list is either one proxy for all schemes or scheme=host:port items split by ';' or a space. A
// scheme with no item gets an empty string, and a bare entry beside named ones serves the schemes
// not named: "any:1 http=p:8" gives https "any:1".
TEST(ProxyForScheme, HttpFormServesHttpOnly) {
  struct Case {
    const char* list;
    const char* http;
    const char* https;
  };
  const Case cases[] = {
      {"p:8", "p:8", "p:8"},
      {"http=p:8", "p:8", ""},
      {"https=s:9", "", "s:9"},
      {"http=p:8;https=s:9", "p:8", "s:9"},
      {"any:1 http=p:8", "p:8", "any:1"},
      {"", "", ""},
      {";;", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(proxy_for_scheme(c.list, "http"), c.http);
    EXPECT_EQ(proxy_for_scheme(c.list, "https"), c.https);
  }
}

}  // namespace
}  // namespace torvane::http
