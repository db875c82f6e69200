// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "download/file_names.h"

namespace torvane::download {

// What a name template's fields stand for, for one lesson; all UTF-8.
struct NameFields {
  std::string course_id;
  int index = 0;  // lesson number, from 1
  std::string name;
  std::string lesson_id;
  std::string quality;  // "mp4-shd", ...
  std::string ext;      // "mp4" or "flv"
};

// A relative file path made from fields: "{course_id}/{index:03} {name}.{ext}". The fields are
// {course_id}, {index} (with {index:N} or {index:0N} padding it with zeros to N digits),
// {name}, {lesson_id}, {quality} and {ext}; "{{" and "}}" stand for braces. '/' and '\' in the
// template separate folders; every component is made a safe file name, so neither the template
// nor a field can reach outside the output folder.
class NameTemplate {
 public:
  // Nothing, with the reason in `error`, for an unknown field, an unmatched brace, an absolute
  // path or a ".." component.
  static std::optional<NameTemplate> parse(std::string_view text, std::string& error);
  // "{course_id}/{index:0N} {name}.{ext}", N the digits of `lesson_count` (at least 2).
  static NameTemplate default_for(int lesson_count);

  // The path, components joined by '/'. A field that comes out empty takes one space written
  // right before it away with it, so an unnamed lesson gets "07.mp4", not "07 .mp4". A file
  // name left without a visible stem (".mp4") takes the lesson ID, or else the lesson number.
  std::string expand(const NameFields& fields) const;

 private:
  struct Piece {
    std::string literal;  // when `field` is empty
    std::string field;
    int width = 0;  // {index:N}
  };
  std::vector<std::vector<Piece>> components_;
};

// Whether a file may be saved at `relative_path` (under the output folder, '/' between folders)
// for `lesson`: true when nothing is there, or what is there is that lesson's own.
using NameIsFree = std::function<bool(const std::string& relative_path, const NameFields& lesson)>;

// Hands out paths that differ from every path handed out before: within one folder, as the
// file system (and Windows' letter case rules) sees it.
class UniquePaths {
 public:
  // The first of `path`, then `path` with " (2)", " (3)", ... before its extension, that was
  // not handed out before and that `name_is_free` allows for `lesson` (an empty one allows any).
  // Nothing when `name_is_free` refuses every name tried (see `UniqueFileNames`).
  std::optional<std::string> claim(const std::string& path, const NameFields& lesson = {},
                                   const NameIsFree& name_is_free = {});

 private:
  std::map<std::string, UniqueFileNames> folders_;  // by case-folded folder
};

}  // namespace torvane::download
