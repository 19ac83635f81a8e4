/*
 * Table tests for the sign-in address and language helpers: taking the path out of an address,
 * percent-encoding, building the session handoff address and recognising Persian language tags.
 * They call pure text functions and share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "signin/language.h"
#include "signin/url.h"
#include "telmi/build_settings.h"

namespace signin {
namespace {

TEST(PathOf, Table) {
  // Slashes that open the path collapse into one while later ones stay, and a "://" inside a query
  // still counts when the address has no scheme of its own.
  const std::string origin(telmi::settings::kPlatformOrigin);
  const std::pair<std::string, std::string> cases[] = {
      {std::string(telmi::settings::kBuiltinStartAddress), "/app/marovi?standalone=1&sv=1.0.0.14"},
      {origin, "/"},
      {origin + ":8443", "/"},
      {origin + "?x=1", "/?x=1"},
      {origin + "#top", "/#top"},
      {origin + "?x#y", "/?x#y"},
      {origin + "///a//b", "/a//b"},
      {"", "/"},
      {"://", "/"},
      {"  " + origin + "/p?q \n", "/p?q"},
      {"\xE2\x80\x83" + origin + "/p\xC2\xA0", "/p"},
      {"host.example/a", "/a"},
      {"host/x?next=https://other.example/deep/path", "/deep/path"},
      {"https://h/", "/"},
      {"https://h//", "/"},
  };
  for (const auto& [address, path] : cases) EXPECT_EQ(path_of(address), path) << '"' << address << '"';
}

TEST(PercentEncodeUnreserved, Table) {
  // The explicit length 3 in the last row keeps the leading zero byte, which would otherwise end
  // the string.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"+", "%2B"},
      {"%", "%25"},
      {" /?&=#", "%20%2F%3F%26%3D%23"},
      {"\xC3\xA9", "%C3%A9"},
      {std::string("\0\x7f\xff", 3), "%00%7F%FF"},
  };
  for (const auto& [text, encoded] : cases) EXPECT_EQ(percent_encode_unreserved(text), encoded);
}

TEST(SessionHandoffUrl, EncodesTicketAndNextPath) {
  EXPECT_EQ(session_handoff_url("ab+/=cd", "/app/marovi?standalone=1&sv=1.0.0.14"),
            std::string(telmi::settings::kPlatformOrigin) +
                "/api/sso/session?ticket=ab%2B%2F%3Dcd&next=%2Fapp%2Fmarovi%3Fstandalone%3D1%26sv%3D1.0.0.14");
}

TEST(IsPersianLanguage, Table) {
  // The literal is split before "fa" because a hex escape would take those letters as further
  // digits.
  for (const char* tag : {"fa", "FA", "Fa-AF", "pes_IR", "prs", "fa@latin", "per", "fas.UTF-8", " fa_IR \n",
                          "\xE2\x80\x83" "fa"}) {
    EXPECT_TRUE(is_persian_language(tag)) << tag;
  }
  for (const char* tag : {"farsi", "ir_FA", "", "-fa", "  ", "en", "f", "\xC3\xA9" "fa", "fa\xC3\xA9"}) {
    EXPECT_FALSE(is_persian_language(tag)) << tag;
  }
}

}  // namespace
}  // namespace signin
