// Small Unicode helpers over UTF-8 text, backed by ICU's character properties.
#pragma once

#include <string>
#include <string_view>

namespace telmi {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool is_valid_utf8(std::string_view bytes) noexcept;

// Removes leading and trailing characters with the Unicode White_Space property.
std::string_view trim_white_space(std::string_view text) noexcept;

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
