// SPDX-License-Identifier: MIT
#include "download/name_template.h"

#include <algorithm>
#include <cctype>

#include "download/case_fold.h"

namespace torvane::download {
namespace {

// The only names a {field} may hold; parse refuses any other, and expand matches on the same
// strings.
constexpr std::string_view kFields[] = {"course_id", "index",   "name",
                                        "lesson_id", "quality", "ext"};
constexpr int kMaxIndexWidth = 9;

bool is_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What an unnamed file is called: the lesson ID, or its number when the ID would not show.
std::string unnamed_stem(const NameFields& fields) {
  return with_visible_stem(fields.lesson_id, std::to_string(fields.index));
}

}  // namespace

std::optional<NameTemplate> NameTemplate::parse(std::string_view text, std::string& error) {
  if (text.empty()) {
    error = "the name template is empty";
    return std::nullopt;
  }
  // Refuses a leading '/' or '\', and a drive form such as "C:..." (a letter, then ':').
  if (text.front() == '/' || text.front() == '\\' ||
      (text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0])))) {
    error = "the name template must be a relative path";
    return std::nullopt;
  }
  NameTemplate result;
  std::vector<Piece> component;
  // Closes the current component at a separator or at the end. It fails only for a component that
  // is exactly one literal "." or "..", so "x.." stays allowed.
  const auto end_component = [&]() -> bool {
    if (component.empty()) return true;  // "a//b": no empty folder
    if (component.size() == 1 && component[0].field.empty() &&
        (component[0].literal == "." || component[0].literal == "..")) {
      error = "the name template may not hold '.' or '..' as a folder";
      return false;
    }
    result.components_.push_back(std::move(component));
    component.clear();
    return true;
  };
  const auto add_literal = [&](char c) {
    // A literal character extends the last literal piece, or starts a new one after a field, so
    // "ab{name}cd" gives three pieces.
    if (component.empty() || !component.back().field.empty()) component.emplace_back();
    component.back().literal += c;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '/' || c == '\\') {
      if (!end_component()) return std::nullopt;
    } else if (c == '{' && i + 1 < text.size() && text[i + 1] == '{') {
      add_literal('{');
      ++i;
    } else if (c == '}' && i + 1 < text.size() && text[i + 1] == '}') {
      add_literal('}');
      ++i;
    } else if (c == '{') {
      // The field ends at the first '}' after it, so "{a{b}" reads the field "a{b" and fails as
      // unknown.
      const std::size_t close = text.find('}', i);
      if (close == std::string_view::npos) {
        error = "unmatched '{' in the name template";
        return std::nullopt;
      }
      const std::string_view inside = text.substr(i + 1, close - i - 1);
      Piece piece;
      // The part before any ':' is the field name: "{index:03}" gives the field "index" and the
      // width "03".
      piece.field = std::string(inside.substr(0, inside.find(':')));
      if (std::find(std::begin(kFields), std::end(kFields), piece.field) == std::end(kFields)) {
        error = "unknown field {" + std::string(inside) +
                "} in the name template (course_id, index, name, lesson_id, quality, ext)";
        return std::nullopt;
      }
      if (const std::size_t colon = inside.find(':'); colon != std::string_view::npos) {
        const std::string_view width = inside.substr(colon + 1);
        // The width must be one or two digits worth at most 9, so "3" and "03" pass while "10",
        // "003" and the empty "{index:}" are refused.
        if (piece.field != "index" || !is_digits(width) || width.size() > 2 ||
            std::stoi(std::string(width)) > kMaxIndexWidth) {
          error = "bad format {" + std::string(inside) + "}: only {index:N} takes one, N up to 9";
          return std::nullopt;
        }
        piece.width = std::stoi(std::string(width));
      }
      component.push_back(std::move(piece));
      // Moves to the '}', and the loop's ++i steps past it.
      i = close;
    } else if (c == '}') {
      error = "unmatched '}' in the name template";
      return std::nullopt;
    } else {
      add_literal(c);
    }
  }
  if (!end_component()) return std::nullopt;
  // A template of separators only, such as "//", leaves no component.
  if (result.components_.empty()) {
    error = "the name template names no file";
    return std::nullopt;
  }
  return result;
}

NameTemplate NameTemplate::default_for(int lesson_count) {
  // The width is the digit count of the lesson count, at least 2. Nine lessons give "{index:02}"
  // and 120 give "{index:03}".
  const int width = std::max<int>(2, static_cast<int>(std::to_string(lesson_count).size()));
  std::string error;
  return *parse("{course_id}/{index:0" + std::to_string(width) + "} {name}.{ext}", error);
}

std::string NameTemplate::expand(const NameFields& fields) const {
  std::string path;
  for (std::size_t k = 0; k < components_.size(); ++k) {
    std::string component;
    for (const Piece& piece : components_[k]) {
      if (piece.field.empty()) {
        component += piece.literal;
        continue;
      }
      std::string value;
      if (piece.field == "course_id") value = fields.course_id;
      if (piece.field == "index") {
        value = std::to_string(fields.index);
        // Pads with zeros up to the width: index 7 with width 3 gives "007". A number already
        // wider is left as it is.
        if (static_cast<int>(value.size()) < piece.width) {
          value.insert(0, static_cast<std::size_t>(piece.width) - value.size(), '0');
        }
      }
      if (piece.field == "name") value = fields.name;
      if (piece.field == "lesson_id") value = fields.lesson_id;
      if (piece.field == "quality") value = fields.quality;
      if (piece.field == "ext") value = fields.ext;
      // At most one space is removed, and only when it ends the text built so far in the same
      // component.
      if (value.empty() && !component.empty() && component.back() == ' ') component.pop_back();
      component += value;
    }
    // Only the last component, the file name, gets the fallback stem; folders go through
    // safe_file_name alone.
    if (k + 1 == components_.size()) component = with_visible_stem(component, unnamed_stem(fields));
    // Components are joined with '/' whichever separator the template used.
    if (k > 0) path += '/';
    path += safe_file_name(component);
  }
  return path;
}

}  // namespace torvane::download
