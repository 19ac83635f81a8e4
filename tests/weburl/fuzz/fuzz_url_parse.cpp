// libFuzzer target: the URL parser on any bytes, with and without a base; whatever parses must
// serialize to an href that parses back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "weburl/url.h"

namespace {

void check_round_trip(const weburl::Url& url) {
  const auto again = weburl::parse(url.href());
  if (!again || again->href() != url.href()) std::abort();
  // Every getter must stay inside the buffer.
  const std::size_t total = url.protocol().size() + url.username().size() + url.password().size() + url.host().size() +
                            url.pathname().size() + url.search().size() + url.hash().size();
  if (total > url.href().size() + 2) std::abort();
  (void)url.origin();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (const auto url = weburl::parse(input)) check_round_trip(*url);
  static const auto base = weburl::parse("https://user:pass@example.com:8080/a/b/c?q#f");
  if (const auto url = weburl::parse(input, &*base)) check_round_trip(*url);
  static const auto file_base = weburl::parse("file:///C:/dir/file");
  if (const auto url = weburl::parse(input, &*file_base)) check_round_trip(*url);
  return 0;
}
