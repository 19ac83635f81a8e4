/*
 * Turns a command's result into the bytes and headers a page receives. Both roads write values
 * through json_text, so text that is not UTF-8 cannot make either throw.
 */
#include "ipc/answer.h"

#include "ipc/decode.h"

namespace shell::ipc {

std::string json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

SchemeAnswer scheme_answer(const Answer& answer) {
  if (answer) return SchemeAnswer{200, json_text(*answer)};
  return SchemeAnswer{400, json_text(Json(answer.error()))};
}

std::string message_answer(const Answer& answer) {
  // The value is already JSON text, so it is spliced in unquoted: 5 gives {"ok":true,"value":5},
  // and the failure `no` gives {"ok":false,"value":"no"}.
  std::string text = answer ? R"({"ok":true,"value":)" : R"({"ok":false,"value":)";
  text += answer ? json_text(*answer) : json_text(Json(answer.error()));
  text += '}';
  return text;
}

HeaderList cors_headers(std::optional<std::string_view> origin) {
  HeaderList headers;
  // Without an Origin the allow header is left out; Vary is sent regardless, because the answer
  // depends on that header.
  if (origin && !origin->empty()) headers.emplace_back("Access-Control-Allow-Origin", std::string(*origin));
  headers.emplace_back("Vary", "Origin");
  headers.emplace_back("Access-Control-Allow-Methods", "POST");
  headers.emplace_back("Access-Control-Allow-Headers",
                       "Content-Type, " + std::string(kKeyHeader) + ", " + std::string(kCommandHeader));
  headers.emplace_back("Access-Control-Max-Age", "600");
  headers.emplace_back("Cache-Control", "no-store");
  return headers;
}

}  // namespace shell::ipc
