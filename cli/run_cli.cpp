// SPDX-License-Identifier: MIT
#include "cli/run_cli.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "cli/cli_options.h"
#include "cli/lesson_output.h"
#include "cli/terminal_view.h"
#include "course/announcement.h"
#include "course/course_outline.h"
#include "course/parse_command.h"
#include "course/software_info.h"
#include "course/startup_check.h"
#include "text/codepage.h"

namespace torvane::cli {

namespace {

void explain_no_lessons(std::ostream& err, const course::OutlineRequest& request,
                        const course::OutlineOutcome& outcome) {
  err << "torvane-cli: no lessons: ";
  if (!course::is_success_status(outcome.status_text)) {
    err << "the course-outline request to " << terminal_text(request.outline_address)
        << " failed: " << terminal_text(outcome.status_text);
  } else {
    err << "the course-outline answer held none";
  }
  err << '\n';
}

void explain_no_outline_address(std::ostream& err, std::string_view announcement_url,
                                std::string_view announcement_status) {
  err << "torvane-cli: no lessons: the announcement page " << terminal_text(announcement_url);
  if (!course::is_success_status(announcement_status)) {
    err << " could not be read";
    if (!announcement_status.empty()) err << " (" << terminal_text(announcement_status) << ')';
  } else {
    err << " gave no course-outline address";
  }
  err << '\n';
}

// Says how many lesson requests failed and why, each distinct message once with its count.
// Returns true when every one of them failed.
bool report_failed_lessons(std::ostream& err, const course::OutlineRequest& request,
                           const std::vector<text::Text>& status_texts) {
  std::vector<std::pair<text::Text, int>> reasons;
  int failed = 0;
  for (const text::Text& status : status_texts) {
    if (course::is_success_status(status)) continue;
    ++failed;
    auto reason = reasons.begin();
    while (reason != reasons.end() && reason->first != status) ++reason;
    if (reason == reasons.end()) {
      reasons.emplace_back(status, 1);
    } else {
      ++reason->second;
    }
  }
  if (failed == 0) return false;
  const int total = static_cast<int>(status_texts.size());
  err << "torvane-cli: " << failed << " of " << total << " lesson requests to "
      << terminal_text(request.platform_host) << " failed: ";
  for (std::size_t i = 0; i < reasons.size(); ++i) {
    if (i > 0) err << "; ";
    err << terminal_text(reasons[i].first);
    if (reasons.size() > 1) {
      err << " (" << reasons[i].second << (reasons[i].second == 1 ? " lesson)" : " lessons)");
    }
  }
  err << '\n';
  return failed == total;
}

void report_skipped_lessons(std::ostream& err, const std::vector<LessonRow>& rows,
                            const Aria2Written& written, Quality quality) {
  for (const std::size_t index : written.skipped) {
    err << "torvane-cli: lesson " << index + 1 << " (" << terminal_text(rows[index][1])
        << ") left out: its " << quality_name(quality)
        << " address is not an absolute http, https or ftp address\n";
  }
}

// The exit code once the output is complete: a write that failed overrides `code`. A reader
// that has gone away (a closed pipe, as after `| head`) ends the program without a message.
int finish_output(std::ostream& out, std::ostream& err, const CliContext& context, int code) {
  out.flush();
  if (out) return code;
  const int error = context.output_error ? context.output_error() : 0;
  if (error != EPIPE) {
    err << "torvane-cli: cannot write the output";
    if (error != 0) err << ": " << std::strerror(error);
    err << '\n';
  }
  return kExitOutputFailed;
}

}  // namespace

int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const CliContext& context) {
  const ParsedOptions parsed = parse_options(args, context.defaults);
  if (!parsed.options) {
    err << "torvane-cli: " << parsed.error << "\nTry 'torvane-cli --help'.\n";
    return kExitUsage;
  }
  const Options& options = *parsed.options;
  if (options.help) {
    out << help_text();
    return finish_output(out, err, context, kExitLessons);
  }
  if (options.version) {
    out << "torvane-cli " << course::kOwnVersion << '\n';
    return finish_output(out, err, context, kExitLessons);
  }

  // Checked before the announcement is read, which may take a while.
  const std::optional<text::Text> course_id =
      course::find_course_id(text::utf8_to_gbk(options.page_address));
  if (!course_id) {
    err << "torvane-cli: no course ID (six or more digits, starting with 1 to 9) in the "
           "address\n";
    return kExitUsage;
  }

  TerminalView view(err);
  course::SoftwareInfo info;
  text::Text announcement_status;
  course::startup_check(view, info, options.settings.announcement_url, &announcement_status);
  if (view.ended_with()) {
    if (course::announces_other_version(info)) {
      if (!course::is_web_address(info.download_url1)) {
        err << "torvane-cli: the announced download address is not a web address\n";
      }
      return kExitOtherVersion;
    }
    return kExitNotUsable;
  }
  // Without an outline address there is nothing to ask.
  if (info.download_url2.empty()) {
    explain_no_outline_address(err, options.settings.announcement_url, announcement_status);
    return kExitNoLessons;
  }

  const course::OutlineRequest request{*course_id, info.download_url2,
                                       options.settings.platform_host};
  course::OutlineRun run;
  if (context.show_progress) {
    run.lesson_done = [&err](int done, int total) {
      err << "\rlesson " << done << '/' << total << (done == total ? "\n" : "") << std::flush;
    };
  }
  const course::OutlineOutcome outcome = course::fetch_course_outline(view, request, run);
  const std::vector<LessonRow> rows = view.rows();
  if (rows.empty()) {
    explain_no_lessons(err, request, outcome);
    return kExitNoLessons;
  }

  switch (options.format) {
    case Format::kTsv:
      write_tsv(out, rows);
      break;
    case Format::kJsonl:
      write_jsonl(out, rows);
      break;
    case Format::kAria2: {
      const Aria2Written written = write_aria2(out, rows, options.quality);
      report_skipped_lessons(err, rows, written, options.quality);
      if (written.lessons == 0 && written.skipped.empty()) {
        err << "torvane-cli: no lesson has an address of the chosen quality\n";
      }
      break;
    }
  }
  const bool all_failed = report_failed_lessons(err, request, outcome.lesson_status_texts);
  return finish_output(out, err, context, all_failed ? kExitLessonRequestsFailed : kExitLessons);
}

}  // namespace torvane::cli
