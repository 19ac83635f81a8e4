// Punycode (RFC 3492) encoding of one label, for the labels ICU's own encoder refuses.
#pragma once

#include <string>
#include <string_view>

namespace weburl::detail {

// Appends the Punycode encoding of code_points (without the "xn--" prefix) to out. Returns
// false when an integer of the encoding would pass 2^31 - 1, the bound decoders use; out is
// then unspecified past its former size.
[[nodiscard]] bool append_punycode(std::string& out, std::u32string_view code_points);

}  // namespace weburl::detail
