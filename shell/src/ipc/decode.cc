/*
 * Checks and converts the three parts of a page's call in a fixed order: command name, content
 * type, body. The first part that fails ends the work with its error text, so a body is parsed
 * only once its kind is known. Nothing here keeps state between calls.
 */
#include "ipc/decode.h"

#include <algorithm>
#include <cctype>

#include "ipc/hex.h"
#include "ipc/json_text.h"

namespace shell::ipc {

namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The casts matter: std::tolower is undefined for negative values, which a plain char may hold for
// bytes above 0x7F.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The command travels percent-encoded in its header, since header values are bytes.
telmi::expected<std::string, std::string> command_name(std::optional<std::string_view> encoded) {
  if (!encoded || encoded->empty()) return telmi::unexpected(std::string("the call names no command"));
  std::string name;
  name.reserve(encoded->size());
  for (std::size_t i = 0; i < encoded->size(); ++i) {
    const char c = (*encoded)[i];
    if (c != '%') {
      name.push_back(c);
      continue;
    }
    // Both digits must lie inside the text, so a trailing `%4` yields -1 and is refused. In
    // `a%2Fb` the digits 2 and 15 give 2 * 16 + 15 = 47, a slash, and the index then skips them.
    const int high = i + 2 < encoded->size() ? hex_value(static_cast<unsigned char>((*encoded)[i + 1])) : -1;
    const int low = i + 2 < encoded->size() ? hex_value(static_cast<unsigned char>((*encoded)[i + 2])) : -1;
    if (high < 0 || low < 0) return telmi::unexpected(std::string("the command name is not percent-encoded"));
    name.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return name;
}

}  // namespace

telmi::expected<BodyKind, std::string> body_kind(std::optional<std::string_view> content_type) {
  if (!content_type) return telmi::unexpected(std::string("the call names no content type"));
  std::string_view essence = *content_type;
  // `application/json; charset=utf-8` is cut at the semicolon, and trimming then removes blanks
  // left around the type.
  if (const auto semicolon = essence.find(';'); semicolon != std::string_view::npos) {
    essence = essence.substr(0, semicolon);
  }
  essence = trim(essence);
  if (equals_ignoring_case(essence, kJsonType)) return BodyKind::Json;
  if (equals_ignoring_case(essence, kBytesType)) return BodyKind::Bytes;
  return telmi::unexpected("unknown content type `" + std::string(essence) + "`");
}

telmi::expected<Body, std::string> decode_body(BodyKind kind, std::span<const std::uint8_t> bytes) {
  if (kind == BodyKind::Bytes) return Body{std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
  // Must come before the parser, which refuses empty text as not JSON.
  if (bytes.empty()) return Body{Json::object()};
  auto value = parse_json_text(bytes, kMaxJsonNesting);
  // Excess depth gets its own message, so that a page can tell it from a syntax error.
  if (!value && value.error() == JsonTextError::TooDeep) {
    return telmi::unexpected("the arguments are nested more than " + std::to_string(kMaxJsonNesting) + " deep");
  }
  if (!value) return telmi::unexpected(std::string("the arguments are not valid JSON"));
  return Body{std::move(*value)};
}

telmi::expected<DecodedCall, std::string> decode_call(std::optional<std::string_view> command_header,
                                                      std::optional<std::string_view> content_type,
                                                      std::span<const std::uint8_t> body) {
  auto command = command_name(command_header);
  if (!command) return telmi::unexpected(std::move(command).error());
  auto kind = body_kind(content_type);
  if (!kind) return telmi::unexpected(std::move(kind).error());
  auto decoded = decode_body(*kind, body);
  if (!decoded) return telmi::unexpected(std::move(decoded).error());
  // Both results are moved out, which is sound only because each was checked above.
  return DecodedCall{std::move(*command), std::move(*decoded)};
}

}  // namespace shell::ipc
