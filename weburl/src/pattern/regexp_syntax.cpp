/*
 * Translates one regular expression in a single left-to-right pass over a byte cursor, appending
 * PCRE2 text as it goes. The entry function builds a Translator for the call, and its loop takes
 * one term at a time, handing escapes and bracketed classes to their own methods. These methods
 * share the cursor and an error string: a failure is recorded rather than thrown, the loops stop
 * when they next test it, and the output built so far is dropped. Code points taken from escapes
 * or class members mostly come out in hex form, so PCRE2 cannot read them as syntax.
 */
#include "regexp_syntax.h"

#include <cstdio>

#include "../code_points.h"
#include "pattern_string.h"

namespace weburl::pattern {
namespace {

// Characters that may follow a backslash as themselves, in or out of a class. "-" is not among
// them, so "\-" is accepted in a class, through kClassPunctuators, and rejected elsewhere.
constexpr std::string_view kSyntaxCharacters = "^$\\.*+?()[]{}|/";
// ClassSetReservedPunctuator, which "v" mode lets a class escape.
constexpr std::string_view kClassPunctuators = "&-!#%,:;<=>@`~";
// ClassSetSyntaxCharacter, which "v" mode does not allow unescaped inside a class.
constexpr std::string_view kClassSyntaxCharacters = "()[]{}/-\\|";
// ClassSetReservedDoublePunctuator ("&&" is the intersection operator when used as one).
constexpr std::string_view kDoublePunctuators = "&!#$%*+,.:;<=>?@^`~";

bool contains(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }
using detail::is_ascii_digit;
using detail::is_ascii_hex_digit;

// The value of hex digits already checked, held at 0x110000 once past U+10FFFF so that a long
// run cannot overflow (leading zeros still count for nothing).
char32_t hex_number(std::string_view digits) {
  // The check after each step keeps value at or below 0x10FFFF before the next multiplication, so
  // it stays far inside 32 bits. "0041" gives 4 * 16 + 1 = 65.
  char32_t value = 0;
  for (const char digit : digits) {
    value = value * 16 + static_cast<char32_t>(detail::hex_value(digit));
    if (value > 0x10FFFF) return 0x110000;
  }
  return value;
}

std::string code_point_escape(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "\\x{%X}", static_cast<unsigned>(c));
  return text;
}

class Translator {
 public:
  explicit Translator(std::string_view input) : in_(input) {}

  telmi::expected<std::string, PatternError> run() {
    std::string out;
    while (pos_ < in_.size() && error_.empty()) translate_term(out);
    // The error is tested before out is returned because a failing method may still have appended
    // text.
    if (!error_.empty()) return telmi::unexpected(PatternError{"invalid regular expression: " + error_});
    return out;
  }

 private:
  bool at_end() const { return pos_ >= in_.size(); }
  // Past the end this yields '\0', which equals no syntax character, so lookahead needs no bounds
  // check. A NUL byte in the input looks the same, so at_end() decides where the end matters.
  char peek(std::size_t ahead = 0) const { return pos_ + ahead < in_.size() ? in_[pos_ + ahead] : '\0'; }
  void fail(std::string what) {
    // The first message wins. Callers may carry on after a failure, and what they report later
    // must not hide the cause.
    if (error_.empty()) error_ = std::move(what);
  }

