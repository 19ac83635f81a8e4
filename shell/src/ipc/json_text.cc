/*
 * Reads one JSON document by recursive descent over a byte span. A Reader keeps a single position
 * that moves forward through the text; each read function returns false at the first fault, and
 * document() turns that into an error kind. Arrays and objects recurse through read_value and
 * spend one unit of a shared depth budget while they are open. Strings copy plain runs in bulk and
 * stop only for escapes, multi-byte characters and the closing quote.
 */
#include "ipc/json_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

#include "ipc/hex.h"

namespace shell::ipc {

namespace {

// Bytes that stand for themselves inside a string: printable ASCII but the quote and the
// backslash. Everything else ends a plain run.
constexpr std::array<bool, 256> make_plain_table() {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x80; ++c) table[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
  return table;
}
// Built at compile time. DEL (0x7F) counts as plain, since JSON forbids only control characters
// below 0x20.
constexpr std::array<bool, 256> kPlain = make_plain_table();

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// Whether any of the eight bytes is a quote, a backslash, a control character or not ASCII
// (exact as a whole, though not byte by byte).
constexpr bool word_needs_a_look(std::uint64_t word) {
  // A zero byte minus one borrows and sets its high bit, while `~v` drops bytes whose high bit was
  // set already. The borrow can also mark a 0x01 byte next to a real zero, so the result tells
  // whether there is a hit, not where.
  const auto has_zero = [](std::uint64_t v) { return ((v - kOnes) & ~v & kHighs) != 0; };
  // The same trick with 0x20: 0x1F - 0x20 wraps to 0xFF and is caught, 0x20 - 0x20 is 0 and
  // passes.
  const bool below_space = ((word - kOnes * 0x20) & ~word & kHighs) != 0;
  return (word & kHighs) != 0 || below_space || has_zero(word ^ (kOnes * '"')) || has_zero(word ^ (kOnes * '\\'));
}

// Expects a code point that is no surrogate and at most 0x10FFFF; read_escape ensures both. For
// example, 0x20AC takes the three-byte branch and becomes E2 82 AC.
void append_utf8(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

// Doubles are read as in the C locale whatever the process's own locale says.
locale_t c_numeric_locale() {
  // Created on first use and kept for the life of the process; initialization of a local static is
  // thread-safe.
  static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

class Reader {
 public:
  Reader(std::span<const std::uint8_t> text, std::size_t max_depth)
      : at_(text.data()), end_(text.data() + text.size()), depth_left_(max_depth) {}

  telmi::expected<Json, JsonTextError> document() {
    // 0xEF can only begin a byte order mark here, as no JSON value starts with it.
    if (at_ < end_ && *at_ == 0xEF) {
      if (end_ - at_ < 3 || at_[1] != 0xBB || at_[2] != 0xBF) return telmi::unexpected(JsonTextError::NotJson);
      at_ += 3;
    }
    Json value;
    // The read functions report just false, so the flag set by descend() is what separates the two
    // errors. A partly built value is dropped.
    if (!read_value(value)) return telmi::unexpected(too_deep_ ? JsonTextError::TooDeep : JsonTextError::NotJson);
    skip_space();
    // Anything but white space after the value is refused, which also catches `01`: the number
    // ends after the 0 and the 1 is left over.
    if (at_ != end_) return telmi::unexpected(JsonTextError::NotJson);
    return value;
  }

 private:
  void skip_space() {
    while (at_ < end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) ++at_;
  }

  bool take(char c) {
    if (at_ == end_ || *at_ != static_cast<std::uint8_t>(c)) return false;
    ++at_;
    return true;
  }

  bool read_value(Json& out) {
    skip_space();
    if (at_ == end_) return false;
    switch (*at_) {
      case '{': return read_object(out);
      case '[': return read_array(out);
      case '"': {
        ++at_;
        std::string text;
        if (!read_string(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't': return read_literal("true", out, Json(true));
      case 'f': return read_literal("false", out, Json(false));
      case 'n': return read_literal("null", out, Json(nullptr));
      default: return read_number(out);
    }
  }

  // Only the word itself is compared; in `truex` the x stays behind and fails in whichever caller
  // looks at it next.
  bool read_literal(std::string_view word, Json& out, Json value) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() || std::memcmp(at_, word.data(), word.size()) != 0) {
      return false;
    }
    at_ += word.size();
    out = std::move(value);
    return true;
  }

  // Into one more array or object, if the limit allows.
  bool descend() {
    // With a limit of 2, `[[1]]` is read and `[[[1]]]` stops at the third bracket. Closing a
    // container gives its unit back, so siblings do not add up. Failure paths skip that, since
    // they end the whole read.
    if (depth_left_ == 0) {
      too_deep_ = true;
      return false;
    }
    --depth_left_;
    ++at_;
    return true;
  }

  bool read_object(Json& out) {
    if (!descend()) return false;
    out = Json::object();
    auto& members = out.get_ref<Json::object_t&>();
    skip_space();
    if (!take('}')) {
      do {
        skip_space();
        // A key is required after each comma, so `{"a":1,}` is refused.
        if (!take('"')) return false;
        std::string key;
        if (!read_string(key)) return false;
        skip_space();
        if (!take(':')) return false;
        Json value;
        if (!read_value(value)) return false;
        // insert_or_assign makes the last duplicate win; a plain insert would keep the first.
        members.insert_or_assign(std::move(key), std::move(value));
        skip_space();
      } while (take(','));
      if (!take('}')) return false;
    }
    ++depth_left_;
    return true;
  }

  bool read_array(Json& out) {
    if (!descend()) return false;
    out = Json::array();
    auto& items = out.get_ref<Json::array_t&>();
    skip_space();
    if (!take(']')) {
      do {
        // The element is filled in place. The reference stays valid because deeper calls grow only
        // their own containers, not this one. After a trailing comma read_value meets the bracket
        // and fails.
        if (!read_value(items.emplace_back())) return false;
        skip_space();
      } while (take(','));
      if (!take(']')) return false;
    }
    ++depth_left_;
    return true;
  }

  // Past the opening quote, to just past the closing one.
  bool read_string(std::string& out) {
    for (;;) {
      const std::uint8_t* const run = at_;
      // The word loop stops at the first block holding a special byte, or with fewer than eight
      // bytes left; the table loop then finds the exact spot. memcpy allows loading from any
      // alignment.
      while (end_ - at_ >= 8) {
        std::uint64_t word;
        std::memcpy(&word, at_, sizeof word);
        if (word_needs_a_look(word)) break;
        at_ += 8;
      }
      while (at_ < end_ && kPlain[*at_]) ++at_;
      out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(at_ - run));
      // Input that ends before the closing quote is an error.
      if (at_ == end_) return false;
      const std::uint8_t c = *at_;
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c == '\\') {
        if (!read_escape(out)) return false;
      } else if (c < 0x20) {
        return false;
      } else if (!read_utf8_sequence(out)) {
        return false;
      }
    }
  }

  bool read_hex4(std::uint32_t& value) {
    if (end_ - at_ < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hex_value(at_[i]);
      if (digit < 0) return false;
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    at_ += 4;
    return true;
  }

  bool read_escape(std::string& out) {
    ++at_;
    if (at_ == end_) return false;
    const std::uint8_t c = *at_++;
    switch (c) {
      case '"': out.push_back('"'); return true;
      case '\\': out.push_back('\\'); return true;
      case '/': out.push_back('/'); return true;
      case 'b': out.push_back('\b'); return true;
      case 'f': out.push_back('\f'); return true;
      case 'n': out.push_back('\n'); return true;
      case 'r': out.push_back('\r'); return true;
      case 't': out.push_back('\t'); return true;
      case 'u': break;
      default: return false;
    }
    std::uint32_t code_point = 0;
    if (!read_hex4(code_point)) return false;
    // A low surrogate may only follow a high one, so one standing alone is refused.
    if (code_point >= 0xDC00 && code_point <= 0xDFFF) return false;
    if (code_point >= 0xD800 && code_point <= 0xDBFF) {
      std::uint32_t low = 0;
      if (!take('\\') || !take('u') || !read_hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      // Each half brings ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, code_point);
    return true;
  }

  // One well-formed UTF-8 sequence of two to four bytes (RFC 3629: no overlong forms, no
  // surrogates, nothing past U+10FFFF).
  bool read_utf8_sequence(std::string& out) {
    const std::uint8_t lead = *at_;
    std::size_t length = 0;
    std::uint8_t second_low = 0x80, second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      // The narrowed second byte bars bad sequences that have a valid shape: E0 80 80 would be
      // overlong, ED A0 80 the surrogate D800, and F4 90 80 80 the value 0x110000.
      if (lead == 0xE0) second_low = 0xA0;
      if (lead == 0xED) second_high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) second_low = 0x90;
      if (lead == 0xF4) second_high = 0x8F;
    } else {
      return false;
    }
    // Must precede the reads of the following bytes, which could otherwise run past the end.
    if (static_cast<std::size_t>(end_ - at_) < length) return false;
    if (at_[1] < second_low || at_[1] > second_high) return false;
    for (std::size_t i = 2; i < length; ++i) {
      if (at_[i] < 0x80 || at_[i] > 0xBF) return false;
    }
    out.append(reinterpret_cast<const char*>(at_), length);
    at_ += length;
    return true;
  }

  bool read_digits() {
    const std::uint8_t* const first = at_;
    while (at_ < end_ && *at_ >= '0' && *at_ <= '9') ++at_;
    return at_ != first;
  }

  bool read_number(Json& out) {
    const std::uint8_t* const first = at_;
    const bool negative = take('-');
    // A leading zero stands alone, so no further digits are taken after it.
    if (take('0')) {
    } else if (at_ < end_ && *at_ >= '1' && *at_ <= '9') {
      read_digits();
    } else {
      return false;
    }
    bool integer = true;
    if (take('.')) {
      if (!read_digits()) return false;
      integer = false;
    }
    if (take('e') || take('E')) {
      // The sign is optional, but at least one digit must follow: `1e+` fails.
      if (!take('+')) take('-');
      if (!read_digits()) return false;
      integer = false;
    }
    const char* const begin = reinterpret_cast<const char*>(first);
    const char* const end = reinterpret_cast<const char*>(at_);
    if (integer) {
      // Integers that do not fit 64 bits become doubles, as nlohmann reads them.
      if (negative) {
        std::int64_t value = 0;
        if (const auto [rest, error] = std::from_chars(begin, end, value); error == std::errc{} && rest == end) {
          out = value;
          return true;
        }
      } else {
        std::uint64_t value = 0;
        if (const auto [rest, error] = std::from_chars(begin, end, value); error == std::errc{} && rest == end) {
          out = value;
          return true;
        }
      }
    }
    // strtod_l needs a terminating NUL, which the input span does not promise, hence the copy.
    // 18446744073709551616, one past the unsigned range, arrives here and becomes a double.
    const std::string token(begin, end);
    const double value = strtod_l(token.c_str(), nullptr, c_numeric_locale());
    // `1e999` overflows to infinity and is refused, as JSON has no way to write it back.
    if (!std::isfinite(value)) return false;
    out = value;
    return true;
  }

  // at_ never passes end_: each read or advance is preceded by a check of the bytes left.
  const std::uint8_t* at_;
  const std::uint8_t* const end_;
  std::size_t depth_left_;
  bool too_deep_ = false;
};

}  // namespace

telmi::expected<Json, JsonTextError> parse_json_text(std::span<const std::uint8_t> text, std::size_t max_depth) {
  return Reader(text, max_depth).document();
}

}  // namespace shell::ipc
