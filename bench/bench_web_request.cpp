// SPDX-License-Identifier: MIT
// web_request against a loopback server: time per request next to a plain libcurl loop with
// the same headers, and peak memory while reading large answers.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "http/web_request.h"
#include "tools/loopback_server.h"

namespace {

using torvane::tools::Connection;
using torvane::tools::LoopbackServer;

// Answers every request with the same prepared reply, without copying it.
class ReplyServer {
 public:
  explicit ReplyServer(std::size_t body_size)
      : reply_("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
               std::to_string(body_size) + "\r\n\r\n" + std::string(body_size, 'r')),
        server_([this](Connection& connection) {
          if (connection.read_request()) connection.write(reply_);
        }) {}
  std::string url() const { return "http://127.0.0.1:" + std::to_string(server_.port()) + "/x"; }

 private:
  const std::string reply_;
  LoopbackServer server_;
};

const std::string kBody(300, 'b');

std::size_t discard(char*, std::size_t size, std::size_t count, void* total) {
  *static_cast<std::size_t*>(total) += size * count;
  return size * count;
}

// The same request as web_request's, on a fresh easy handle each time.
std::size_t plain_curl_post(const std::string& url) {
  CURL* easy = curl_easy_init();
  curl_slist* headers = nullptr;
  for (const char* line :
       {"User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)",
        "Accept: text/html, application/xhtml+xml, */*", "Accept-Encoding: gbk, GB2312",
        "Accept-Language: zh-cn", "Content-Type: application/x-www-form-urlencoded",
        "Cache-Control: no-cache", "Expect:"}) {
    headers = curl_slist_append(headers, line);
  }
  std::size_t received = 0;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(kBody.size()));
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, kBody.data());
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &received);
  curl_easy_perform(easy);
  curl_easy_cleanup(easy);
  curl_slist_free_all(headers);
  return received;
}

std::size_t web_request_post(const std::string& url) {
  return torvane::http::web_request(url, torvane::http::kPost, kBody).size();
}

void BM_PlainCurlPost(benchmark::State& state) {
  ReplyServer server(2048);
  const std::string url = server.url();
  for (auto _ : state) benchmark::DoNotOptimize(plain_curl_post(url));
}
BENCHMARK(BM_PlainCurlPost)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_WebRequestPost(benchmark::State& state) {
  ReplyServer server(2048);
  const std::string url = server.url();
  for (auto _ : state) benchmark::DoNotOptimize(web_request_post(url));
}
BENCHMARK(BM_WebRequestPost)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// 1,000 sequential POSTs each way, interleaved in blocks of 50 so both see the same machine
// load. The ratio of total times is given, and that of the median blocks, which a burst of load
// from elsewhere moves less.
void BM_WebRequestVsPlainCurl(benchmark::State& state) {
  ReplyServer server(2048);
  const std::string url = server.url();
  using Clock = std::chrono::steady_clock;
  using Ms = std::chrono::duration<double, std::milli>;
  std::vector<double> plain_blocks, our_blocks;
  for (auto _ : state) {
    for (int block = 0; block < 20; ++block) {
      auto start = Clock::now();
      for (int i = 0; i < 50; ++i) benchmark::DoNotOptimize(plain_curl_post(url));
      plain_blocks.push_back(Ms(Clock::now() - start).count());
      start = Clock::now();
      for (int i = 0; i < 50; ++i) benchmark::DoNotOptimize(web_request_post(url));
      our_blocks.push_back(Ms(Clock::now() - start).count());
    }
  }
  const auto total = [](const std::vector<double>& v) {
    return std::accumulate(v.begin(), v.end(), 0.0);
  };
  const auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  state.counters["curl_ms"] = total(plain_blocks);
  state.counters["web_request_ms"] = total(our_blocks);
  state.counters["ratio"] = total(our_blocks) / total(plain_blocks);
  state.counters["median_block_ratio"] = median(our_blocks) / median(plain_blocks);
}
BENCHMARK(BM_WebRequestVsPlainCurl)->Iterations(1)->Unit(benchmark::kMillisecond);

// Peak memory over the idle process while 50 answers of 4 MB are read, in answer sizes.
void BM_LargeAnswersPeakMemory(benchmark::State& state) {
  constexpr std::size_t kAnswer = 4u << 20;
  ReplyServer server(kAnswer);
  const std::string url = server.url();
  for (auto _ : state) {
    const torvane::bench::PeakMeter meter;
    std::size_t total = 0;
    for (int i = 0; i < 50; ++i) total += web_request_post(url);
    const double peak = meter.peak_bytes();
    state.counters["answers_MB"] = static_cast<double>(total) / (1 << 20);
    state.counters["peak_over_idle_MB"] = peak / (1 << 20);
    state.counters["peak_over_idle_per_answer"] = peak / static_cast<double>(kAnswer);
  }
}
BENCHMARK(BM_LargeAnswersPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
