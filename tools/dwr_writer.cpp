// SPDX-License-Identifier: MIT
#include "tools/dwr_writer.h"

#include <algorithm>
#include <cstdio>

namespace torvane::tools {
namespace {

// U+FFFD, the Unicode replacement character, stands in for every malformed, truncated, overlong,
// surrogate or out-of-range sequence that next_code_point meets.
constexpr char32_t kReplacement = 0xFFFD;

// Reads one code point from UTF-8 at `pos`, advancing it; malformed input gives U+FFFD and
// skips one byte, so the output never loses the rest of the text.
char32_t next_code_point(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Precondition: pos < text.size(); escape_js_string only calls while that holds.
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  // `extra` counts the continuation bytes the lead announces. `minimum` is the smallest value that
  // may use that length, so overlong forms are caught: C0 80 decodes to 0, which is below 0x80 and
  // becomes U+FFFD.
  int extra = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  // The lead is 110xxxxx for two bytes, 1110xxxx for three and 11110xxx for four. A stray
  // continuation byte (10xxxxxx) or a lead of F8 and up falls to the else branch.
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    value = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    value = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    value = lead & 0x07;
    minimum = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  // The sequence needs bytes pos..pos+extra inside the text. For a one-byte text "\xC3", 0+1 >= 1
  // holds, so it gives U+FFFD rather than reading past the end.
  if (pos + static_cast<std::size_t>(extra) >= text.size()) {
    ++pos;
    return kReplacement;
  }
  for (int i = 1; i <= extra; ++i) {
    const unsigned char next = byte(pos + static_cast<std::size_t>(i));
    // Only the lead is skipped, so the offending byte is read again as the next lead, and a
    // following ASCII character survives.
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return kReplacement;
    }
    value = (value << 6) | (next & 0x3F);
  }
  // This rejects overlong forms, values above U+10FFFF (for example leads F4 90 or F5 to F7), and
  // UTF-16 surrogates encoded directly in UTF-8.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += static_cast<std::size_t>(extra) + 1;
  return value;
}

void append_u_escape(std::string& out, unsigned unit) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\u%04X", unit & 0xFFFFu);
  out += buffer;
}

std::string_view line_ending_text(LineEnding ending) {
  return ending == LineEnding::crlf ? "\r\n" : "\n";
}

}  // namespace

// The reservation is only a guess of 1.5 times the input; the string still grows when many
// characters expand to six-byte escapes.
std::string escape_js_string(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + utf8.size() / 2);
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t c = next_code_point(utf8, pos);
    // `continue` inside the switch goes on to the next code point of the while loop; only unlisted
    // characters reach the range checks below.
    switch (c) {
      case U'"':
        out += "\\\"";
        continue;
      case U'\'':
        out += "\\'";
        continue;
      case U'\\':
        out += "\\\\";
        continue;
      case U'/':
        out += "\\/";
        continue;
      case U'\n':
        out += "\\n";
        continue;
      case U'\r':
        out += "\\r";
        continue;
      case U'\t':
        out += "\\t";
        continue;
      default:
        break;
    }
    if (c < 0x20) {
      append_u_escape(out, static_cast<unsigned>(c));
    } else if (c < 0x80) {
      out += static_cast<char>(c);  // DEL included: the Java escaper leaves it as it is
    } else if (c < 0x10000) {
      append_u_escape(out, static_cast<unsigned>(c));
    } else {
      const char32_t offset = c - 0x10000;
      append_u_escape(out, 0xD800u + static_cast<unsigned>(offset >> 10));
      append_u_escape(out, 0xDC00u + static_cast<unsigned>(offset & 0x3FF));
    }
  }
  return out;
}

DwrValue DwrValue::null() { return DwrValue("null"); }

DwrValue DwrValue::boolean(bool value) { return DwrValue(value ? "true" : "false"); }

DwrValue DwrValue::number(std::int64_t value) { return DwrValue(std::to_string(value)); }

// The escaped text is wrapped in double quotes. Because escape_js_string escapes both quote kinds,
// the literal cannot be closed early.
DwrValue DwrValue::string(std::string_view utf8) {
  return DwrValue("\"" + escape_js_string(utf8) + "\"");
}

// A variable is referred to by name only, as "s" plus its index, for example s3.
DwrValue DwrValue::var(DwrVar variable) { return DwrValue("s" + std::to_string(variable.index)); }

// The returned index is the position in variables_, so variables are named s0, s1, … in the order
// they were added. body() declares them in that same order.
DwrVar DwrReplyWriter::add_bean(std::string_view class_name) {
  Variable& v = variables_.emplace_back();
  v.declaration = "new " + std::string(class_name) + "()";
  return DwrVar{static_cast<int>(variables_.size()) - 1};
}

