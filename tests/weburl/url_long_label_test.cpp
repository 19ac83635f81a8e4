// Hosts with a label longer than ICU's Punycode encoder takes (1,000 UTF-16 code units): the
// URL Standard's ToASCII has no length limit, so they encode like any other label.
#include <gtest/gtest.h>
#include <unicode/uidna.h>

#include <string>

#include "weburl/url.h"

namespace weburl {
namespace {

std::string repeat(std::string_view text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// ICU's ToUnicode with the URL Standard's options (domain to Unicode), failure as nullopt.
std::optional<std::string> to_unicode(std::string_view domain) {
  UErrorCode status = U_ZERO_ERROR;
  UIDNA* idna = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_UNICODE, &status);
  std::string out(domain.size() * 4 + 64, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  const int32_t written = uidna_nameToUnicodeUTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                                  static_cast<int32_t>(out.size()), &info, &status);
  uidna_close(idna);
  if (U_FAILURE(status) || info.errors != 0) return std::nullopt;
  out.resize(static_cast<std::size_t>(written));
  return out;
}

struct LongLabel {
  const char* what;
  std::string host;
  std::string hostname;  // "" for failure

  friend void PrintTo(const LongLabel& c, std::ostream* os) { *os << c.what; }
};

// The expected labels were encoded with Python's RFC 3492 codec, which has no length limit.
const std::string kA1000E = "xn--" + repeat("a", 1000) + "-uv0g";  // "a" x 1000 + "é"

std::vector<LongLabel> long_labels() {
  return {
      // 1,000 code units is the most ICU encodes itself; one more goes past it.
      {"999 a and é: 1,000 units", repeat("a", 999) + "é", "xn--" + repeat("a", 999) + "-ts0g"},
      {"1,000 a and é: 1,001 units", repeat("a", 1000) + "é", kA1000E},
      {"mapped before it is encoded", repeat("A", 1000) + "É", kA1000E},
      {"percent-encoded", repeat("a", 1000) + "%C3%A9", kA1000E},
      {"a deviation character stays", repeat("a", 1000) + "ß", "xn--" + repeat("a", 1000) + "-up2f"},
      // The limit counts UTF-16 code units: 501 code points outside the BMP are 1,002 of them.
      {"500 emoji: 1,000 units", repeat("😀", 500), "xn--e28h" + repeat("a", 499)},
      {"501 emoji: 1,002 units", repeat("😀", 501), "xn--e28h" + repeat("a", 500)},
      {"among other labels", "x." + repeat("a", 1000) + "é.münchen.xn--mnchen-3ya.de.",
       "x." + kA1000E + ".xn--mnchen-3ya.xn--mnchen-3ya.de."},
      {"split by ideographic full stops", "ü。" + repeat("a", 1000) + "é｡com", "xn--tda." + kA1000E + ".com"},
      {"several long labels", repeat("a", 1000) + "é." + repeat("a", 1000) + "é", kA1000E + "." + kA1000E},
      // The validity checks hold in a long label as in any other.
      {"a disallowed code point", repeat("a", 1000) + "\xEF\xBF\xBD", ""},
      {"a right-to-left letter in a left-to-right label", repeat("a", 1000) + "א" + "é", ""},
      {"a zero width joiner out of context", repeat("a", 1000) + "\u200D" + "é", ""},
      {"a leading combining mark", "\u0301" + repeat("a", 1000), ""},
      {"a forbidden domain code point after mapping", repeat("a", 1000) + "é<", ""},
      {"a long label beside an invalid Punycode label", repeat("a", 1000) + "é.xn--a", ""},
      // Punycode's integers stop at 2^31 - 1, where decoders stop: (0x20000 - 0x80) x 20,001 passes it.
      {"an encoding that passes Punycode's integers", repeat("a", 20000) + "\xF0\xA0\x80\x80", ""},
  };
}

class LongHostLabel : public ::testing::TestWithParam<LongLabel> {};

TEST_P(LongHostLabel, EncodesWithoutALengthLimit) {
  const LongLabel& c = GetParam();
  const auto url = parse("http://" + c.host + "/");
  if (c.hostname.empty()) {
    EXPECT_FALSE(url.has_value()) << url->href();
    return;
  }
  ASSERT_TRUE(url.has_value()) << url.error().message;
  EXPECT_EQ(url->hostname(), c.hostname);
  EXPECT_EQ(url->href(), "http://" + c.hostname + "/");
  EXPECT_EQ(parse(url->href())->href(), url->href());
  // Domain to Unicode reads back the mapped input (ICU decodes up to 2,000 code units a label).
  EXPECT_EQ(to_unicode(url->hostname()), to_unicode(percent_decode(c.host)));
}

INSTANTIATE_TEST_SUITE_P(Hosts, LongHostLabel, ::testing::ValuesIn(long_labels()),
                         [](const ::testing::TestParamInfo<LongLabel>& param_info) {
                           return "case" + std::to_string(param_info.index);
                         });

// Code points of many values, each many times, between ASCII letters: the order in which the
// encoder takes them differs from the order in which they stand.
TEST(LongHostLabel, ManyDistinctCodePointsReadBack) {
  std::string label;
  for (char32_t i = 0; i < 1100; ++i) {
    if (i % 2 == 0) {
      label.push_back(static_cast<char>('a' + i % 26));
    } else {
      const char32_t c = 0x4E00 + (i * 37) % 300;  // CJK ideographs, three UTF-8 bytes
      label += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                static_cast<char>(0x80 | (c & 0x3F))};
    }
  }
  const auto host = parse_host(label, false);
  ASSERT_TRUE(host.has_value()) << host.error().message;
  EXPECT_EQ(host->size(), 1805u);
  EXPECT_EQ(host->substr(0, 4), "xn--");
  EXPECT_EQ(to_unicode(*host), label);
}

// A long label beside a domain answers as that domain answers alone, label for label: the
// mapping, the checks and the encoding of the other labels are ICU's own.
TEST(LongHostLabel, LeavesTheOtherLabelsAsIcuWritesThem) {
  const std::string long_label = repeat("a", 1000) + "é";
  for (const char* domain :
       {"münchen.de", "MÜNCHEN.DE", "ｅｘａｍｐｌｅ.ü", "faß.de", "xn--mnchen-3ya.ü", "☕.example", "例え.テスト",
        "a。b．c｡ü", "ⅷ.ü", "mañana.com", "مثال.إختبار", "א1.ü", "क्‍ष.ü", "ab\u00ADcü", "😀.ü", "straße.ﬀ",
        // and domains that fail
        "1א.ü", "xn--8i7caa.ü", "xn--a.ü", "a\u200Db.ü", "\u0301a.ü", "ü\xEF\xBF\xBD", "ü..%80", "ü.a<b", "ü.xn--"}) {
    SCOPED_TRACE(domain);
    const auto alone = parse_host(domain, false);
    const auto beside = parse_host(long_label + "." + domain, false);
    ASSERT_EQ(alone.has_value(), beside.has_value()) << (alone ? *alone : alone.error().message);
    if (alone) {
      EXPECT_EQ(*beside, kA1000E + "." + *alone);
    }
  }
}

}  // namespace
}  // namespace weburl
