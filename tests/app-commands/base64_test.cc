#include <gtest/gtest.h>

#include "base64_lenient.h"

namespace telmi::update {
namespace {

// Both readings, into a buffer of their own and in place, must give the same answer.
std::string decoded(std::string_view text) {
  const auto bytes = decode_base64_lenient(text);
  std::string in_place(text);
  const auto over = decode_base64_lenient_in_place(in_place);
  const std::string copied = bytes ? std::string(bytes->begin(), bytes->end()) : "<bad>";
  EXPECT_EQ(over ? std::string(over->begin(), over->end()) : "<bad>", copied) << "in place: " << text;
  return copied;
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

// Long pieces take the wide road in blocks of 32 symbols; whatever stands where in them, the
// answer is the one the symbol-by-symbol rules give.
TEST(Base64Lenient, LongPiecesDecodeAsTheRulesSayWhereverTheOddByteStands) {
  std::string bytes(3000, '\0');
  unsigned x = 2463534242u;
  for (char& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<char>(x);
  }
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const auto group = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16 |
                       static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) text += kAlphabet[(group >> shift) & 63];
  }
  ASSERT_EQ(decoded(text), bytes);
  for (std::size_t at = 0; at < 200; ++at) {
    const auto with = [&](std::string_view odd) { return std::string(text).insert(at, odd); };
    EXPECT_EQ(decoded(with(" ")), bytes) << at;
    EXPECT_EQ(decoded(with("\r\n")), bytes) << at;
    EXPECT_EQ(decoded(with("=")), decoded(text.substr(0, at))) << at;
    EXPECT_EQ(decoded(with("-")), "<bad>") << at;
    EXPECT_EQ(decoded(with("\xc3\xa9")), "<bad>") << at;
    EXPECT_EQ(decoded(with(std::string_view("\0", 1))), "<bad>") << at;
  }
  for (std::size_t cut = text.size() - 70; cut <= text.size(); ++cut) {
    const std::string piece = text.substr(0, cut);
    EXPECT_EQ(decoded(piece), bytes.substr(0, cut * 6 / 8)) << cut;
  }
}

}  // namespace
}  // namespace telmi::update