  // A character escape or class escape after "\", as PCRE2 text; in_class selects the rules
  // of ClassSetCharacter. Sets code_point when the escape stands for one code point.
  std::string translate_escape(bool in_class, char32_t* code_point) {
    ++pos_;  // the backslash
    if (at_end()) {
      fail("a backslash ends the expression");
      return {};
    }
    const char c = in_[pos_++];
    // Reports the value through code_point as well as the text, which lets translate_class compare
    // the ends of a range. Escapes such as \d bypass it and leave code_point untouched.
    const auto one = [&](char32_t value) {
      if (code_point != nullptr) *code_point = value;
      return code_point_escape(value);
    };
    switch (c) {
      case 'd': case 'D': case 'w': case 'W': case 's': case 'S': return std::string{'\\', c};
      // The same escape has two meanings: backspace in a class, a word boundary outside one.
      case 'b': return in_class ? one(0x08) : "\\b";
      case 'B':
        if (in_class) fail("\\B in a class");
        return "\\B";
      case 'f': return one(0x0C);
      case 'n': return one(0x0A);
      case 'r': return one(0x0D);
      case 't': return one(0x09);
      case 'v': return one(0x0B);
      case 'c':
        // The remainder maps both cases to one control character: 'J' is 74 and 'j' is 106, and
        // both leave 10, a line feed.
        if (detail::is_ascii_alpha(peek())) return one(static_cast<char32_t>(in_[pos_++] % 32));
        fail("\\c without a letter");
        return {};
      case '0':
        if (is_ascii_digit(peek())) fail("a legacy octal escape");
        return one(0);
      case 'x':
        if (is_ascii_hex_digit(peek()) && is_ascii_hex_digit(peek(1))) {
          const char32_t value = hex_number(in_.substr(pos_, 2));
          pos_ += 2;
          return one(value);
        }
        fail("\\x without two hex digits");
        return {};
      case 'u': {
        if (peek() == '{') {
          const auto close = in_.find('}', pos_);
          if (close == std::string_view::npos || close == pos_ + 1) {
            fail("a bad \\u{...} escape");
            return {};
          }
          // The digits are checked here because hex_number does no checking of its own.
          for (std::size_t i = pos_ + 1; i < close; ++i) {
            if (!is_ascii_hex_digit(in_[i])) {
              fail("a bad \\u{...} escape");
              return {};
            }
          }
          const char32_t value = hex_number(in_.substr(pos_ + 1, close - pos_ - 1));
          pos_ = close + 1;
          // hex_number's cap of 0x110000 lands here, however many digits were written.
          if (value > 0x10FFFF) fail("a \\u{...} escape past U+10FFFF");
          return one(value);
        }
        if (is_ascii_hex_digit(peek()) && is_ascii_hex_digit(peek(1)) && is_ascii_hex_digit(peek(2)) && is_ascii_hex_digit(peek(3))) {
          const char32_t value = hex_number(in_.substr(pos_, 4));
          pos_ += 4;
          return one(value);
        }
        fail("\\u without four hex digits");
        return {};
      }
      case 'p': case 'P': {
        const auto close = in_.find('}', pos_);
        if (peek() != '{' || close == std::string_view::npos) {
          fail("a bad property escape");
          return {};
        }
        std::string text = std::string{'\\', c} + std::string(in_.substr(pos_, close + 1 - pos_));
        pos_ = close + 1;
        return text;
      }
      case 'k': {
        const auto close = in_.find('>', pos_);
        if (in_class || peek() != '<' || close == std::string_view::npos) {
          fail("a bad named back-reference");
          return {};
        }
        std::string text = "\\k" + std::string(in_.substr(pos_, close + 1 - pos_));
        pos_ = close + 1;
        return text;
      }
      default: break;
    }
    if (!in_class && c >= '1' && c <= '9') {
      std::string text{'\\', c};
      while (is_ascii_digit(peek())) text.push_back(in_[pos_++]);
      return text;
    }
    if (contains(kSyntaxCharacters, c) || (in_class && contains(kClassPunctuators, c))) {
      return one(static_cast<unsigned char>(c));
    }
    fail(std::string("an unknown escape \\") + c);
    return {};
  }

  // One code point of the input as PCRE2 text.
  std::string take_code_point(char32_t* code_point) {
    const auto [c, length] = code_point_at(in_, pos_);
    pos_ += length;
    if (code_point != nullptr) *code_point = c;
    // Letters and digits stay readable. Anything else becomes hex, so "_" is written \x{5F} and no
    // punctuation can take on a meaning in a PCRE2 class.
    if (c < 0x80 && detail::is_ascii_alphanumeric(static_cast<int>(c))) return std::string(1, static_cast<char>(c));
    return code_point_escape(c);
  }

