#include "speech_args.h"

#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <cmath>
#include <memory>

namespace telmi::tts {

std::string_view cut_to_characters(std::string_view utf8, std::size_t max) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const bool starts_character = (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
    if (starts_character && characters++ == max) return utf8.substr(0, i);
  }
  return utf8;
}

bool is_only_white_space(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  UText* raw = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
  std::unique_ptr<UText, decltype(&utext_close)> text(raw, &utext_close);
  if (U_FAILURE(status)) return false;
  for (UChar32 c = utext_next32From(text.get(), 0); c != U_SENTINEL; c = utext_next32(text.get())) {
    if (!u_isUWhiteSpace(c)) return false;
  }
  return true;
}

int engine_rate(float rate) {
  float r = rate;
  if (!(r >= 0.1f)) r = 0.1f;  // also catches NaN, which no JSON number produces
  if (r > 2.0f) r = 2.0f;
  const float x = (r - 1.0f) * 100.0f;
  return static_cast<int>(std::lround(x));
}

std::string_view primary_language(std::string_view lang) {
  return lang.substr(0, lang.find_first_of("-_"));
}

std::vector<std::string> speak_arguments(std::string_view text, const std::optional<std::string>& lang, float rate) {
  std::vector<std::string> args{"-r", std::to_string(engine_rate(rate))};
  if (lang) {
    args.emplace_back("-l");
    args.emplace_back(primary_language(*lang));
  }
  // The text may begin with "-": after the marker the client takes it as text, not an option.
  args.emplace_back("--");
  args.emplace_back(text);
  return args;
}

}  // namespace telmi::tts
