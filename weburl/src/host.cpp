#include "host.h"

#include <unicode/normalizer2.h>
#include <unicode/uidna.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "bounds.h"
#include "code_points.h"
#include "punycode.h"

namespace weburl::detail {
namespace {

using Ipv6Address = std::array<std::uint16_t, 8>;

constexpr bool is_ascii(std::string_view s) noexcept {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Strictly splits on '.', returning the last part, dropping a trailing empty part.
constexpr std::string_view last_label(std::string_view input) noexcept {
  if (!input.empty() && input.back() == '.') input.remove_suffix(1);
  const auto dot = input.rfind('.');
  return dot == std::string_view::npos ? input : input.substr(dot + 1);
}

// https://url.spec.whatwg.org/#ipv4-number-parser
// Returns the number, or nullopt for failure. Values past 2^32 saturate: any such number fails
// the range checks of the IPv4 parser anyway.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) noexcept {
  // 1. If input is the empty string, then return failure.
  if (input.empty()) return std::nullopt;
  // 2-3. Let validationError be false. Let R be 10.
  unsigned radix = 10;
  // 4. If input contains at least two code points and the first two code points are either "0X" or "0x":
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    // 5. Otherwise, if input contains at least two code points and the first code point is U+0030 (0):
    input.remove_prefix(1);
    radix = 8;
  }
  // 6. If input is the empty string, then return (0, true).
  if (input.empty()) return 0;
  // 7. If input contains a code point that is not a radix-R digit, then return failure.
  // 8. Let output be the mathematical integer value that is represented by input in radix-R notation.
  std::uint64_t output = 0;
  for (char c : input) {
    unsigned digit = 0;
    if (radix == 16) {
      if (!is_ascii_hex_digit(c)) return std::nullopt;
      digit = static_cast<unsigned>(hex_value(c));
    } else {
      if (!is_ascii_digit(c)) return std::nullopt;
      digit = static_cast<unsigned>(c - '0');
      if (digit >= radix) return std::nullopt;
    }
    output = output * radix + digit;
    if (output > 0xFFFFFFFFFFull) output = 0xFFFFFFFFFFull;
  }
  // 9. Return (output, validationError).
  return output;
}

// https://url.spec.whatwg.org/#ends-in-a-number-checker
bool ends_in_a_number(std::string_view input) noexcept {
  // 1-3. Let parts be input strictly split on '.', without a trailing empty part; last is its last item.
  const std::string_view last = last_label(input);
  // 4. If last is not the empty string and contains only ASCII digits, then return true.
  if (!last.empty()) {
    bool all_digits = true;
    for (char c : last) all_digits = all_digits && is_ascii_digit(c);
    if (all_digits) return true;
  }
  // 5. If parsing last as an IPv4 number does not return failure, then return true.
  if (last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X')) {
    return parse_ipv4_number(last).has_value();
  }
  // 6. Return false.
  return false;
}

// https://url.spec.whatwg.org/#concept-ipv4-parser
// Returns the address, or the validation error that made it fail.
const char* parse_ipv4(std::string_view input, std::uint32_t& address) noexcept {
  // 1. Let parts be the result of strictly splitting input on U+002E (.).
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  // 2. If the last item in parts is the empty string, then remove it (when parts has more than one item).
  if (input.size() > 1 && input.back() == '.') input.remove_suffix(1);
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = input.find('.', start);
    const std::string_view part = input.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // 4. If parts's size is greater than 4, IPv4-too-many-parts validation error, return failure.
    if (count == 4) return "IPv4-too-many-parts";
    // 6. For each part of parts: let result be the result of parsing part.
    const auto result = parse_ipv4_number(part);
    // 6.2. If result is failure, IPv4-non-numeric-part validation error, return failure.
    if (!result) return "IPv4-non-numeric-part";
    numbers[count++] = *result;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // 8. If any but the last item in numbers is greater than 255, then return failure.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return "IPv4-out-of-range-part";
  }
  // 9. If the last item in numbers is greater than or equal to 256^(5 - numbers's size), then return failure.
  if (numbers[count - 1] >= (std::uint64_t{1} << (8 * (5 - count)))) return "IPv4-out-of-range-part";
  // 10-13. Let ipv4 be the last item in numbers, plus each other item n times 256^(3 - counter).
  std::uint64_t ipv4 = numbers[count - 1];
  for (std::size_t counter = 0; counter + 1 < count; ++counter) ipv4 += numbers[counter] << (8 * (3 - counter));
  // 14. Return ipv4.
  address = static_cast<std::uint32_t>(ipv4);
  return nullptr;
}

