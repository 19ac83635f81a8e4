// The argument functions on a whole request: the command name and body come from the request.
#include <gtest/gtest.h>

#include "shell/request.h"

namespace {

// The webview reference refers to no live webview and the responder has no state behind it. That
// is enough here, because the tests only read from the request and do not answer it.
shell::Request request_with(std::string command, shell::Body body) {
  return shell::Request{std::move(command), std::move(body), shell::WebviewRef{}, {}, shell::Responder{nullptr}};
}

TEST(RequestArgs, TakeTheCommandNameAndBodyFromTheRequest) {
  const auto request = request_with("telmi_update_begin", shell::Json::parse(R"({"filename": "x.deb", "total": 5.0})"));
  EXPECT_EQ(shell::args::required_text(request, "filename").value(), "x.deb");
  EXPECT_EQ(shell::args::optional_u64(request, "total").error(),
            "invalid args `total` for command `telmi_update_begin`: invalid type: floating point `5.0`, expected u64");
  // An absent optional argument is a success that holds nothing, so `value()` can be called and
  // gives `nullopt`.
  EXPECT_EQ(shell::args::optional_text(request, "label").value(), std::nullopt);
}

// The bytes are never looked at as JSON. The optional `rate` fails as well, so a caller cannot
// mistake this payload for an argument left out.
TEST(RequestArgs, BytesPayloadFailsEveryPageArgument) {
  const auto request = request_with("telmi_open_app_window", std::vector<std::uint8_t>{1, 2, 3});
  EXPECT_EQ(shell::args::required_text(request, "url").error(),
            "invalid args `url` for command `telmi_open_app_window`: command telmi_open_app_window expected a value "
            "for key url but the IPC call used a bytes payload");
  EXPECT_FALSE(shell::args::optional_float(request, "rate"));
}

// The body is a valid empty object, so the failure can come only from the webview reference.
TEST(RequestArgs, NoCallingWindowWithoutALiveWebview) {
  const auto request = request_with("telmi_gate_open", shell::Json::object());
  const auto window = shell::args::calling_window(request);
  ASSERT_FALSE(window);
  EXPECT_EQ(window.error(), "the window no longer exists");
}

}  // namespace
