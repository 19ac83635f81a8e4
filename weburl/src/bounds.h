// The sizes the library can represent. A text past them is a failure, never cut short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace weburl::detail {

// A URL's components are 32-bit offsets into its href (hash_start == size when there is no
// fragment), so an href holds at most 2^32 - 1 bytes; so does the input that parses to it.
// ICU counts code units in int32_t.
// NOTE: the unit tests build the library a second time with small bounds, so that the
// refusals at the bounds are tested without gigabytes of text.
#ifdef WEBURL_TEST_MAX_URL_BYTES
inline constexpr std::size_t kMaxUrlBytes = WEBURL_TEST_MAX_URL_BYTES;
inline constexpr std::size_t kMaxIcuCount = WEBURL_TEST_MAX_ICU_COUNT;
#else
inline constexpr std::size_t kMaxUrlBytes = UINT32_MAX;
inline constexpr std::size_t kMaxIcuCount = INT32_MAX;
#endif

// The failure of a text past those bounds.
inline constexpr const char* kTooLong = "too-long";

// A size handed to ICU as its 32-bit count, or nullopt when it would not fit.
constexpr std::optional<std::int32_t> icu_count(std::size_t size) noexcept {
  if (size > kMaxIcuCount) return std::nullopt;
  return static_cast<std::int32_t>(size);
}

}  // namespace weburl::detail