// https://url.spec.whatwg.org/#concept-ipv4-serializer
void serialize_ipv4(std::string& out, std::uint32_t address) {
  // 1-3. Prepend n % 256, serialized, for each of the four bytes, separated by '.'.
  for (int i = 3; i >= 0; --i) {
    out += std::to_string((address >> (8 * i)) & 0xFF);
    if (i != 0) out.push_back('.');
  }
}

// https://url.spec.whatwg.org/#concept-ipv6-parser
const char* parse_ipv6(std::string_view input, Ipv6Address& address) noexcept {
  // 1. Let address be a new IPv6 address whose pieces are all 0.
  address = {};
  // 2. Let pieceIndex be 0.
  std::size_t piece_index = 0;
  // 3. Let compress be null.
  std::optional<std::size_t> compress;
  // 4. Let pointer be a pointer for input.
  std::size_t pointer = 0;
  const auto c = [&]() -> int { return pointer < input.size() ? static_cast<unsigned char>(input[pointer]) : -1; };
  const auto remaining_starts_with = [&](char ch) { return pointer + 1 < input.size() && input[pointer + 1] == ch; };
  // 5. If c is U+003A (:), then:
  if (c() == ':') {
    // 5.1. If remaining does not start with U+003A (:), IPv6-invalid-compression validation error, return failure.
    if (!remaining_starts_with(':')) return "IPv6-invalid-compression";
    // 5.2. Increase pointer by 2.
    pointer += 2;
    // 5.3. Increase pieceIndex by 1 and then set compress to pieceIndex.
    compress = ++piece_index;
  }
  // 6. While c is not the EOF code point:
  while (c() != -1) {
    // 6.1. If pieceIndex is 8, IPv6-too-many-pieces validation error, return failure.
    if (piece_index == 8) return "IPv6-too-many-pieces";
    // 6.2. If c is U+003A (:), then:
    if (c() == ':') {
      // 6.2.1. If compress is non-null, IPv6-multiple-compression validation error, return failure.
      if (compress) return "IPv6-multiple-compression";
      // 6.2.2. Increase pointer and pieceIndex by 1, set compress to pieceIndex, and then continue.
      ++pointer;
      compress = ++piece_index;
      continue;
    }
    // 6.3. Let value and length be 0.
    unsigned value = 0;
    std::size_t length = 0;
    // 6.4. While length is less than 4 and c is an ASCII hex digit, ...
    while (length < 4 && is_ascii_hex_digit(c())) {
      value = value * 0x10 + static_cast<unsigned>(hex_value(c()));
      ++pointer;
      ++length;
    }
    // 6.5. If c is U+002E (.), then:
    if (c() == '.') {
      // 6.5.1. If length is 0, IPv4-in-IPv6-invalid-code-point validation error, return failure.
      if (length == 0) return "IPv4-in-IPv6-invalid-code-point";
      // 6.5.2. Decrease pointer by length.
      pointer -= length;
      // 6.5.3. If pieceIndex is greater than 6, IPv4-in-IPv6-too-many-pieces validation error, return failure.
      if (piece_index > 6) return "IPv4-in-IPv6-too-many-pieces";
      // 6.5.4. Let numbersSeen be 0.
      int numbers_seen = 0;
      // 6.5.5. While c is not the EOF code point:
      while (c() != -1) {
        // 6.5.5.1. Let ipv4Piece be null.
        std::optional<unsigned> ipv4_piece;
        // 6.5.5.2. If numbersSeen is greater than 0, then:
        if (numbers_seen > 0) {
          // If c is a U+002E (.) and numbersSeen is less than 4, then increase pointer by 1.
          if (c() == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            // Otherwise, IPv4-in-IPv6-invalid-code-point validation error, return failure.
            return "IPv4-in-IPv6-invalid-code-point";
          }
        }
        // 6.5.5.3. If c is not an ASCII digit, IPv4-in-IPv6-invalid-code-point validation error, return failure.
        if (!is_ascii_digit(c())) return "IPv4-in-IPv6-invalid-code-point";
        // 6.5.5.4. While c is an ASCII digit:
        while (is_ascii_digit(c())) {
          const auto number = static_cast<unsigned>(c() - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return "IPv4-in-IPv6-invalid-code-point";
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return "IPv4-in-IPv6-out-of-range-part";
          ++pointer;
        }
        // 6.5.5.5. Set address[pieceIndex] to address[pieceIndex] × 0x100 + ipv4Piece.
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
        // 6.5.5.6. Increase numbersSeen by 1.
        ++numbers_seen;
        // 6.5.5.7. If numbersSeen is 2 or 4, then increase pieceIndex by 1.
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      // 6.5.6. If numbersSeen is not 4, IPv4-in-IPv6-too-few-parts validation error, return failure.
      if (numbers_seen != 4) return "IPv4-in-IPv6-too-few-parts";
      // 6.5.7. Break.
      break;
    }
    if (c() == ':') {
      // 6.6. Otherwise, if c is U+003A (:): increase pointer by 1; EOF then is IPv6-invalid-code-point.
      ++pointer;
      if (c() == -1) return "IPv6-invalid-code-point";
    } else if (c() != -1) {
      // 6.7. Otherwise, if c is not the EOF code point, IPv6-invalid-code-point validation error, return failure.
      return "IPv6-invalid-code-point";
    }
    // 6.8. Set address[pieceIndex] to value.
    address[piece_index] = static_cast<std::uint16_t>(value);
    // 6.9. Increase pieceIndex by 1.
    ++piece_index;
  }
  // 7. If compress is non-null, then:
  if (compress) {
    // 7.1. Let swaps be pieceIndex − compress.
    std::size_t swaps = piece_index - *compress;
    // 7.2. Set pieceIndex to 7.
    piece_index = 7;
    // 7.3. While pieceIndex is not 0 and swaps is greater than 0, swap ...
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    // 8. Otherwise, if compress is null and pieceIndex is not 8, IPv6-too-few-pieces validation error, return failure.
    return "IPv6-too-few-pieces";
  }
  // 9. Return address.
  return nullptr;
}

// https://url.spec.whatwg.org/#find-the-ipv6-address-compressed-piece-index
std::optional<std::size_t> find_compressed_piece_index(const Ipv6Address& address) noexcept {
  // 1-4.
  std::optional<std::size_t> longest_index;
  std::size_t longest_size = 1;
  std::optional<std::size_t> found_index;
  std::size_t found_size = 0;
  // 5. For each pieceIndex of address's pieces's indices:
  for (std::size_t piece_index = 0; piece_index < 8; ++piece_index) {
    if (address[piece_index] != 0) {
      if (found_size > longest_size) {
        longest_index = found_index;
        longest_size = found_size;
      }
      found_index.reset();
      found_size = 0;
    } else {
      if (!found_index) found_index = piece_index;
      ++found_size;
    }
  }
  // 6. If foundSize is greater than longestSize, then set longestIndex to foundIndex.
  if (found_size > longest_size) longest_index = found_index;
  // 7. Return longestIndex.
  return longest_index;
}

// https://url.spec.whatwg.org/#concept-ipv6-serializer
void serialize_ipv6(std::string& out, const Ipv6Address& address) {
  // 2. Let compress be the result of finding the IPv6 address compressed piece index given address.
  const auto compress = find_compressed_piece_index(address);
  // 3. Let ignore0 be false.
  bool ignore0 = false;
  // 4. For each pieceIndex of address's pieces's indices:
  for (std::size_t piece_index = 0; piece_index < 8; ++piece_index) {
    if (ignore0 && address[piece_index] == 0) continue;
    ignore0 = false;
    if (compress == piece_index) {
      out += piece_index == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    char digits[4];
    int n = 0;
    unsigned value = address[piece_index];
    do {
      digits[n++] = "0123456789abcdef"[value & 0xF];
      value >>= 4;
    } while (value != 0);
    while (n > 0) out.push_back(digits[--n]);
    if (piece_index != 7) out.push_back(':');
  }
}

// https://url.spec.whatwg.org/#concept-opaque-host-parser
const char* append_opaque_host(std::string& out, std::string_view input) {
  // 1. If input contains a forbidden host code point, host-invalid-code-point validation error, return failure.
  for (char c : input) {
    if (kForbiddenHost[static_cast<unsigned char>(c)]) return "host-invalid-code-point";
  }
  // 2-3. (validation errors only)
  // 4. Return the result of running UTF-8 percent-encode on input using the C0 control percent-encode set.
  append_encoded(out, input, kC0ControlSet);
  return nullptr;
}

struct UidnaCloser {
  void operator()(UIDNA* idna) const noexcept { uidna_close(idna); }
};

// One UTS #46 processor with the URL Standard's flags. ICU's IDNA objects are immutable once
// opened and safe to share between threads.
const UIDNA* url_idna() noexcept {
  static const std::unique_ptr<UIDNA, UidnaCloser> idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    // CheckHyphens=false, CheckBidi=true, CheckJoiners=true, UseSTD3ASCIIRules=false,
    // Transitional_Processing=false.
    UIDNA* opened = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                        UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                    &status);
    return std::unique_ptr<UIDNA, UidnaCloser>(U_SUCCESS(status) ? opened : nullptr);
  }();
  return idna.get();
}

// NOTE: ICU reports the checks that beStrict=false turns off (CheckHyphens, VerifyDnsLength);
// those errors are ignored here.
constexpr std::uint32_t kIgnoredErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                         UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                         UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// ToASCII for a domain with a label that ICU's Punycode encoder refuses: past 1,000 UTF-16 code
// units (its algorithm is quadratic), where ICU's ToASCII stops with U_INPUT_TOO_LONG_ERROR,
// while the Standard's ToASCII runs with VerifyDnsLength false and has no length limit. ICU's
// ToUnicode runs the same mapping and validity checks without encoding; the labels of the mapped
// domain are then written here, an ASCII label as it is and any other in Punycode.
bool unicode_to_ascii_by_labels(std::string_view domain, std::int32_t length, std::string& result) {
  UErrorCode status = U_ZERO_ERROR;
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  // Preflighting: no output, only the errors.
  uidna_nameToUnicodeUTF8(url_idna(), domain.data(), length, nullptr, 0, &info, &status);
  if ((U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) || (info.errors & ~kIgnoredErrors) != 0) return false;
  // The mapping step of UTS #46, the one ToUnicode ran: ICU's "uts46" normalization.
  status = U_ZERO_ERROR;
  const icu::Normalizer2* mapping = icu::Normalizer2::getInstance(nullptr, "uts46", UNORM2_COMPOSE, status);
  if (U_FAILURE(status)) return false;
  const icu::UnicodeString mapped =
      mapping->normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(domain.data(), length)), status);
  if (U_FAILURE(status) || mapped.isBogus()) return false;
  result.clear();
  std::u32string code_points;
  for (std::int32_t start = 0;;) {
    std::int32_t end = mapped.indexOf(u'.', start);
    if (end < 0) end = mapped.length();
    bool ascii = true;
    for (std::int32_t i = start; i < end; ++i) ascii = ascii && mapped[i] < 0x80;
    if (ascii) {
      for (std::int32_t i = start; i < end; ++i) result.push_back(static_cast<char>(mapped[i]));
    } else {
      // ToUnicode found no lone surrogate, so every code point reads whole.
      code_points.clear();
      for (std::int32_t i = start; i < end; i = mapped.moveIndex32(i, 1)) {
        code_points.push_back(static_cast<char32_t>(mapped.char32At(i)));
      }
      result += "xn--";
      if (!append_punycode(result, code_points)) return false;
    }
    if (end == mapped.length()) return true;
    result.push_back('.');
    start = end + 1;
  }
}

