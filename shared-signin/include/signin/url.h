// Address helpers of the sign-in hand-off. Pure functions.
#pragma once

#include <string>
#include <string_view>

namespace signin {

// Every byte other than A-Z a-z 0-9 - . _ ~ as '%' and two upper-case hexadecimal digits.
std::string percent_encode_unreserved(std::string_view text);

// The path, query and fragment of an address, always with exactly one leading '/'.
std::string path_of(std::string_view address);

// The platform's session page that redeems `ticket` and then shows `next_path`.
std::string session_handoff_url(std::string_view ticket, std::string_view next_path);

}  // namespace signin
