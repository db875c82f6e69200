// SPDX-License-Identifier: MIT
#include "cli/run_cli.h"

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
  if (request.outline_address.empty()) {
    err << "the announcement page gave no course-outline address";
    if (!outcome.status_text.empty()) err << " (" << terminal_text(outcome.status_text) << ")";
  } else if (!course::is_success_status(outcome.status_text)) {
    err << "the course-outline request failed: " << terminal_text(outcome.status_text);
  } else {
    err << "the course-outline answer held none";
  }
  err << '\n';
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
    return kExitLessons;
  }

  TerminalView view(err);
  course::SoftwareInfo info;
  course::startup_check(view, info, options.settings.announcement_url);
  if (view.ended_with()) {
    if (course::announces_other_version(info)) {
      if (!course::is_web_address(info.download_url1)) {
        err << "torvane-cli: the announced download address is not a web address\n";
      }
      return kExitOtherVersion;
    }
    return kExitNotUsable;
  }

  const std::optional<text::Text> course_id =
      course::find_course_id(text::utf8_to_gbk(options.page_address));
  if (!course_id) {
    err << "torvane-cli: no course ID (six or more digits, starting with 1 to 9) in the "
           "address\n";
    return kExitUsage;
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
    case Format::kAria2:
      if (write_aria2(out, rows, options.quality) == 0) {
        err << "torvane-cli: no lesson has an address of the chosen quality\n";
      }
      break;
  }
  out.flush();
  return kExitLessons;
}

}  // namespace torvane::cli
