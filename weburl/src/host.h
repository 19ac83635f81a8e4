// Host parsing and serializing of the URL Standard, writing straight into a URL's buffer.
#pragma once

#include <string>
#include <string_view>

namespace weburl::detail {

// Runs the host parser on input and appends the serialized host to out. Returns nullptr on
// success, or the name of the validation error that made it fail (out is then unspecified
// past its former size).
[[nodiscard]] const char* append_parsed_host(std::string& out, std::string_view input, bool is_opaque);

}  // namespace weburl::detail
