// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "text/unescape_unicode.h"

namespace torvane::text {
namespace {

namespace fs = std::filesystem;

// Node evaluates each body inside single quotes and applies unescape; "x" marks a literal that
// does not compile. Bodies and results travel as hex code units, one per line ("-" is empty).
constexpr const char* kNodeScript = R"(
const fs = require('fs');
const lines = fs.readFileSync(process.argv[2], 'utf8').split('\n').filter((l) => l.length);
const out = [];
for (const line of lines) {
  let body = '';
  if (line !== '-') for (const h of line.split(' ')) body += String.fromCharCode(parseInt(h, 16));
  let value;
  try { value = unescape(eval("'" + body + "'")); } catch (e) { out.push('x'); continue; }
  const units = [];
  for (let i = 0; i < value.length; ++i) units.push(value.charCodeAt(i).toString(16));
  out.push(units.length ? units.join(' ') : '-');
}
process.stdout.write(out.join('\n') + '\n');
)";

// Returns the first candidate that exists, trying the build-configured TORVANE_NODE_PATH before
// the fixed path. An empty result makes the test skip instead of fail.
std::string node_path() {
  for (const std::string& candidate :
       {std::string(TORVANE_NODE_PATH), std::string("/usr/bin/node")}) {
    // The empty check lets a build whose TORVANE_NODE_PATH is empty fall through to the fixed
    // path.
    if (!candidate.empty() && fs::exists(candidate)) {
      return candidate;
    }
  }
  return {};
}

std::string to_hex_line(std::u16string_view units) {
  if (units.empty()) {
    return "-";
  }
  std::ostringstream line;
  line << std::hex;
  for (std::size_t i = 0; i < units.size(); ++i) {
    // The cast makes the stream print the unit as a number rather than as a character.
    line << (i ? " " : "") << static_cast<unsigned>(units[i]);
  }
  return line.str();
}

// Bodies as the prepared text can hold them: no raw apostrophe (it became U+2019) and no raw
// U+2028 or U+2029, which newer engines accept in string literals but ES5 does not.
std::vector<std::u16string> generate_bodies(int count) {
  // The pieces mix plain text, valid and malformed backslash and percent escapes, line
  // continuations and raw CR or LF. This gives both compiling and non-compiling literals, and
  // values that unescape changes as well as ones it leaves alone.
  const std::u16string pieces[] = {
      u"a",        u"Z",      u" ",        u"\"",       u"%",     u"{$}",      u"\u2019",
      u"\u4E2D",   u"\u7B2C", u"1",        u"8",        u"u",     u"x",        u"\\u7B2C",
      u"\\u4e00",  u"\\u00",  u"\\u12G4",  u"\\x41",    u"\\x4",  u"\\xG1",    u"%41",
      u"%u4E2D",   u"%u4e2d", u"%u12",     u"%4",       u"%zz",   u"%%",       u"%u",
      u"\\\"",     u"\\'",    u"\\\\",     u"\\/",      u"\\n",   u"\\r",      u"\\t",
      u"\\b",      u"\\v",    u"\\f",      u"\\0",      u"\\01",  u"\\012",    u"\\377",
      u"\\400",    u"\\8",    u"\\9",      u"\\a",      u"\\%41", u"\\%u4E2D", u"\\\r\n",
      u"\\\n",     u"\\\r",   u"\\\u2028", u"\\\u2029", u"\r\n",  u"\n",       u"\r",
      u"\\\u4E2D", u"\\U7B2C"};
  // A fixed seed yields the same bodies on every run, so a failure reproduces.
  std::mt19937 random(20261212);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  // A draw of zero gives an empty body, which travels as "-".
  std::uniform_int_distribution<int> length(0, 10);
  std::vector<std::u16string> bodies;
  for (int i = 0; i < count; ++i) {
    std::u16string body;
    for (int n = length(random); n > 0; --n) {
      body += pieces[pick(random)];
    }
    // Bodies 0, 13, 26 and so on get a trailing backslash, which covers literals ending in an
    // escape that has nothing to escape.
    if (i % 13 == 0) {
      body += u"\\";  // a final lone backslash
    }
    bodies.push_back(body);
  }
  return bodies;
}

// Closes the pipe with pclose when the unique_ptr goes out of scope, including on an early return
// from a failed assertion.
struct PcloseCloser {
  void operator()(FILE* pipe) const { pclose(pipe); }
};

// Node is run once over all bodies, and its answers are compared line by line with our literal
// evaluation followed by ecma_unescape.
TEST(NodeDifferential, ScriptRouteMatchesNodeUnescapeOfTheSameLiteral) {
  const std::string node = node_path();
  if (node.empty()) {
    GTEST_SKIP() << "node is not installed; the differential check needs it";
  }
  // The random suffix keeps concurrent runs from sharing one directory.
  const fs::path dir =
      fs::temp_directory_path() / ("torvane-node-diff-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  const fs::path script = dir / "eval.js";
  const fs::path input = dir / "bodies.txt";
  // The temporary stream is flushed and closed at the end of this statement, before node reads the
  // script.
  std::ofstream(script) << kNodeScript;
  const std::vector<std::u16string> bodies = generate_bodies(400);
  {
    // Closing this stream at the end of the block flushes every line before node starts.
    std::ofstream out(input);
    for (const std::u16string& body : bodies) {
      out << to_hex_line(body) << '\n';
    }
  }
  // Each path is wrapped in single quotes so the shell passes it as one argument.
  const std::string command = "'" + node + "' '" + script.string() + "' '" + input.string() + "'";
  std::string answer;
  {
    std::unique_ptr<FILE, PcloseCloser> pipe(popen(command.c_str(), "r"));
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    std::size_t got = 0;
    // The loop reads until end of file, which comes when node exits and closes its output.
    while ((got = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
      answer.append(buffer, got);
    }
  }
  fs::remove_all(dir);

  std::istringstream lines(answer);
  std::string expected;
  int compiled = 0;
  for (const std::u16string& body : bodies) {
    // Each body consumes one answer line. Running out of lines means node stopped early or failed.
    ASSERT_TRUE(std::getline(lines, expected)) << "node gave fewer answers than inputs";
    SCOPED_TRACE("body: " + to_hex_line(body));
    const std::optional<std::u16string> literal = evaluate_single_quoted_literal(body);
    // Evaluating the literal and then unescaping mirrors unescape(eval(...)) in the script, and
    // "x" stands for a non-compiling literal on both sides.
    const std::string ours = literal ? to_hex_line(ecma_unescape(*literal)) : "x";
    EXPECT_EQ(ours, expected);
    compiled += literal ? 1 : 0;
  }
  // Both outcomes must be well represented for the comparison to mean something.
  EXPECT_GT(compiled, 50);
  // Of 400 bodies, between 51 and 349 must compile, so neither outcome dominates.
  EXPECT_LT(compiled, 350);
}

}  // namespace
}  // namespace torvane::text