  // A ClassSetExpression after "[": PCRE2 text that matches one code point.
  std::string translate_class() {
    ++pos_;  // "["
    const bool negated = peek() == '^';
    if (negated) ++pos_;
    std::vector<std::string> operands;  // each matches one code point
    std::string simple;                  // plain members of a union, as a PCRE2 class body
    enum class Op { Union, Intersection, Subtraction } op = Op::Union;
    bool has_nested = false;
    while (error_.empty()) {
      if (at_end()) {
        fail("a class is not closed");
        return {};
      }
      const char c = peek();
      if (c == ']') {
        ++pos_;
        break;
      }
      // Tested before the general check for doubled punctuators, which also lists "&" and would
      // reject "&&".
      if ((c == '&' && peek(1) == '&') || (c == '-' && peek(1) == '-')) {
        const Op next = c == '&' ? Op::Intersection : Op::Subtraction;
        // An operation needs a left side, and one class cannot mix the two kinds: "[&&a]" and
        // "[a--b&&c]" both fail.
        if ((op != Op::Union && op != next) || (operands.empty() && simple.empty())) fail("a bad class set operation");
        // Members gathered so far become the first operand: "[abc--b]" pushes "[abc]" here. Later
        // items go straight to operands, so simple stays empty from then on.
        if (op == Op::Union && !simple.empty()) {
          if (!operands.empty()) fail("a class set operation after a union");
          operands.push_back("[" + simple + "]");
          simple.clear();
        }
        op = next;
        pos_ += 2;
        if (peek() == '&') fail("a reserved double punctuator");
        continue;
      }
      if (contains(kDoublePunctuators, c) && peek(1) == c) {
        fail("a reserved double punctuator");
        return {};
      }
      if (c == '[') {
        has_nested = true;
        // The recursive call starts on the inner "[" and leaves the cursor after its "]".
        operands.push_back(translate_class());
        continue;
      }
      if (op != Op::Union) {
        // An operand of an operation is a class, an escape or one character.
        std::string item = c == '\\' ? translate_escape(true, nullptr) : take_code_point(nullptr);
        operands.push_back("[" + item + "]");
        continue;
      }
      if (c != '\\' && contains(kClassSyntaxCharacters, c)) {
        fail(std::string("an unescaped '") + c + "' in a class");
        return {};
      }
      char32_t first = 0;
      std::string item = c == '\\' ? translate_escape(true, &first) : take_code_point(&first);
      // "--" is left for the operator test at the top of the loop. A "-" just before "]" is also
      // left, and is then rejected as unescaped.
      if (peek() == '-' && peek(1) != '-' && peek(1) != ']') {
        ++pos_;
        char32_t last = 0;
        std::string end = peek() == '\\' ? translate_escape(true, &last) : take_code_point(&last);
        if (last < first) fail("a class range out of order");
        item += "-" + end;
      }
      simple += item;
    }
    std::string body;
    if (op == Op::Union) {
      // Without nested classes the union is already a plain PCRE2 class, and negation is just a
      // leading "^".
      if (!has_nested) return std::string(negated ? "[^" : "[") + simple + "]";
      body = "(?:";
      // "[a[bc]d]" becomes (?:[ad]|[bc]): the plain members are gathered into one alternative,
      // placed first.
      bool first_alternative = true;
      if (!simple.empty()) {
        body += "[" + simple + "]";
        first_alternative = false;
      }
      for (const std::string& operand : operands) {
        if (!first_alternative) body += "|";
        body += operand;
        first_alternative = false;
      }
      body += ")";
    } else {
      // Catches an operator with nothing after it, as in "[a--]".
      if (operands.size() < 2) fail("a class set operation without an operand");
      body = "(?:";
      // Lookaheads consume nothing, so they all test the character that operands[0] then takes.
      // "[a-z--[aeiou]]" becomes (?:(?![aeiou])[a-z]), and "&&" uses (?= instead.
      for (std::size_t i = 1; i < operands.size(); ++i) body += (op == Op::Intersection ? "(?=" : "(?!") + operands[i] + ")";
      body += operands[0] + ")";
    }
    // The lookahead refuses what the body matches, then [\s\S] takes one character of any kind,
    // line breaks included.
    return negated ? "(?:(?!" + body + ")[\\s\\S])" : body;
  }

