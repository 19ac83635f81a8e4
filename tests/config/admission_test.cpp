#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <telmi/build_settings.h>

#include "config/permissions.h"
#include "weburl/url.h"

namespace {

using config::Caller;
using config::PermissionTables;

const PermissionTables& tables() {
  static const PermissionTables built = config::build_permission_tables();
  return built;
}

const std::string kPlatform{telmi::settings::kPlatformOrigin};
const std::string kSibling{telmi::settings::kSiblingPanelOrigin};
const std::string kDomain{telmi::settings::kPlatformDomain};
const std::string kSubdomains{telmi::settings::kPlatformSubdomainPattern};

// Which grants admitted a call, by their caller: "local" or the origin text of a remote entry.
std::vector<std::string> admitted_by(std::string_view command, std::string_view window, std::string_view webview,
                                     const std::optional<std::string>& address) {
  std::optional<weburl::Url> url;
  Caller caller{.local = true, .url = nullptr};
  if (address) {
    auto parsed = weburl::parse(*address);
    EXPECT_TRUE(parsed) << *address;
    if (!parsed) return {"unparsable"};
    url = std::move(*parsed);
    caller = Caller{.local = false, .url = &*url};
  }
  std::vector<std::string> sources;
  for (const config::CommandGrant* grant : tables().admit(command, window, webview, caller)) {
    if (const auto* remote = std::get_if<config::RemoteCaller>(&grant->caller)) {
      sources.push_back(remote->source);
    } else {
      sources.emplace_back("local");
    }
  }
  return sources;
}

using Sources = std::vector<std::string>;

struct AdmissionCase {
  std::string command;
  std::string window;
  std::string webview;
  std::optional<std::string> address;  // nullopt: a local caller
  Sources admitted_by;                 // empty: "not allowed by ACL"
};

TEST(Admission, WhoMayCallWhat) {
  const Sources platform = {kPlatform, kSubdomains};
  const Sources sibling = {kSibling, kSubdomains};
  const Sources local = {"local"};
  const Sources none = {};
  const std::string page = kPlatform + "/app/marovi?standalone=1&sv=1.0.0.14";
  const AdmissionCase cases[] = {
      // The main window on the panel's page: application and core names alike.
      {"telmi_window_ctl", "main", "main", page, platform},
      {"plugin:window|scale_factor", "main", "main", page, platform},
      {"plugin:tray|new", "main", "main", page, platform},
      {"fenu_devtools", "main", "main", page, platform},
      {"plugin:app|toolkit_version", "main", "main", page, platform},
      // ... with any path, query and fragment, and through its root.
      {"tts_speak", "main", "main", kPlatform + "/other/path?q=1&r=%20#frag", platform},
      {"tts_speak", "main", "main", kPlatform, platform},
      {"tts_speak", "main", "main", kPlatform + "/", platform},
      // The main window on the local content origin: the local entry only.
      {"telmi_signin_state", "main", "main", std::nullopt, local},
      {"plugin:path|join", "main", "main", std::nullopt, local},
      // Panel windows whose label the page chose.
      {"telmi_update_chunk", "telmi-vorta-3", "telmi-vorta-3", kSibling + "/game", sibling},
      {"telmi_update_chunk", "private-x", "private-x", page, platform},
      {"telmi_update_chunk", "telmi-vorta-", "telmi-vorta-", page, platform},
      {"telmi_update_chunk", "telmi-vorta", "telmi-vorta", page, none},
      {"telmi_update_chunk", "private", "private", page, none},
      {"tts_stop", "private-", "private-", "https://deep.sub." + kDomain + "/x", Sources{kSubdomains}},
      // The default panel label, another label, or one that differs from main in case.
      {"telmi_window_ctl", "telmi-game", "telmi-game", page, none},
      {"telmi_window_ctl", "telmi-game", "telmi-game", std::nullopt, none},
      {"telmi_window_ctl", "other", "other", page, none},
      {"telmi_window_ctl", "Main", "Main", page, none},
      {"telmi_window_ctl", "MAIN", "main", std::nullopt, none},
      // Only the window label counts: the grant names no webviews.
      {"telmi_window_ctl", "telmi-game", "main", page, none},
      {"telmi_window_ctl", "main", "telmi-game", page, platform},
      // Pages outside the three remote patterns.
      {"tts_speak", "main", "main", "http://" + kPlatform.substr(8) + "/app/marovi", none},
      {"tts_speak", "main", "main", "https://" + kDomain + "/", none},
      {"tts_speak", "main", "main", "https://other.example/", none},
      {"tts_speak", "main", "main", "https://evil" + kDomain + "/", none},
      {"tts_speak", "main", "main", "https://" + kPlatform.substr(8) + ".evil.example/", none},
      {"tts_speak", "main", "main", "wss://" + kPlatform.substr(8) + "/", none},
      // A constructor string without a port matches the default port only.
      {"tts_speak", "main", "main", kPlatform + ":8443/", none},
      {"tts_speak", "main", "main", kPlatform + ":443/", platform},
      // Names outside the table, in whatever spelling.
      {"plugin:window|close", "main", "main", page, none},
      {"plugin:window|set_title", "main", "main", std::nullopt, none},
      {"plugin:webview|create_webview_window", "main", "main", page, none},
      {"telmi_nothing", "main", "main", page, none},
      {"TTS_SPEAK", "main", "main", page, none},
      {"window|scale_factor", "main", "main", page, none},
      {"scale_factor", "main", "main", page, none},
      {"", "main", "main", page, none},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(admitted_by(c.command, c.window, c.webview, c.address), c.admitted_by)
        << c.command << " from window " << c.window << " on " << c.address.value_or("local content");
  }
}

TEST(Admission, EveryNameFromTheMainWindowAndNoneFromTheDefaultPanelLabel) {
  auto url = weburl::parse(kPlatform + "/app/marovi");
  ASSERT_TRUE(url);
  const Caller remote{.local = false, .url = &*url};
  const Caller local{.local = true, .url = nullptr};
  for (const auto& [name, grants] : tables().allowed) {
    EXPECT_EQ(tables().admit(name, "main", "main", remote).size(), 2u) << name;
    EXPECT_EQ(tables().admit(name, "main", "main", local).size(), 1u) << name;
    EXPECT_TRUE(tables().admit(name, "telmi-game", "telmi-game", remote).empty()) << name;
    EXPECT_TRUE(tables().admit(name, "telmi-game", "telmi-game", local).empty()) << name;
  }
}

TEST(Admission, GrantsComeBackInTableOrderAsPointersIntoTheTable) {
  auto url = weburl::parse(kSibling + "/");
  ASSERT_TRUE(url);
  const auto& grants = tables().allowed.at("tts_speak");
  auto admitted = tables().admit("tts_speak", "main", "main", Caller{.local = false, .url = &*url});
  ASSERT_EQ(admitted.size(), 2u);
  EXPECT_EQ(admitted[0], &grants[2]);
  EXPECT_EQ(admitted[1], &grants[3]);
  std::vector<const config::CommandGrant*> kept = admitted;
  EXPECT_EQ(kept, (std::vector<const config::CommandGrant*>{&grants[2], &grants[3]}));
}

TEST(Admission, ARemoteCallerWithoutAnAddressIsRefused) {
  EXPECT_TRUE(tables().admit("tts_speak", "main", "main", Caller{.local = false, .url = nullptr}).empty());
}

TEST(Admission, ADeniedNameIsRefusedEvenWhenAllowed) {
  PermissionTables edited = config::build_permission_tables();
  edited.denied.emplace("tts_speak", edited.allowed.at("tts_speak"));
  EXPECT_TRUE(edited.admit("tts_speak", "main", "main", Caller{.local = true}).empty());
  EXPECT_EQ(edited.admit("tts_stop", "main", "main", Caller{.local = true}).size(), 1u);
}

TEST(Admission, MoreGrantsThanFitInlineAreAllReturnedInOrder) {
  PermissionTables edited;
  std::vector<config::CommandGrant> many;
  for (int i = 0; i < 11; ++i) many.push_back(config::CommandGrant{config::LocalCaller{}, {*config::LabelGlob::compile("*")}, {}});
  edited.allowed.emplace("x", std::move(many));
  auto admitted = edited.admit("x", "w", "v", Caller{.local = true});
  const auto& stored = edited.allowed.at("x");
  ASSERT_EQ(admitted.size(), stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(admitted[i], &stored[i]) << i;
}

}  // namespace