// https://url.spec.whatwg.org/#concept-domain-to-ascii (domain parser ToASCII, beStrict false)
bool unicode_to_ascii(std::string_view domain, std::string& result) {
  const UIDNA* idna = url_idna();
  const auto length = icu_count(domain.size());
  if (idna == nullptr || !length) return false;
  std::string output(std::min(domain.size() * 4 + 64, kMaxIcuCount), '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const std::int32_t written = uidna_nameToASCII_UTF8(idna, domain.data(), *length, output.data(),
                                                        static_cast<std::int32_t>(output.size()), &info, &status);
    if (written < 0) return false;
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      if (!icu_count(static_cast<std::size_t>(written))) return false;
      output.assign(static_cast<std::size_t>(written), '\0');
      continue;
    }
    if (status == U_INPUT_TOO_LONG_ERROR) return unicode_to_ascii_by_labels(domain, *length, result);
    if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0) return false;
    result.assign(output.data(), static_cast<std::size_t>(written));
    return true;
  }
  return false;
}

// https://url.spec.whatwg.org/#concept-domain-parser with beStrict false, then the host parser's
// steps 7-9: the domain, or the IPv4 address it ends in, appended to out.
const char* append_domain(std::string& out, std::string_view domain) {
  std::string result;
  // 3. If domain is an ASCII string, then set result to domain, lowercased.
  if (is_ascii(domain)) {
    result.reserve(domain.size());
    for (char c : domain) result.push_back(ascii_lower(c));
  } else if (!unicode_to_ascii(domain, result)) {
    // 4. Otherwise: set result to the result of domain parser ToASCII; failure is failure.
    return "domain-to-ASCII";
  }
  // 5. If result is the empty string, then return failure.
  if (result.empty()) return "domain-to-ASCII";
  // 6. If result contains a forbidden domain code point, then return failure.
  for (char c : result) {
    if (kForbiddenDomain[static_cast<unsigned char>(c)]) return "domain-invalid-code-point";
  }
  // Host parser 8. If asciiDomain ends in a number, then return the result of IPv4 parsing asciiDomain.
  if (ends_in_a_number(result)) {
    std::uint32_t address = 0;
    if (const char* error = parse_ipv4(result, address)) return error;
    serialize_ipv4(out, address);
    return nullptr;
  }
  // Host parser 9. Return asciiDomain.
  out += result;
  return nullptr;
}

}  // namespace