DwrVar DwrReplyWriter::add_list() {
  Variable& v = variables_.emplace_back();
  v.declaration = "[]";
  v.is_list = true;
  return DwrVar{static_cast<int>(variables_.size()) - 1};
}

// properties stays sorted by name because each new one is inserted at its lower_bound. Setting an
// existing name overwrites it in place, so names stay unique. .at throws std::out_of_range for an
// index this writer never handed out.
void DwrReplyWriter::set_property(DwrVar bean, std::string_view name, DwrValue value) {
  auto& properties = variables_.at(static_cast<std::size_t>(bean.index)).properties;
  const auto it = std::lower_bound(
      properties.begin(), properties.end(), name,
      [](const std::pair<std::string, std::string>& p, std::string_view n) { return p.first < n; });
  if (it != properties.end() && it->first == name) {
    it->second = value.script();
  } else {
    properties.insert(it, {std::string(name), value.script()});
  }
}

// Elements are later written as s<i>[k]=… with k counting from 0 in append order.
void DwrReplyWriter::append(DwrVar list, DwrValue value) {
  variables_.at(static_cast<std::size_t>(list.index)).elements.push_back(value.script());
}

// For one bean s0 with name set to "x", this gives var s0=new Chapter();s0.name="x"; followed by
// CR LF. With no variables it returns an empty string, with no line ending.
std::string DwrReplyWriter::body() const {
  std::string out;
  if (variables_.empty()) return out;
  for (std::size_t i = 0; i < variables_.size(); ++i) {
    out += "var s" + std::to_string(i) + "=" + variables_[i].declaration + ";";
  }
  // The declarations line runs straight into the first variable's statements; every
  // variable's statements then end with CR LF whatever the server's own line ending is.
  bool line_open = true;
  for (std::size_t i = 0; i < variables_.size(); ++i) {
    const Variable& v = variables_[i];
    const std::string name = "s" + std::to_string(i);
    std::string statements;
    for (std::size_t k = 0; k < v.elements.size(); ++k) {
      statements += name + "[" + std::to_string(k) + "]=" + v.elements[k] + ";";
    }
    for (const auto& [property, value] : v.properties) {
      statements += name + "." + property + "=" + value + ";";
    }
    // A variable with no elements and no properties writes nothing, not even a line ending. If no
    // variable has statements, line_open stays true and the CR LF below closes the declarations
    // line.
    if (statements.empty()) continue;
    out += statements;
    out += "\r\n";
    line_open = false;
  }
  if (line_open) out += "\r\n";
  return out;
}

// Order matters: head lines, then the variable body, then the callback line that can refer to
// those variables. Only the head and the last line use `ending`.
std::string DwrReplyWriter::callback_reply(std::string_view batch_id, std::string_view call_id,
                                           const DwrValue& result, LineEnding ending) const {
  std::string out = dwr_reply_head(ending);
  out += body();
  out += "dwr.engine._remoteHandleCallback('" + escape_js_string(batch_id) + "','" +
         escape_js_string(call_id) + "'," + result.script() + ");";
  out += line_ending_text(ending);
  return out;
}

// Each of the three lines ends with the chosen ending, so a crlf server gives three CR LF pairs
// here.
std::string dwr_reply_head(LineEnding ending) {
  const std::string_view eol = line_ending_text(ending);
  std::string out = "throw 'allowScriptTagRemoting is false.';";
  out += eol;
  out += "//#DWR-INSERT";
  out += eol;
  out += "//#DWR-REPLY";
  out += eol;
  return out;
}

// There is no variable body; the Throwable object is written inline, with the message in double
// quotes.
std::string dwr_exception_reply(std::string_view batch_id, std::string_view call_id,
                                std::string_view message, LineEnding ending) {
  std::string out = dwr_reply_head(ending);
  out += "dwr.engine._remoteHandleException('" + escape_js_string(batch_id) + "','" +
         escape_js_string(call_id) + "',{javaClassName:\"java.lang.Throwable\",message:\"" +
         escape_js_string(message) + "\"});";
  out += line_ending_text(ending);
  return out;
}

// The same argument is written twice. The first line calls window.dwr when it exists, and the else
// line falls back to window.parent.dwr.
std::string dwr_batch_exception_reply(std::string_view exception_name, std::string_view message,
                                      LineEnding ending) {
  const std::string argument = "{ name:'" + escape_js_string(exception_name) + "', message:'" +
                               escape_js_string(message) + "' }";
  std::string out = dwr_reply_head(ending);
  out += "if (window.dwr) dwr.engine._remoteHandleBatchException(" + argument + ");";
  out += line_ending_text(ending);
  out += "else if (window.parent.dwr) window.parent.dwr.engine._remoteHandleBatchException(" +
         argument + ");";
  out += line_ending_text(ending);
  return out;
}

}  // namespace torvane::tools
