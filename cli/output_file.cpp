// SPDX-License-Identifier: MIT
#include "cli/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

#include "cli/file_io.h"
#include "cli/input_text.h"
#include "download/file_names.h"

namespace torvane::cli {

namespace {

std::string file_name_of(const std::filesystem::path& path) {
  const std::u8string name = path.filename().u8string();
  return std::string(name.begin(), name.end());
}

// True when `target` is to be written in place: something other than a file is there (a
// device, a pipe), or nothing is and Windows would take the name for a device.
bool written_in_place(const std::filesystem::path& target) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(target, error);
  if (std::filesystem::exists(status)) return !std::filesystem::is_regular_file(status);
  return download::is_reserved_device_name(file_name_of(target));
}

// Tries names in `folder` that nothing else is likely to use, named so that a left-over file
// shows where it came from, until `make` takes one; its result, -1 with errno set when no name
// would do.
template <typename Make>
int with_temporary_name(const std::filesystem::path& folder, std::filesystem::path& name,
                        Make make) {
  std::random_device seed;
  std::mt19937 generator(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(generator()));
    name = folder / (".torvane-cli-" + std::string(suffix) + ".part");
    const int result = make(name);
    if (result >= 0 || errno != EEXIST) return result;
  }
  return -1;
}

}  // namespace

std::unique_ptr<OutputFile> OutputFile::open(std::string_view utf8_name, std::string& error) {
  std::filesystem::path target = utf8_path(utf8_name);
  const auto made = [&target](int descriptor, Kind kind,
                              std::optional<std::filesystem::path> temporary) {
    return std::unique_ptr<OutputFile>(new OutputFile(descriptor, kind, target, temporary));
  };
  if (written_in_place(target)) {
    const int descriptor = open_for_writing(target);
    if (descriptor < 0) {
      error = std::strerror(errno);
      return nullptr;
    }
    return made(descriptor, Kind::in_place, std::nullopt);
  }
  // Through a link, the file it names is replaced and the link stays.
  std::error_code link_error;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(target, link_error))) {
    const std::filesystem::path linked = std::filesystem::canonical(target, link_error);
    if (!link_error) target = linked;
  }
  if (const int unnamed = create_unnamed_file(target.parent_path()); unnamed >= 0) {
    return made(unnamed, Kind::unnamed, std::nullopt);
  }
  std::filesystem::path temporary;
  const int descriptor = with_temporary_name(target.parent_path(), temporary, create_new_file);
  if (descriptor >= 0) return made(descriptor, Kind::named, temporary);
  const int reason = errno;
  // A file that may be written in a folder that may not: written in place, as nothing else can
  // be done.
  std::error_code status_error;
  if (std::filesystem::exists(target, status_error)) {
    if (const int in_place = open_for_writing(target); in_place >= 0) {
      return made(in_place, Kind::in_place, std::nullopt);
    }
  }
  error = std::strerror(reason);
  return nullptr;
}

OutputFile::OutputFile(int descriptor, Kind kind, std::filesystem::path target,
                       std::optional<std::filesystem::path> temporary)
    : descriptor_(descriptor),
      kind_(kind),
      target_(std::move(target)),
      temporary_(std::move(temporary)),
      buffer_(descriptor),
      stream_(&buffer_) {}

OutputFile::~OutputFile() {
  close();
  if (temporary_) {
    std::error_code ignored;
    std::filesystem::remove(*temporary_, ignored);
  }
}

int OutputFile::close() {
  stream_.flush();
  int error = buffer_.error_number();
  if (error == 0 && !stream_) error = EIO;
  if (descriptor_ >= 0) {
    // Some file systems report a failed write only when the file is closed.
    if (close_file(descriptor_) != 0 && error == 0) error = errno;
    descriptor_ = -1;
  }
  return error;
}

bool OutputFile::commit(std::string& error) {
  stream_.flush();
  if (kind_ == Kind::unnamed && buffer_.error_number() == 0 && stream_) {
    // Named while still open: the name is what keeps the file once it is closed.
    std::filesystem::path name;
    const int descriptor = descriptor_;
    if (with_temporary_name(target_.parent_path(), name, [descriptor](const auto& path) {
          return name_file(descriptor, path);
        }) < 0) {
      error = std::strerror(errno);
      return false;
    }
    temporary_ = name;
  }
  if (const int failed = close(); failed != 0) {
    error = std::strerror(failed);
    return false;
  }
  if (!temporary_) return true;
  // The new file keeps the old one's permissions: an aria2 list holding cookies may have been
  // made readable by its owner only.
  std::error_code permission_error;
  const std::filesystem::file_status old = std::filesystem::status(target_, permission_error);
  if (!permission_error && std::filesystem::exists(old)) {
    std::filesystem::permissions(*temporary_, old.permissions(), permission_error);
  }
  if (const std::error_code failed = replace_file(*temporary_, target_)) {
    error = failed.message();
    return false;
  }
  temporary_.reset();
  return true;
}

}  // namespace torvane::cli
