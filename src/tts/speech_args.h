// What the speech client is told: the pure rules, apart from running it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telmi::tts {

inline constexpr std::size_t kMaxSpokenCharacters = 400;

// The first `max` Unicode scalar values of UTF-8 text (the whole text when shorter); never
// splits a character.
std::string_view cut_to_characters(std::string_view utf8, std::size_t max = kMaxSpokenCharacters);

// True when the text holds nothing but characters with the Unicode White_Space property.
bool is_only_white_space(std::string_view utf8);

// The engine's rate (-100..100 scale) for a page rate where 1.0 is normal speed, taken within
// 0.1 to 2.0, computed in single precision and rounded half away from zero.
int engine_rate(float rate);

// The primary part of a language tag: everything before its first "-" or "_".
std::string_view primary_language(std::string_view lang);

// The arguments after the program name for saying `text`.
std::vector<std::string> speak_arguments(std::string_view text, const std::optional<std::string>& lang, float rate);

}  // namespace telmi::tts
