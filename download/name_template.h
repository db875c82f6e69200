// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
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

}  // namespace torvane::download
