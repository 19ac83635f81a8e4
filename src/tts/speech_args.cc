#include "speech_args.h"

#include <cmath>

#include "signin/text.h"

namespace telmi::tts {

std::string_view cut_to_characters(std::string_view utf8, std::size_t max) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const bool starts_character = (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
    if (starts_character && characters++ == max) return utf8.substr(0, i);
  }
  return utf8;
}

bool is_only_white_space(std::string_view utf8) { return signin::trim_unicode_white_space(utf8).empty(); }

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
