// SPDX-License-Identifier: MIT
#include "cli/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

#include "cli/file_io.h"
#include "cli/file_names.h"
#include "cli/input_text.h"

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
  return is_reserved_device_name(file_name_of(target));
}

// A file in `folder` that nothing else uses, named so that a left-over one shows where it came
// from; -1, with errno set, when none can be made.
int create_temporary(const std::filesystem::path& folder, std::filesystem::path& made) {
  std::random_device seed;
  std::mt19937 generator(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(generator()));
    made = folder / (".torvane-cli-" + std::string(suffix) + ".part");
    const int descriptor = create_new_file(made);
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
  return -1;
}

}  // namespace

std::unique_ptr<OutputFile> OutputFile::open(std::string_view utf8_name, std::string& error) {
  std::filesystem::path target = utf8_path(utf8_name);
  if (written_in_place(target)) {
    const int descriptor = open_for_writing(target);
    if (descriptor < 0) {
      error = std::strerror(errno);
      return nullptr;
    }
    return std::unique_ptr<OutputFile>(new OutputFile(descriptor, target, std::nullopt));
  }
  // Through a link, the file it names is replaced and the link stays.
  std::error_code link_error;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(target, link_error))) {
    const std::filesystem::path linked = std::filesystem::canonical(target, link_error);
    if (!link_error) target = linked;
  }
  std::filesystem::path temporary;
  const int descriptor = create_temporary(target.parent_path(), temporary);
  if (descriptor < 0) {
    const int reason = errno;
    // A file that may be written in a folder that may not: written in place, as nothing else can
    // be done.
    std::error_code status_error;
    if (std::filesystem::exists(target, status_error)) {
      const int in_place = open_for_writing(target);
      if (in_place >= 0) {
        return std::unique_ptr<OutputFile>(new OutputFile(in_place, target, std::nullopt));
      }
    }
    error = std::strerror(reason);
    return nullptr;
  }
  // The new file keeps the old one's permissions: an aria2 list holding cookies may have been
  // made readable by its owner only.
  std::error_code permission_error;
  const std::filesystem::file_status old = std::filesystem::status(target, permission_error);
  if (!permission_error && std::filesystem::exists(old)) {
    std::filesystem::permissions(temporary, old.permissions(), permission_error);
  }
  return std::unique_ptr<OutputFile>(new OutputFile(descriptor, target, temporary));
}

OutputFile::OutputFile(int descriptor, std::filesystem::path target,
                       std::optional<std::filesystem::path> temporary)
    : descriptor_(descriptor),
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
  if (const int failed = close(); failed != 0) {
    error = std::strerror(failed);
    return false;
  }
  if (temporary_) {
    if (const std::error_code failed = replace_file(*temporary_, target_)) {
      error = failed.message();
      return false;
    }
    temporary_.reset();
  }
  return true;
}

}  // namespace torvane::cli
