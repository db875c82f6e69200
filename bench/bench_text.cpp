// SPDX-License-Identifier: MIT
// Speed of the text routines on 1 MB and 10 MB server answers, each next to a baseline doing
// the least possible work for the same result; the ratios are printed at the end of the run.
#include <benchmark/benchmark.h>
#include <string.h>  // memmem
#include <unicode/ucnv.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/base64_decode.h"
#include "text/gbk_text.h"
#include "text/regex_object.h"
#include "text/text_between.h"
#include "text/unescape_unicode.h"

namespace {

using namespace torvane::text;

// 1 << 20 is 1,048,576 bytes; the sizes registered below are 1,048,576 and 10,485,760, and
// RatioReporter finds runs by these same numbers in their names.
constexpr long kMegabyte = 1 << 20;

// Appends the pieces; plain appends also keep GCC 12's -Wrestrict false alarm on chained `+`
// of temporaries away.
void append_all(std::string& text, std::initializer_list<std::string_view> pieces) {
  for (const std::string_view piece : pieces) {
    text.append(piece);
  }
}

// A lesson answer as the platform sends it after decoding: GBK names and ASCII fields, with
// the address the caller looks for in the very last line.
const std::string& decoded_answer(long size) {
  // Each size is built once per process and then shared by every benchmark using it; std::map
  // keeps references to its values valid as later sizes are added, so the returned reference stays
  // good.
  static std::map<long, std::string> cache;
  std::string& text = cache[size];
  if (text.empty()) {
    // Whole lines are appended until the size is reached, so the text usually ends a little past
    // `size`, never short of it.
    for (long i = 0; static_cast<long>(text.size()) < size; ++i) {
      const std::string n = std::to_string(i);
      // `i % 97` changes the name from line to line, so the lines are not all the same.
      append_all(text, {"s", n, ".name=\"\xB5\xDA", std::to_string(i % 97),
                        "\xBF\xCE \xD6\xD0\xCE\xC4\xBF\xCE\xB3\xCC\";s", n,
                        ".id=", std::to_string(100000 + i), ";s", n, ".url=\"http://v.host/", n,
                        ".flv\";\r\n"});
    }
    // This line is added only after the size loop, so it is always last and any search for it must
    // scan the whole answer.
    text += "flvHdUrl=\"http://v.host/last.flv\";\r\n";
  }
  return text;
}

// A raw outline answer: mostly \uXXXX escapes and ASCII, CR LF line ends.
const std::string& dwr_answer(long size) {
  static std::map<long, std::string> cache;
  std::string& text = cache[size];
  // Same caching as decoded_answer, but with no closing address line; unescape_unicode has escapes
  // to work on across the whole text.
  if (text.empty()) {
    for (long i = 0; static_cast<long>(text.size()) < size; ++i) {
      const std::string n = std::to_string(i);
      append_all(text, {"s", n, ".name=\"\\u7B2C\\u4E00\\u8BFE \\u4E2D\\u6587\\u8BFE\\u7A0B\";s", n,
                        ".id=", std::to_string(100000 + i), ";\r\n"});
    }
  }
  return text;
}

void BM_text_between(benchmark::State& state) {
  const std::string& text = decoded_answer(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(text_between(text, "flvHdUrl=#\xD2\xFD\xBA\xC5", "\""));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}

void BM_memmem_between(benchmark::State& state) {
  const std::string& text = decoded_answer(state.range(0));
  const std::string start = "flvHdUrl=\"";
  for (auto _ : state) {
    const char* p =
        static_cast<const char*>(memmem(text.data(), text.size(), start.data(), start.size()));
    // The value starts right after the opening marker and runs to the next quote; only that span
    // is copied out, the least work for the same result as text_between.
    const char* q = p + start.size();
    const char* r = static_cast<const char*>(memmem(q, text.data() + text.size() - q, "\"", 1));
    benchmark::DoNotOptimize(std::string(q, r));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}

// find_text and BM_memmem search for the same marker, so their ratio compares the search itself.
void BM_find_text(benchmark::State& state) {
  const std::string& text = decoded_answer(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(find_text(text, "flvHdUrl="));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}

void BM_memmem(benchmark::State& state) {
  const std::string& text = decoded_answer(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(memmem(text.data(), text.size(), "flvHdUrl=", 9));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}

void BM_unescape_unicode(benchmark::State& state) {
  const std::string& text = dwr_answer(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(unescape_unicode(text));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

// ICU alone: the decoded characters from GBK to UTF-16 and back, into fresh buffers.
void BM_icu_round_trip(benchmark::State& state) {
  // The unescaping is done once, outside the timed loop; only the two ICU conversions are timed.
  const std::string decoded = unescape_unicode(dwr_answer(state.range(0)));
  UErrorCode status = U_ZERO_ERROR;
  // The converter is opened once and reused for every iteration; ConverterCloser closes it when
  // the benchmark ends.
  std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open("windows-936", &status));
  for (auto _ : state) {
    // A GBK character takes one or two bytes and becomes one UTF-16 unit, so one unit per input
    // byte plus one is enough room.
    std::u16string units(decoded.size() + 1, u'\0');
    // ICU calls return at once if the status already holds an error, so it is reset before each
    // call.
    status = U_ZERO_ERROR;
    units.resize(ucnv_toUChars(converter.get(), units.data(), static_cast<int32_t>(units.size()),
                               decoded.data(), static_cast<int32_t>(decoded.size()), &status));
    // Each UTF-16 unit goes back to at most two GBK bytes, hence twice the units plus one.
    std::string back(units.size() * 2 + 1, '\0');
    status = U_ZERO_ERROR;
    back.resize(ucnv_fromUChars(converter.get(), back.data(), static_cast<int32_t>(back.size()),
                                units.data(), static_cast<int32_t>(units.size()), &status));
    benchmark::DoNotOptimize(back);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long>(decoded.size()));
}

// The fallback route: a bare LF keeps the script route from compiling.
void BM_unescape_unicode_fallback(benchmark::State& state) {
  std::string text = "x\n";
  text += dwr_answer(state.range(0));
  // No SetBytesProcessed here or in the benchmarks below, so they report time only, without a
  // bytes-per-second column.
  for (auto _ : state) {
    benchmark::DoNotOptimize(unescape_unicode(text));
  }
}

void BM_replace_all(benchmark::State& state) {
  const std::string& text = decoded_answer(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(replace_all(text, "\r\n", "{$}"));
  }
}

void BM_split_text(benchmark::State& state) {
  const std::string& text = decoded_answer(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(split_text(text, "\r\n"));
  }
}

void BM_trim_spaces(benchmark::State& state) {
  // A copy gets the extra tail, so the cached text that the other benchmarks share stays
  // unchanged.
  std::string text = decoded_answer(state.range(0));
  text += "\xA1\xA1 ";
  for (auto _ : state) {
    benchmark::DoNotOptimize(trim_spaces(text));
  }
}

// Baseline for the routines that give a new text about as long as their input.
void BM_copy(benchmark::State& state) {
  const std::string& text = decoded_answer(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::string(text));
  }
}

void BM_base64_decode(benchmark::State& state) {
  std::string text;
  // The same short line with CR LF is repeated until the text reaches the requested size, so 1 MB
  // and 10 MB differ only in repeat count.
  while (static_cast<long>(text.size()) < state.range(0)) {
    text += "5rKh5pyJ5paw54mI5pys\r\n";
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(base64_decode(text));
  }
}

void BM_regex_course_id(benchmark::State& state) {
  const std::string& text = decoded_answer(state.range(0));
  for (auto _ : state) {
    // The RegexObject is built inside the loop, so its setup is timed with each search; the lesson
    // IDs start at 100000, so the pattern's six or more digits match them.
    RegexObject regex;
    benchmark::DoNotOptimize(regex.execute("[1-9][0-9]{5,}", text));
  }
}

void BM_decode_js_string_escapes(benchmark::State& state) {
  std::string text;
  while (static_cast<long>(text.size()) < state.range(0)) {
    text += "http:\\/\\/v.host\\/\\u4E2D\\u6587.mp4;";
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(decode_js_string_escapes(text));
  }
}

// Each benchmark runs at 1 MB and 10 MB, reported in milliseconds; the library names the runs
// "BM_x/1048576" and "BM_x/10485760", the form name() rebuilds.
#define TORVANE_SIZES(bm) \
  BENCHMARK(bm)->Arg(kMegabyte)->Arg(10 * kMegabyte)->Unit(benchmark::kMillisecond)

TORVANE_SIZES(BM_text_between);
TORVANE_SIZES(BM_memmem_between);
TORVANE_SIZES(BM_find_text);
TORVANE_SIZES(BM_memmem);
TORVANE_SIZES(BM_unescape_unicode);
TORVANE_SIZES(BM_icu_round_trip);
TORVANE_SIZES(BM_unescape_unicode_fallback);
TORVANE_SIZES(BM_replace_all);
TORVANE_SIZES(BM_split_text);
TORVANE_SIZES(BM_trim_spaces);
TORVANE_SIZES(BM_copy);
TORVANE_SIZES(BM_base64_decode);
TORVANE_SIZES(BM_regex_course_id);
TORVANE_SIZES(BM_decode_js_string_escapes);

// Prints the console table as usual, then each routine against its baseline and the 10 MB
// time against the 1 MB time.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Only plain iteration runs that did not fail are kept; aggregate rows such as means from
      // repetitions are left out, so each name maps to one time pair.
      if (run.run_type == Run::RT_Iteration && run.error_occurred == false) {
        // Adjusted times are per iteration in the run's unit, which is milliseconds for all of
        // these, so the ratios need no unit conversion.
        times_[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nRatios (same run; wall time, CPU time):\n");
    const std::pair<const char*, const char*> pairs[] = {
        {"BM_text_between", "BM_memmem_between"},
        {"BM_find_text", "BM_memmem"},
        {"BM_unescape_unicode", "BM_icu_round_trip"},
        {"BM_trim_spaces", "BM_copy"},
    };
    // Each routine is divided by its baseline at both sizes; a value above 1 means the routine
    // took longer than the baseline.
    for (const auto& [ours, baseline] : pairs) {
      for (const long size : {kMegabyte, 10 * kMegabyte}) {
        print_ratio(name(ours, size), name(baseline, size));
      }
    }
    std::printf("\nScaling, 10 MB time / 1 MB time:\n");
    std::vector<std::string> routines;
    // times_ is sorted by name and '/' sorts before letters and '_', so both sizes of one routine
    // sit next to each other; comparing with the last name kept is enough to list each routine
    // once.
    for (const auto& [full, time] : times_) {
      const std::string base = full.substr(0, full.find('/'));
      if (routines.empty() || routines.back() != base) {
        routines.push_back(base);
      }
    }
    for (const std::string& routine : routines) {
      print_ratio(name(routine, 10 * kMegabyte), name(routine, kMegabyte));
    }
  }

 private:
  static std::string name(const std::string& routine, long size) {
    return routine + "/" + std::to_string(size);
  }

  void print_ratio(const std::string& top, const std::string& bottom) const {
    const auto a = times_.find(top);
    const auto b = times_.find(bottom);
    // A pair is skipped when either run is absent, filtered out or failed, or when the bottom time
    // is zero, so nothing is divided by zero.
    if (a != times_.end() && b != times_.end() && b->second.first > 0 && b->second.second > 0) {
      std::printf("  %-40s / %-36s %6.2f %6.2f\n", top.c_str(), bottom.c_str(),
                  a->second.first / b->second.first, a->second.second / b->second.second);
    }
  }

  std::map<std::string, std::pair<double, double>> times_;  // wall and CPU time
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize removes the flags the library knows; anything left over makes the program exit with
  // code 1 before running.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  // Passed as the display reporter, so the usual console table is printed and the ratios follow it
  // once all benchmarks have run.
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
