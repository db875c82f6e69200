// SPDX-License-Identifier: MIT
#include "download/unique_paths.h"

#include "download/case_fold.h"

namespace torvane::download {

std::optional<std::string> UniquePaths::claim(const std::string& path, const NameFields& lesson,
                                              const NameIsFree& name_is_free) {
  // The folder keeps its trailing '/', so folder and name rejoin by plain concatenation; a path
  // without '/' has an empty folder.
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  UniqueFileNames::IsFree is_free;
  // Left empty when no check is given; the wrapper asks about the full relative path.
  if (name_is_free) {
    is_free = [&](const std::string& candidate) {
      return name_is_free(folder + candidate, lesson);
    };
  }
  // Folders that differ only in case share one set of names, and the folder as spelled in `path`
  // goes back in front.
  std::optional<std::string> claimed = folders_[case_folded(folder)].claim(name, is_free);
  if (claimed) claimed->insert(0, folder);
  return claimed;
}

}  // namespace torvane::download
