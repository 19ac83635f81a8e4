// libFuzzer target: a pattern (the text before the first line feed) compiled as a constructor
// string and as a pathname, then tested and executed against a URL (the text after it).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "weburl/urlpattern.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto newline = text.find('\n');
  const std::string_view pattern_text = text.substr(0, newline);
  const std::string_view url_text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);

  weburl::PatternInput input;
  input.url = std::string(url_text);
  input.base_url = "https://example.com/base/";

  if (auto pattern = weburl::UrlPattern::create(pattern_text, std::string_view("https://example.com/"))) {
    (void)pattern->test(url_text, std::string_view("https://example.com/base/"));
    (void)pattern->exec(input);
  }
  weburl::UrlPatternInit init;
  init.pathname = std::string(pattern_text);
  weburl::UrlPatternOptions options;
  options.ignore_case = size % 2 == 1;
  if (auto pattern = weburl::UrlPattern::create(init, options)) {
    weburl::PatternInput dictionary;
    dictionary.init = weburl::UrlPatternInit{};
    dictionary.init->pathname = std::string(url_text);
    (void)pattern->exec(dictionary);
    (void)pattern->test(input);
  }
  return 0;
}
