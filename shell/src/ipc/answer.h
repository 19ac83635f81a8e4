// How an answer travels back to the page on each road, and the headers of the scheme road.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/body.h"
#include "telmi/expected.h"

namespace shell::ipc {

using Answer = telmi::expected<Json, std::string>;

// JSON text that never fails: text that is not UTF-8 is written with replacement characters
// rather than ending the answer with an exception.
std::string json_text(const Json& value);

// The scheme road: status 200 carries a success value, 400 a failure text, both as JSON.
struct SchemeAnswer {
  int status = 200;
  std::string body;
};
SchemeAnswer scheme_answer(const Answer& answer);

// The message road: {"ok":true,"value":...} or {"ok":false,"value":"failure text"}.
std::string message_answer(const Answer& answer);

using HeaderList = std::vector<std::pair<std::string, std::string>>;
// CORS headers of every answer on the scheme road, preflights included. The page's own Origin
// is echoed, never "*", so that no other origin may read the answer.
HeaderList cors_headers(std::optional<std::string_view> origin);

}  // namespace shell::ipc