// https://url.spec.whatwg.org/#concept-host-parser
const char* append_parsed_host(std::string& out, std::string_view input, bool is_opaque) {
  // 1. If input starts with U+005B ([), then:
  if (!input.empty() && input.front() == '[') {
    // 1.1. If input does not end with U+005D (]), IPv6-unclosed validation error, return failure.
    if (input.size() < 2 || input.back() != ']') return "IPv6-unclosed";
    // 1.2. Return the result of IPv6 parsing input with its leading [ and trailing ] removed.
    Ipv6Address address{};
    if (const char* error = parse_ipv6(input.substr(1, input.size() - 2), address)) return error;
    out.push_back('[');
    serialize_ipv6(out, address);
    out.push_back(']');
    return nullptr;
  }
  // 2. If isOpaque is true, then return the result of opaque-host parsing input.
  if (is_opaque) return append_opaque_host(out, input);
  // 3. Assert: input is not the empty string.
  // NOTE: a fast path for the common host: ASCII, lower case, no percent sign and no dot-number
  // ending. It writes the host in place; the general path below gives the same bytes.
  bool plain = true;
  for (char c : input) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 || b == '%' || (b >= 'A' && b <= 'Z') || kForbiddenDomain[b]) {
      plain = false;
      break;
    }
  }
  if (plain && !input.empty() && !ends_in_a_number(input)) {
    out += input;
    return nullptr;
  }
  // 5. Let domain be the result of running UTF-8 decode without BOM on the percent-decoding of input.
  // NOTE: the domain parser sees the decoded bytes; invalid UTF-8 becomes U+FFFD inside ICU,
  // which UTS #46 disallows, so such a host fails as the Standard's note says.
  const std::string domain = percent_decode(input);
  // 6-9. The domain parser, then the IPv4 parser when the domain ends in a number.
  return append_domain(out, domain);
}

}  // namespace weburl::detail
