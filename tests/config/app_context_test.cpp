#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/app_context.h"
#include "embedded/shell_page_api_script.h"

namespace {

const config::AppContext& context() {
  static const config::AppContext built = config::build_app_context(config::build_local_content());
  return built;
}

std::vector<std::uint8_t> read_file(const char* path) {
  std::vector<std::uint8_t> bytes;
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return bytes;
  int c = 0;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
  std::fclose(f);
  return bytes;
}

TEST(AppContext, CarriesTheBuildTimeIdentity) {
  const auto& s = context().settings;
  EXPECT_EQ(s.product_name, "Telmi-marovi");
  EXPECT_EQ(s.version, "1.0.0");
  EXPECT_EQ(s.identifier, "io.telmi.desktop.marovi");
  EXPECT_EQ(s.frontend_dir, "../dist-stub");
  EXPECT_EQ(s.icons, (std::vector<std::string>{"desktop-icons/32x32.png", "desktop-icons/128x128.png",
                                               "desktop-icons/128x128@2x.png", "desktop-icons/icon.png",
                                               "desktop-icons/icon.ico"}));
  EXPECT_TRUE(s.expose_global_api);
  EXPECT_FALSE(s.use_gtk_app_id);
  EXPECT_FALSE(s.freeze_prototype);

  const auto& p = context().package;
  EXPECT_EQ(p.name, "Telmi-marovi");
  EXPECT_EQ(p.version, (config::SemanticVersion{1, 0, 0, "", ""}));
  EXPECT_EQ(p.version.to_string(), "1.0.0");
  EXPECT_EQ(p.authors, "Telmi");
  EXPECT_EQ(p.description, "Telmi desktop standalone \xE2\x80\x94 marovi");
  EXPECT_EQ(p.package_name, "telmi_marovi");

  ASSERT_EQ(context().global_api_scripts.size(), 1u);
  EXPECT_EQ(context().global_api_scripts[0], shell::embedded::shell_page_api_script());
  EXPECT_EQ(context().permissions.allowed.size(), 112u);
}

TEST(AppContext, DefaultIconIsTheDecodedSmallIcon) {
  const auto& px = context().default_icon.rgba;
  auto alpha = [&px](int x, int y) { return px[static_cast<std::size_t>(4 * (y * 32 + x) + 3)]; };
  // Outside the rounded corners nothing shows; the middle (the card) is fully opaque.
  for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}, {1, 0}, {0, 1}}) {
    EXPECT_EQ(alpha(x, y), 0) << x << "," << y;
  }
  for (auto [x, y] : {std::pair{16, 16}, {16, 0}, {0, 16}, {31, 16}, {16, 31}}) {
    EXPECT_EQ(alpha(x, y), 255) << x << "," << y;
  }
  // The card is light, the square around it dark.
  auto luminance = [&px](int x, int y) {
    std::size_t i = static_cast<std::size_t>(4 * (y * 32 + x));
    return px[i] + px[i + 1] + px[i + 2];
  };
  EXPECT_GT(luminance(20, 10), 600);
  EXPECT_LT(luminance(16, 2), 250);
}

TEST(LocalContent, GivesThePlaceholderPageAtEveryCallAndNothingElse) {
  const auto& content = context().local_content;
  ASSERT_EQ(content.entries().size(), 1u);
  EXPECT_EQ(content.entries()[0].path, "/index.html");
  const auto source = read_file(TELMI_PLACEHOLDER_PAGE_FILE);
  ASSERT_EQ(source.size(), 472u);
  // Stored compressed: the stored bytes are not the page itself.
  EXPECT_LT(content.entries()[0].stored.size(), source.size());

  for (int round = 0; round < 2; ++round) {
    auto page = content.get("/index.html");
    ASSERT_TRUE(page);
    EXPECT_EQ(*page, source);
  }
  for (const char* path : {"/", "", "index.html", "/index.html/", "/INDEX.HTML", "/index.htm", "/../index.html"}) {
    EXPECT_FALSE(content.get(path)) << path;
  }
  EXPECT_TRUE(content.policy_hashes("/index.html").empty());
}

TEST(LocalContent, ACorruptStoredPageGivesNothing) {
  static const std::uint8_t kGarbage[] = {0xff, 0x00, 0x13, 0x37, 0x42};
  const auto stored = config::build_local_content().entries()[0].stored;
  const config::LocalContent truncated{{{"/index.html", stored.first(stored.size() / 2)}}};
  EXPECT_FALSE(truncated.get("/index.html"));
  const config::LocalContent garbage{{{"/index.html", kGarbage}}};
  EXPECT_FALSE(garbage.get("/index.html"));
}

TEST(SemanticVersion, ParsesTheSemverGrammar) {
  struct Case {
    const char* text;
    bool ok;
  };
  for (const Case& c : {Case{"1.0.0", true}, {"0.0.0", true}, {"10.20.30", true}, {"1.0.0-alpha.1", true},
                        {"1.0.0+build.5", true}, {"1.0.0-rc.1+exp.sha.5114f85", true}, {"1.0", false},
                        {"1.0.0.14", false}, {"01.0.0", false}, {"1.0.0-01", false}, {"1.0.0-", false},
                        {"1.0.0+", false}, {"1..0", false}, {"a.b.c", false}, {"", false},
                        {"1.0.0-a..b", false}, {"99999999999999999999.0.0", false}}) {
    auto v = config::parse_semantic_version(c.text);
    EXPECT_EQ(v.has_value(), c.ok) << c.text;
    if (v) {
      EXPECT_EQ(v->to_string(), c.text);
    }
  }
  auto v = config::parse_semantic_version("2.3.4-beta.2+meta");
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, (config::SemanticVersion{2, 3, 4, "beta.2", "meta"}));
}

}  // namespace
