#include <gtest/gtest.h>

#include "base64_lenient.h"

namespace telmi::update {
namespace {

std::string decoded(std::string_view text) {
  const auto bytes = decode_base64_lenient(text);
  if (!bytes) return "<bad>";
  return std::string(bytes->begin(), bytes->end());
}

TEST(Base64Lenient, DecodesTheRfc4648VectorsWithAndWithoutPadding) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},         {"Zg==", "f"},         {"Zm8=", "fo"},        {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"}, {"Zm9vYmE=", "fooba"}, {"Zm9vYmFy", "foobar"},
  };
  for (const auto& [text, bytes] : vectors) {
    EXPECT_EQ(decoded(text), bytes) << text;
    std::string bare = text;
    bare.erase(bare.find_last_not_of('=') + 1);
    EXPECT_EQ(decoded(bare), bytes) << bare;
  }
}

TEST(Base64Lenient, IsLenientWhereTheRulesSaySo) {
  EXPECT_EQ(decoded("Zm9v\r\nYmFy"), "foobar");
  EXPECT_EQ(decoded(" Zm 9v\tYm\nFy "), "foobar");
  EXPECT_EQ(decoded(" \n\t\r"), "");
  EXPECT_EQ(decoded("Zg=\xff-_!"), "f") << "everything after the first = is ignored";
  EXPECT_EQ(decoded("=Zm9v"), "");
  EXPECT_EQ(decoded("Z"), "") << "a lone last symbol gives nothing";
  EXPECT_EQ(decoded("Zh"), "f") << "low bits that complete no byte need not be zero";
  EXPECT_EQ(decoded("Zm9"), "fo");
  EXPECT_EQ(decoded("+/+/"), "\xfb\xff\xbf");
  const auto all = decode_base64_lenient("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=");
  ASSERT_TRUE(all);
  for (std::size_t i = 0; i < all->size(); ++i) EXPECT_EQ((*all)[i], i);
}

TEST(Base64Lenient, RefusesEveryOtherByte) {
  for (std::string_view text : std::initializer_list<std::string_view>{"Zm9v-A", "Zm9v_A", "Zm\v9v", "Zm\f9v", "Zm9v\xc3\xa9", "Zm9v.", std::string_view("Zm\0v", 4)}) {
    EXPECT_FALSE(decode_base64_lenient(text)) << text;
  }
}

}  // namespace
}  // namespace telmi::update
