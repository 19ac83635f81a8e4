// url_parse FILE [--pattern P] [--passes N]
// Parses every line of FILE (and tests each parsed URL against the URL pattern P): one warm-up
// pass, then N timed passes (5 by default); prints the median ns per URL, URLs per second, heap
// allocations per URL, and a checksum of the href lengths.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "weburl/url.h"
#include "weburl/urlpattern.h"

namespace {

// Counts calls to the replaced operator new below for the whole process. Relaxed order is enough
// because the count is read as a plain number and no other data is published through it.
std::atomic<std::size_t> allocations{0};

struct PassResult {
  double ns_per_url = 0;
  std::size_t checksum = 0;
  std::size_t failures = 0;
  double allocations_per_url = 0;
};

// Runs body once per line and hands it the same PassResult each time, so body itself adds up
// checksum and failures. The allocation counter is read before the clock starts and again after it
// stops, which keeps this bookkeeping out of the measured time. The number of lines divides both
// figures.
template <class Body>
PassResult timed_pass(const std::vector<std::string>& lines, Body&& body) {
  PassResult result;
  const std::size_t allocations_before = allocations.load(std::memory_order_relaxed);
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& line : lines) body(line, result);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  result.ns_per_url = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) /
                      static_cast<double>(lines.size());
  result.allocations_per_url = static_cast<double>(allocations.load(std::memory_order_relaxed) - allocations_before) /
                               static_cast<double>(lines.size());
  return result;
}

template <class Body>
void run(const char* label, const std::vector<std::string>& lines, int passes, Body&& body) {
  timed_pass(lines, body);  // warm-up
  std::vector<PassResult> results;
  for (int i = 0; i < passes; ++i) results.push_back(timed_pass(lines, body));
  // Sorting by time puts the median in the middle. With 5 passes index 2 is the third fastest;
  // with 4 passes index 2 is the slower of the two middle ones. The other printed figures come
  // from that same pass and are not medians of their own. At least one pass is needed, which main
  // ensures by clamping.
  std::sort(results.begin(), results.end(), [](const PassResult& a, const PassResult& b) { return a.ns_per_url < b.ns_per_url; });
  const PassResult& median = results[results.size() / 2];
  std::printf("%-22s %8.1f ns/URL  %12.0f URLs/s  %5.2f allocations/URL  checksum %zu  failures %zu\n", label,
              median.ns_per_url, 1e9 / median.ns_per_url, median.allocations_per_url, median.checksum,
              median.failures);
}

}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would be taken here for exhausted memory, so a request for
  // zero bytes asks for one.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so both delete forms must hand it to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv) {
  std::string file;
  std::string pattern_text;
  int passes = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--pattern" && i + 1 < argc) {
      pattern_text = argv[++i];
    } else if (arg == "--passes" && i + 1 < argc) {
      // atoi yields 0 for text that is not a number, so "--passes abc" runs one pass, as do zero
      // and negative counts.
      passes = std::max(1, std::atoi(argv[++i]));
    } else if (file.empty()) {
      file = arg;
    } else {
      std::cerr << "usage: url_parse FILE [--pattern P] [--passes N]\n";
      return 2;
    }
  }
  if (file.empty()) {
    std::cerr << "usage: url_parse FILE [--pattern P] [--passes N]\n";
    return 2;
  }
  std::ifstream in(file);
  if (!in) {
    std::cerr << "url_parse: cannot read " << file << "\n";
    return 1;
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  if (lines.empty()) {
    std::cerr << "url_parse: " << file << " holds no URL\n";
    return 1;
  }
  std::printf("%zu URLs from %s, median of %d passes\n", lines.size(), file.c_str(), passes);

  run("parse+href", lines, passes, [](const std::string& line, PassResult& r) {
    const auto url = weburl::parse(line);
    if (url) {
      // Adding the length puts the href to use, so the work of building it stays in the
      // measurement. A line that fails to parse still counts in the time and in the divisor.
      r.checksum += url->href().size();
    } else {
      ++r.failures;
    }
  });

  if (!pattern_text.empty()) {
    auto pattern = weburl::UrlPattern::create(pattern_text);
    if (!pattern) {
      std::cerr << "url_parse: the pattern does not compile: " << pattern.error().message << "\n";
      return 1;
    }
    std::vector<weburl::Url> urls;
    for (const std::string& line : lines) {
      // Parsing happens before the timed run, so that run measures matching alone. Lines that do
      // not parse are left out.
      if (auto url = weburl::parse(line)) urls.push_back(std::move(*url));
    }
    // The content of these strings is not read; their number makes timed_pass call the body once
    // per parsed URL.
    std::vector<std::string> indexes(urls.size());
    std::size_t next = 0;
    // next keeps counting through the warm-up and all passes, and the remainder brings it back to
    // the first URL. With 3 URLs the warm-up uses 0 to 2, and the first timed pass counts 3 to 5,
    // which again selects 0 to 2. The checksum here is the number of matches.
    run("pattern test (parsed)", indexes, passes, [&](const std::string&, PassResult& r) {
      if (pattern->test(urls[next++ % urls.size()])) ++r.checksum;
    });
    run("parse+pattern test", lines, passes, [&](const std::string& line, PassResult& r) {
      if (pattern->test(line)) ++r.checksum;
    });
  }
  return 0;
}
