// Small Unicode helpers over UTF-8 text, backed by ICU: full lower-casing and decoding. The strict
// UTF-8 check and the White_Space trim are the sign-in library's (signin/text.h).
#pragma once

#include <string>
#include <string_view>

namespace telmi {

// Full Unicode lower-casing, independent of the user's locale.
std::string to_lower_full(std::string_view text);

// Calls fn(code_point, bytes) for each character; an ill-formed byte sequence yields U+FFFD.
template <class Fn>
void for_each_code_point(std::string_view text, Fn&& fn);

namespace detail {
// Decodes one character at text[i] and advances i; U+FFFD for an ill-formed sequence.
char32_t next_code_point(std::string_view text, std::size_t& i) noexcept;
}  // namespace detail

template <class Fn>
void for_each_code_point(std::string_view text, Fn&& fn) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    const char32_t c = detail::next_code_point(text, i);
    fn(c, text.substr(start, i - start));
  }
}

}  // namespace telmi
