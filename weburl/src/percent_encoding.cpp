#include "code_points.h"
#include "weburl/url.h"

namespace weburl {

const detail::ByteSet& detail::encode_set_table(EncodeSet set) noexcept {
  switch (set) {
    case EncodeSet::C0Control: return kC0ControlSet;
    case EncodeSet::Fragment: return kFragmentSet;
    case EncodeSet::Query: return kQuerySet;
    case EncodeSet::SpecialQuery: return kSpecialQuerySet;
    case EncodeSet::Path: return kPathSet;
    case EncodeSet::Userinfo: return kUserinfoSet;
    case EncodeSet::Component: return kComponentSet;
    case EncodeSet::FormUrlencoded: return kFormUrlencodedSet;
  }
  return kC0ControlSet;
}

// https://url.spec.whatwg.org/#string-percent-encode-after-encoding with UTF-8.
// NOTE: the input is taken as UTF-8; its bytes are encoded as they are, so a byte sequence that
// is not UTF-8 is kept (percent-encoded) rather than replaced by U+FFFD.
void percent_encode_append(std::string& out, std::string_view input, EncodeSet set, bool space_as_plus) {
  const detail::ByteSet& table = detail::encode_set_table(set);
  for (char c : input) {
    if (space_as_plus && c == ' ') {
      out.push_back('+');
    } else {
      detail::append_encoded(out, static_cast<unsigned char>(c), table);
    }
  }
}

// https://url.spec.whatwg.org/#percent-decode
std::string percent_decode(std::string_view input) {
  // 1. Let output be an empty byte sequence.
  std::string output;
  output.reserve(input.size());
  // 2. For each byte byte in input:
  for (std::size_t i = 0; i < input.size(); ++i) {
    // 2.1-2.2. A '%' not followed by two ASCII hex digits is kept as it is.
    if (input[i] == '%' && i + 2 < input.size() && detail::is_ascii_hex_digit(input[i + 1]) &&
        detail::is_ascii_hex_digit(input[i + 2])) {
      // 2.3. Otherwise: append the byte the two hex digits stand for, and skip them.
      output.push_back(static_cast<char>(detail::hex_value(input[i + 1]) * 16 + detail::hex_value(input[i + 2])));
      i += 2;
    } else {
      output.push_back(input[i]);
    }
  }
  // 3. Return output.
  return output;
}

}  // namespace weburl
