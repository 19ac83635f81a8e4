// The updater's own base64 reader for the pieces the page sends: the standard alphabet of
// RFC 4648, lenient about padding, white space and trailing bits.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace telmi::update {

inline constexpr std::string_view kBadBase64 = "bad base64";

// Decodes `text`: tab, line feed, carriage return and space are skipped; the first "=" ends
// the input; any other byte outside the standard alphabet fails. Bits left over at the end
// (fewer than 8) are dropped unchecked.
std::optional<std::vector<std::uint8_t>> decode_base64_lenient(std::string_view text);

// The same reading, with the bytes written over the front of `text` itself (they never overtake
// the symbols still to be read), so that a multi-megabyte piece needs no second buffer. The
// answer views `text`; on failure its content is unspecified.
std::optional<std::span<const std::uint8_t>> decode_base64_lenient_in_place(std::string& text);

}  // namespace telmi::update
