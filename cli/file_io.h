// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <system_error>

// Files as the system opens, closes and renames them, by descriptor so a failed write can say
// why (see DescriptorOutput).
namespace torvane::cli {

// A file made for writing that did not exist before; -1, with errno set, when it cannot be.
int create_new_file(const std::filesystem::path& path);

// A file for writing in `folder` (empty: the current one) that has no name yet, so nothing is
// left of it when the program ends before `name_file`; -1, with errno set, where the system
// cannot make one.
int create_unnamed_file(const std::filesystem::path& folder);

// Gives the unnamed file open as `descriptor` the name `path`; 0, or -1 with errno set (EEXIST
// when the name is taken).
int name_file(int descriptor, const std::filesystem::path& path);

// `path` opened for writing, made when missing and emptied when it is a file; -1, with errno
// set, when it cannot be.
int open_for_writing(const std::filesystem::path& path);

// 0, or -1 with errno set when what was written could not be kept.
int close_file(int descriptor);

// Gives `from` the name `to`, in place of the file of that name when there is one.
std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace torvane::cli
