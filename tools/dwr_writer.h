// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvane::tools {

// The line ending a server writes after the reply's head lines and its last line.
enum class LineEnding { lf, crlf };

// The inside of a JavaScript string literal for UTF-8 `text`, escaped as a DWR 2 server
// does: every character above 0x7F as \uXXXX (upper-case hex, two escapes outside the BMP),
// \" \' \\ \/, and control characters as \n, \r, \t or \u00XX. Invalid UTF-8 becomes U+FFFD.
std::string escape_js_string(std::string_view utf8);

// One variable of a reply script: `s<index>`.
struct DwrVar {
  int index = 0;
};

// A value on the right of an assignment, already in script form.
class DwrValue {
 public:
  static DwrValue null();
  static DwrValue boolean(bool value);
  static DwrValue number(std::int64_t value);
  static DwrValue string(std::string_view utf8);
  static DwrValue var(DwrVar variable);

  const std::string& script() const { return script_; }

 private:
  explicit DwrValue(std::string script) : script_(std::move(script)) {}
  std::string script_;
};

// Builds a plain-call reply: beans and lists become variables, declared together on the first
// line of the reply body; each variable's statements follow on a line of their own (ended by
// CR LF), a bean's properties sorted by name, as the Java side writes them.
class DwrReplyWriter {
 public:
  DwrVar add_bean(std::string_view class_name);
  DwrVar add_list();
  // Sets (or replaces) one property of a bean.
  void set_property(DwrVar bean, std::string_view name, DwrValue value);
  // Appends an element to a list.
  void append(DwrVar list, DwrValue value);

  // The whole reply of a successful call whose result is `result`.
  std::string callback_reply(std::string_view batch_id, std::string_view call_id,
                             const DwrValue& result, LineEnding ending) const;

 private:
  struct Variable {
    std::string declaration;  // "new Chapter()" or "[]"
    bool is_list = false;
    std::vector<std::pair<std::string, std::string>> properties;  // name, value script
    std::vector<std::string> elements;
  };
  std::string body() const;

  std::vector<Variable> variables_;
};

// The three head lines every plain-call reply starts with.
std::string dwr_reply_head(LineEnding ending);

// The reply to a call that failed on the server: `_remoteHandleException` for the call, with a
// Throwable carrying `message`.
std::string dwr_exception_reply(std::string_view batch_id, std::string_view call_id,
                                std::string_view message, LineEnding ending);

// The reply to a request that is not a valid batch at all (no usable batch ID).
std::string dwr_batch_exception_reply(std::string_view exception_name, std::string_view message,
                                      LineEnding ending);

}  // namespace torvane::tools
