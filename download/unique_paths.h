// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "download/file_names.h"
#include "download/name_template.h"

namespace torvane::download {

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
