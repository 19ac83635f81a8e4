#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "pattern_string.h"

namespace weburl::pattern {

std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t index) {
  // ICU's macro counts in int32_t: it reads only the window a code point can take.
  const std::string_view window = text.substr(index, 4);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(window.data());
  const auto length = static_cast<std::int32_t>(window.size());
  std::int32_t offset = 0;
  UChar32 c = 0;
  U8_NEXT(bytes, offset, length, c);
  if (c < 0) c = 0xFFFD;
  return {static_cast<char32_t>(c), static_cast<std::size_t>(offset)};
}

// https://urlpattern.spec.whatwg.org/#is-a-valid-name-code-point
bool is_valid_name_code_point(char32_t code_point, bool first) {
  const auto c = static_cast<UChar32>(code_point);
  // 1. If first is true return whether code point is in IdentifierStart (ID_Start, "$", "_").
  if (first) return c == '$' || c == '_' || u_hasBinaryProperty(c, UCHAR_ID_START);
  // 2. Otherwise IdentifierPart (ID_Continue, "$", U+200C ZWNJ, U+200D ZWJ).
  return c == '$' || c == 0x200C || c == 0x200D || u_hasBinaryProperty(c, UCHAR_ID_CONTINUE);
}

namespace {

// https://urlpattern.spec.whatwg.org/#tokenizer
class Tokenizer {
 public:
  Tokenizer(std::string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  telmi::expected<std::vector<Token>, PatternError> run();

 private:
  // https://urlpattern.spec.whatwg.org/#get-the-next-code-point
  void get_next_code_point() {
    const auto [c, length] = code_point_at(input_, next_index_);
    code_point_ = c;
    next_index_ += length;
  }
  // https://urlpattern.spec.whatwg.org/#seek-and-get-the-next-code-point
  void seek_and_get_next_code_point(std::size_t index) {
    next_index_ = index;
    get_next_code_point();
  }
  // https://urlpattern.spec.whatwg.org/#add-a-token
  void add_token(TokenType type, std::size_t next_position, std::size_t value_position, std::size_t value_length) {
    tokens_.push_back(Token{type, index_, input_.substr(value_position, value_length)});
    index_ = next_position;
  }
  // https://urlpattern.spec.whatwg.org/#add-a-token-with-default-length
  void add_token_with_default_length(TokenType type, std::size_t next_position, std::size_t value_position) {
    add_token(type, next_position, value_position, next_position - value_position);
  }
  // https://urlpattern.spec.whatwg.org/#add-a-token-with-default-position-and-length
  void add_token_with_default_position_and_length(TokenType type) {
    add_token_with_default_length(type, next_index_, index_);
  }
  // https://urlpattern.spec.whatwg.org/#process-a-tokenizing-error
  bool process_tokenizing_error(std::size_t next_position, std::size_t value_position) {
    // 1. If tokenizer's policy is "strict", then throw a TypeError.
    if (policy_ == TokenizePolicy::Strict) return false;
    // 3. Run add a token with default length given tokenizer, "invalid-char", next position, and value position.
    add_token_with_default_length(TokenType::InvalidChar, next_position, value_position);
    return true;
  }

  std::string_view input_;
  TokenizePolicy policy_;
  std::vector<Token> tokens_;
  std::size_t index_ = 0;
  std::size_t next_index_ = 0;
  char32_t code_point_ = 0;
};

telmi::expected<std::vector<Token>, PatternError> Tokenizer::run() {
  const auto error = [](const char* what) { return telmi::unexpected(PatternError{what}); };
  const std::size_t length = input_.size();
  // 4. While tokenizer's index is less than tokenizer's input's code point length:
  while (index_ < length) {
    // 4.1. Run seek and get the next code point given tokenizer and tokenizer's index.
    seek_and_get_next_code_point(index_);
    // 4.2. If tokenizer's code point is U+002A (*): add an "asterisk" token.
    if (code_point_ == '*') {
      add_token_with_default_position_and_length(TokenType::Asterisk);
      continue;
    }
    // 4.3. If tokenizer's code point is U+002B (+) or U+003F (?): add an "other-modifier" token.
    if (code_point_ == '+' || code_point_ == '?') {
      add_token_with_default_position_and_length(TokenType::OtherModifier);
      continue;
    }
    // 4.4. If tokenizer's code point is U+005C (\):
    if (code_point_ == '\\') {
      // 4.4.1. If tokenizer's index is equal to tokenizer's input's code point length − 1: error.
      if (index_ == length - 1) {
        if (!process_tokenizing_error(next_index_, index_)) return error("a pattern ends in a backslash");
        continue;
      }
      // 4.4.2-4.4.4. Let escaped index be next index; get the next code point; add an "escaped-char" token.
      const std::size_t escaped_index = next_index_;
      get_next_code_point();
      add_token_with_default_length(TokenType::EscapedChar, next_index_, escaped_index);
      continue;
    }
    // 4.5. If tokenizer's code point is U+007B ({): add an "open" token.
    if (code_point_ == '{') {
      add_token_with_default_position_and_length(TokenType::Open);
      continue;
    }
    // 4.6. If tokenizer's code point is U+007D (}): add a "close" token.
    if (code_point_ == '}') {
      add_token_with_default_position_and_length(TokenType::Close);
      continue;
    }
    // 4.7. If tokenizer's code point is U+003A (:):
    if (code_point_ == ':') {
      // 4.7.1-4.7.2. Let name position and name start be tokenizer's next index.
      std::size_t name_position = next_index_;
      const std::size_t name_start = name_position;
      // 4.7.3. While name position is less than tokenizer's input's code point length:
      while (name_position < length) {
        seek_and_get_next_code_point(name_position);
        const bool first_code_point = name_position == name_start;
        if (!is_valid_name_code_point(code_point_, first_code_point)) break;
        name_position = next_index_;
      }
      // 4.7.4. If name position is less than or equal to name start: tokenizing error.
      if (name_position <= name_start) {
        if (!process_tokenizing_error(name_start, index_)) return error("a name group has no name");
        continue;
      }
      // 4.7.5. Add a "name" token.
      add_token_with_default_length(TokenType::Name, name_position, name_start);
      continue;
    }
    // 4.8. If tokenizer's code point is U+0028 (():
    if (code_point_ == '(') {
      // 4.8.1-4.8.4. Let depth be 1, regexp position and regexp start be next index, error be false.
      int depth = 1;
      std::size_t regexp_position = next_index_;
      const std::size_t regexp_start = regexp_position;
      bool failed = false;
      // 4.8.5. While regexp position is less than tokenizer's input's code point length:
      while (regexp_position < length) {
        // 4.8.5.1. Run seek and get the next code point given tokenizer and regexp position.
        seek_and_get_next_code_point(regexp_position);
        // 4.8.5.2. If tokenizer's code point is not an ASCII code point: error.
        if (code_point_ >= 0x80) {
          failed = true;
          break;
        }
        // 4.8.5.3. If regexp position equals regexp start and code point is U+003F (?): error.
        if (regexp_position == regexp_start && code_point_ == '?') {
          failed = true;
          break;
        }
        // 4.8.5.4. If tokenizer's code point is U+005C (\):
        if (code_point_ == '\\') {
          // 4.8.5.4.1. If regexp position equals length − 1: error.
          if (regexp_position == length - 1) {
            failed = true;
            break;
          }
          // 4.8.5.4.2-4.8.5.4.3. Get the next code point; a non-ASCII one is an error.
          get_next_code_point();
          if (code_point_ >= 0x80) {
            failed = true;
            break;
          }
          // 4.8.5.4.4. Set regexp position to tokenizer's next index, and continue.
          regexp_position = next_index_;
          continue;
        }
        // 4.8.5.5. If tokenizer's code point is U+0029 ()):
        if (code_point_ == ')') {
          --depth;
          if (depth == 0) {
            regexp_position = next_index_;
            break;
          }
        } else if (code_point_ == '(') {
          // 4.8.5.6. Otherwise if tokenizer's code point is U+0028 (():
          ++depth;
          // 4.8.5.6.2. If regexp position equals length − 1: error.
          if (regexp_position == length - 1) {
            failed = true;
            break;
          }
          // 4.8.5.6.3-4.8.5.6.6. A group inside a regexp must begin with "?" (no capturing groups).
          const std::size_t temporary_position = next_index_;
          get_next_code_point();
          if (code_point_ != '?') {
            failed = true;
            break;
          }
          next_index_ = temporary_position;
        }
        // 4.8.5.7. Set regexp position to tokenizer's next index.
        regexp_position = next_index_;
      }
      if (failed) {
        if (!process_tokenizing_error(regexp_start, index_)) return error("a regexp group is invalid");
        continue;
      }
      // 4.8.7. If depth is not zero: tokenizing error.
      if (depth != 0) {
        if (!process_tokenizing_error(regexp_start, index_)) return error("a regexp group is not closed");
        continue;
      }
      // 4.8.8-4.8.9. Let regexp length be regexp position − regexp start − 1; zero is an error.
      const std::size_t regexp_length = regexp_position - regexp_start - 1;
      if (regexp_length == 0) {
        if (!process_tokenizing_error(regexp_start, index_)) return error("a regexp group is empty");
        continue;
      }
      // 4.8.10. Add a "regexp" token.
      add_token(TokenType::Regexp, regexp_position, regexp_start, regexp_length);
      continue;
    }
    // 4.9. Add a "char" token.
    add_token_with_default_position_and_length(TokenType::Char);
  }
  // 5. Add an "end" token.
  add_token_with_default_length(TokenType::End, index_, index_);
  // 6. Return tokenizer's token list.
  return std::move(tokens_);
}

}  // namespace

telmi::expected<std::vector<Token>, PatternError> tokenize(std::string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

}  // namespace weburl::pattern