  // A quantifier "{n}", "{n,}" or "{n,m}" at pos_, if there is one.
  bool is_braced_quantifier() const {
    std::size_t i = pos_ + 1;
    const std::size_t start = i;
    while (i < in_.size() && is_ascii_digit(in_[i])) ++i;
    // At least one digit must come first, so "{2,}" passes and "{,3}" does not. The cursor is not
    // moved.
    if (i == start) return false;
    if (i < in_.size() && in_[i] == ',') {
      ++i;
      while (i < in_.size() && is_ascii_digit(in_[i])) ++i;
    }
    return i < in_.size() && in_[i] == '}';
  }

  // Each branch either moves the cursor or records an error, which is what makes run()'s loop end.
  void translate_term(std::string& out) {
    const char c = peek();
    if (c == '\\') {
      out += translate_escape(false, nullptr);
    } else if (c == '[') {
      out += translate_class();
    } else if (c == '(') {
      if (peek(1) == '?') {
        const std::string_view rest = in_.substr(pos_ + 2);
        // Lookbehind is tested before named groups because both begin with "<".
        const bool lookbehind = rest.starts_with("<=") || rest.starts_with("<!");
        const bool named = !lookbehind && rest.starts_with("<");
        // Anything else after "(?" is refused, so inline options such as "(?i)" never reach PCRE2.
        if (!(rest.starts_with(":") || rest.starts_with("=") || rest.starts_with("!") || lookbehind || named)) {
          fail("an unknown group kind");
          return;
        }
        if (named) {
          const auto close = rest.find('>');
          if (close == std::string_view::npos || close == 1) {
            fail("a bad group name");
            return;
          }
          out += "(?" + std::string(rest.substr(0, close + 1));
          // rest begins two bytes after the cursor. For "(?<ab>" close is 3, so the cursor moves 2
          // + 3 + 1 = 6 bytes, to the group's body.
          pos_ += 2 + close + 1;
          return;
        }
        // Just the opening is copied, "(?<=" or "(?:" for example. The body and its ")" are
        // handled as later terms.
        const std::size_t length = lookbehind ? 4 : 3;
        out += std::string(in_.substr(pos_, length));
        pos_ += length;
        return;
      }
      out.push_back('(');
      ++pos_;
    } else if (c == '{') {
      if (!is_braced_quantifier()) {
        fail("a lone '{'");
        return;
      }
      // is_braced_quantifier() has already seen the "}", so this search succeeds.
      const auto close = in_.find('}', pos_);
      out += std::string(in_.substr(pos_, close + 1 - pos_));
      pos_ = close + 1;
    } else if (c == '}' || c == ']') {
      // translate_class consumes the "]" of its own class, so one met here closes nothing.
      fail(std::string("a lone '") + c + "'");
    } else {
      // Copies the whole code point unchanged, which covers literals as well as ".", "*", "|" and
      // ")".
      const std::size_t length = code_point_at(in_, pos_).second;
      out += std::string(in_.substr(pos_, length));
      pos_ += length;
    }
  }

  // A view, not a copy: the caller's text must outlive the Translator.
  std::string_view in_;
  std::size_t pos_ = 0;
  // Empty means no failure so far; the loops use it as their stop flag.
  std::string error_;
};

}  // namespace

telmi::expected<std::string, PatternError> ecmascript_to_pcre2(std::string_view regexp) { return Translator(regexp).run(); }

}  // namespace weburl::pattern
