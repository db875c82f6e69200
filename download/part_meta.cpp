// SPDX-License-Identifier: MIT
#include "download/part_meta.h"

#include <charconv>

#include "download/quality.h"

namespace torvane::download {
namespace {

// The header line every sidecar starts with: write_part_meta always writes it first, and
// read_part_meta rejects any file whose first line differs.
constexpr std::string_view kFirstLine = "torvane-part 1";
// A sidecar is a few lines; anything larger is not one of ours.
constexpr std::size_t kMostBytes = 4096;

// The length 3 is what puts NUL in the set; a plain literal would end at the NUL and leave only CR
// and LF.
bool breaks_a_line(std::string_view value) {
  return value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Drops a leading "W/" or "w/", then one pair of quotes only when both ends have one: W/"abc"
// gives abc, while a lone opening quote is kept.
std::string_view without_weak_prefix_and_quotes(std::string_view tag) {
  if (tag.starts_with("W/") || tag.starts_with("w/")) tag.remove_prefix(2);
  if (tag.size() >= 2 && tag.front() == '"' && tag.back() == '"') {
    tag = tag.substr(1, tag.size() - 2);
  }
  return tag;
}

}  // namespace

// The fields are joined by single spaces, so course "c1", lesson "7" and quality "mp4-sd" give "c1
// 7 mp4-sd".
std::string lesson_key(std::string_view course_id, std::string_view lesson_id,
                       std::string_view quality_name) {
  return std::string(course_id) + ' ' + std::string(lesson_id) + ' ' + std::string(quality_name);
}

std::string lesson_key(const DownloadTask& task) {
  return lesson_key(task.course_id, task.lesson_id, quality_name(task.quality));
}

std::string part_meta_path(const std::string& part_path) { return part_path + ".meta"; }

std::optional<PartMeta> read_part_meta(const std::string& part_path) {
  const std::optional<std::string> text = read_file_part(part_meta_path(part_path), 0, kMostBytes);
  // A read that fills all kMostBytes may have been cut off, so it counts as no sidecar, just as a
  // missing or unreadable file does.
  if (!text || text->size() == kMostBytes) return std::nullopt;
  std::string_view rest = *text;
  PartMeta meta;
  bool first = true;
  bool ended = false;
  // Lines are taken one at a time until "end". Names not known here are skipped, a repeated name
  // keeps its last value, and nothing after "end" is read.
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    // A last line without its end was cut short by a crash while the file was written.
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (first) {
      if (line != kFirstLine) return std::nullopt;
      first = false;
      continue;
    }
    if (line == "end") {
      ended = true;
      break;
    }
    const std::size_t space = line.find(' ');
    // A line without a space voids the whole sidecar, not just that line.
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view name = line.substr(0, space);
    const std::string_view value = line.substr(space + 1);
    if (name == "lesson") {
      meta.lesson = std::string(value);
    } else if (name == "total") {
      std::uint64_t total = 0;
      const auto [at, error] = std::from_chars(value.data(), value.data() + value.size(), total);
      // The value must be only digits that fit in 64 bits: "12x", "" and an overflowing number all
      // void the sidecar.
      if (error != std::errc() || at != value.data() + value.size()) return std::nullopt;
      meta.total = total;
    } else if (name == "etag") {
      meta.entity_tag = std::string(value);
    } else if (name == "last-modified") {
      meta.last_modified = std::string(value);
    }
  }
  // Only a whole sidecar counts: one that lost its end may have lost a validator too.
  if (!ended || meta.lesson.empty()) return std::nullopt;
  return meta;
}

FileStatus write_part_meta(const std::string& part_path, const PartMeta& meta) {
  // The lines are written in the order read_part_meta expects: the header first, "end" last, and
  // the optional lines in between only when they have a value.
  std::string text = std::string(kFirstLine) + "\nlesson " + meta.lesson + '\n';
  if (meta.total) text += "total " + std::to_string(*meta.total) + '\n';
  // A value that would break its line is not kept: the transfer then checks the bytes instead.
  if (!meta.entity_tag.empty() && !breaks_a_line(meta.entity_tag)) {
    text += "etag " + meta.entity_tag + '\n';
  }
  if (!meta.last_modified.empty() && !breaks_a_line(meta.last_modified)) {
    text += "last-modified " + meta.last_modified + '\n';
  }
  text += "end\n";
  PartFile file;
  if (FileStatus opened = file.open(part_meta_path(part_path), 0); !opened.ok()) return opened;
  if (FileStatus written =
          file.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
      !written.ok()) {
    return written;
  }
  // The close's status is the result, so a failure that appears only on close is still reported.
  return file.close();
}

void remove_part_meta(const std::string& part_path) {
  const std::string path = part_meta_path(part_path);
  // Whether the removal worked is ignored; a missing sidecar is not treated as an error.
  if (path_exists(path)) (void)remove_file(path);
}

bool same_entity_tag(std::string_view a, std::string_view b) {
  const std::string_view bare_a = without_weak_prefix_and_quotes(a);
  // Two tags that are empty once stripped never match, so a server that sent no ETag proves
  // nothing. W/"x" matches "x".
  return !bare_a.empty() && bare_a == without_weak_prefix_and_quotes(b);
}

bool is_strong_entity_tag(std::string_view tag) {
  // A weak tag fails this check because it starts with W, not a quote.
  return tag.size() >= 2 && tag.front() == '"' && tag.back() == '"';
}

}  // namespace torvane::download
