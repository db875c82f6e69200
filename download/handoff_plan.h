// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "course/lesson.h"
#include "download/name_template.h"
#include "download/quality.h"
#include "download/unique_paths.h"
#include "http/cookie_store.h"

// What a download is handed, whoever does it (a download manager, or a downloader of our own):
// per lesson one address of the first quality it has, the file name it is saved under, and the
// page and cookies the download needs. All UTF-8, with no CR, LF or zero byte in any value.
namespace torvane::download {

struct HandoffLesson {
  std::size_t index = 0;  // in the course's listed lessons
  Quality quality = Quality::kMp4Shd;
  std::string address;  // an absolute web address, spaces and controls percent-encoded
  std::string file;     // relative path, '/' between folders
  std::string cookie;   // the Cookie header value for the address; may be empty
};

struct HandoffCourse {
  std::string course_id;
  std::string page_address;  // the referer; empty when it could not be written safely
  std::string output_dir;
  std::string user_agent;
  std::vector<course::Lesson> listed;  // every lesson of the course (GBK)
  std::vector<HandoffLesson> lessons;
};

struct HandoffSettings {
  std::vector<Quality> qualities;
  std::optional<NameTemplate> name_template;  // nothing: the default for the lesson count
  std::string output_dir;                     // UTF-8; empty: none
  const http::CookieStore* cookies = nullptr;
  // Asked for each name a lesson's file might take, in turn, until one is free on disk; empty:
  // every name is.
  NameIsFree name_is_free;
};

// Chooses each lesson's address and file name. Lessons without any of the qualities, whose
// address is no absolute web address, or for which no file name is free, are left out, each
// with a line in `warnings`.
HandoffCourse prepare_handoff(std::vector<course::Lesson> lessons, std::string_view course_id,
                              std::string_view page_address, const HandoffSettings& settings,
                              UniquePaths& paths, std::vector<std::string>& warnings);

// A lesson's address (GBK, as the lesson answer gave it) as it is handed on: UTF-8, with spaces
// and control characters percent-encoded. Nothing when it is no absolute web address (see
// `is_download_address`).
std::optional<std::string> handoff_address(std::string_view gbk);

// True for an absolute http, https or ftp address (UTF-8) with a host and nothing blank at
// its ends: anything else would be read as a comment, an option or another address.
bool is_download_address(std::string_view utf8);

// The User-Agent line the request engine sends, without its name.
std::string request_user_agent();

}  // namespace torvane::download
