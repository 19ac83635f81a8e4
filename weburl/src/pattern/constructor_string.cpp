// https://urlpattern.spec.whatwg.org/#constructor-string-parsing
#include "component.h"
#include "pattern_string.h"
#include "weburl/urlpattern.h"

namespace weburl {
namespace {

using pattern::Token;
using pattern::TokenType;

// https://urlpattern.spec.whatwg.org/#constructor-string-parser-state
enum class ParserState { Init, Protocol, Authority, Username, Password, Hostname, Port, Pathname, Search, Hash, Done };

// https://urlpattern.spec.whatwg.org/#constructor-string-parser
class ConstructorStringParser {
 public:
  ConstructorStringParser(std::string_view input, std::vector<Token> tokens) : input_(input), tokens_(std::move(tokens)) {}

  telmi::expected<UrlPatternInit, PatternError> run();

 private:
  std::optional<std::string>* component(ParserState state) {
    switch (state) {
      case ParserState::Protocol: return &result_.protocol;
      case ParserState::Username: return &result_.username;
      case ParserState::Password: return &result_.password;
      case ParserState::Hostname: return &result_.hostname;
      case ParserState::Port: return &result_.port;
      case ParserState::Pathname: return &result_.pathname;
      case ParserState::Search: return &result_.search;
      case ParserState::Hash: return &result_.hash;
      default: return nullptr;
    }
  }

  // https://urlpattern.spec.whatwg.org/#change-state
  void change_state(ParserState new_state, std::size_t skip) {
    using S = ParserState;
    const auto in = [](S s, std::initializer_list<S> set) {
      for (S member : set) {
        if (s == member) return true;
      }
      return false;
    };
    // 1. If parser's state is not "init", not "authority", and not "done", then set
    //    parser's result[parser's state] to the result of running make a component string.
    if (std::optional<std::string>* slot = component(state_)) *slot = make_component_string();
    // 2. If parser's state is not "init" and new state is not "done", then:
    if (state_ != S::Init && new_state != S::Done) {
      // 2.1. A hostname that the authority never reached becomes the empty string.
      if (in(state_, {S::Protocol, S::Authority, S::Username, S::Password}) &&
          in(new_state, {S::Port, S::Pathname, S::Search, S::Hash}) && !result_.hostname) {
        result_.hostname = "";
      }
      // 2.2. A pathname skipped over becomes "/" for a special scheme, "" otherwise.
      if (in(state_, {S::Protocol, S::Authority, S::Username, S::Password, S::Hostname, S::Port}) &&
          in(new_state, {S::Search, S::Hash}) && !result_.pathname) {
        result_.pathname = protocol_matches_a_special_scheme_ ? "/" : "";
      }
      // 2.3. A search skipped over becomes the empty string.
      if (in(state_, {S::Protocol, S::Authority, S::Username, S::Password, S::Hostname, S::Port, S::Pathname}) &&
          new_state == S::Hash && !result_.search) {
        result_.search = "";
      }
    }
    // 3-6. Set the state, skip tokens, and begin the next component there.
    state_ = new_state;
    token_index_ += skip;
    component_start_ = token_index_;
    token_increment_ = 0;
  }
  // https://urlpattern.spec.whatwg.org/#rewind
  void rewind() {
    token_index_ = component_start_;
    token_increment_ = 0;
  }
  // https://urlpattern.spec.whatwg.org/#rewind-and-set-state
  void rewind_and_set_state(ParserState state) {
    rewind();
    state_ = state;
  }
  // https://urlpattern.spec.whatwg.org/#get-a-safe-token
  const Token& safe_token(std::size_t index) const {
    if (index < tokens_.size()) return tokens_[index];
    return tokens_.back();
  }
  // https://urlpattern.spec.whatwg.org/#is-a-non-special-pattern-char
  bool is_non_special_pattern_char(std::size_t index, std::string_view value) const {
    const Token& token = safe_token(index);
    if (token.value != value) return false;
    return token.type == TokenType::Char || token.type == TokenType::EscapedChar || token.type == TokenType::InvalidChar;
  }
  // https://urlpattern.spec.whatwg.org/#is-a-protocol-suffix
  bool is_protocol_suffix() const { return is_non_special_pattern_char(token_index_, ":"); }
  // https://urlpattern.spec.whatwg.org/#next-is-authority-slashes
  bool next_is_authority_slashes() const {
    return is_non_special_pattern_char(token_index_ + 1, "/") && is_non_special_pattern_char(token_index_ + 2, "/");
  }
  // https://urlpattern.spec.whatwg.org/#is-an-identity-terminator
  bool is_identity_terminator() const { return is_non_special_pattern_char(token_index_, "@"); }
  // https://urlpattern.spec.whatwg.org/#is-a-password-prefix
  bool is_password_prefix() const { return is_non_special_pattern_char(token_index_, ":"); }
  // https://urlpattern.spec.whatwg.org/#is-a-port-prefix
  bool is_port_prefix() const { return is_non_special_pattern_char(token_index_, ":"); }
  // https://urlpattern.spec.whatwg.org/#is-a-pathname-start
  bool is_pathname_start() const { return is_non_special_pattern_char(token_index_, "/"); }
  // https://urlpattern.spec.whatwg.org/#is-a-search-prefix
  bool is_search_prefix() const {
    // 1. If is a non-special pattern char given parser, token index and "?", then return true.
    if (is_non_special_pattern_char(token_index_, "?")) return true;
    // 2. If the token's value is not "?", then return false.
    if (tokens_[token_index_].value != "?") return false;
    // 3-4. Let previous index be token index − 1; if it is less than 0, then return true.
    if (token_index_ == 0) return true;
    // 5-6. A "?" after a name, regexp, close or asterisk is a modifier, not a search prefix.
    const Token& previous = safe_token(token_index_ - 1);
    return previous.type != TokenType::Name && previous.type != TokenType::Regexp && previous.type != TokenType::Close &&
           previous.type != TokenType::Asterisk;
  }
  // https://urlpattern.spec.whatwg.org/#is-a-hash-prefix
  bool is_hash_prefix() const { return is_non_special_pattern_char(token_index_, "#"); }
  // https://urlpattern.spec.whatwg.org/#is-a-group-open
  bool is_group_open() const { return tokens_[token_index_].type == TokenType::Open; }
  // https://urlpattern.spec.whatwg.org/#is-a-group-close
  bool is_group_close() const { return tokens_[token_index_].type == TokenType::Close; }
  // https://urlpattern.spec.whatwg.org/#is-an-ipv6-open
  bool is_ipv6_open() const { return is_non_special_pattern_char(token_index_, "["); }
  // https://urlpattern.spec.whatwg.org/#is-an-ipv6-close
  bool is_ipv6_close() const { return is_non_special_pattern_char(token_index_, "]"); }
  // https://urlpattern.spec.whatwg.org/#make-a-component-string
  std::string make_component_string() const {
    const Token& token = tokens_[token_index_];
    const std::size_t start = safe_token(component_start_).index;
    return std::string(input_.substr(start, token.index - start));
  }
  // https://urlpattern.spec.whatwg.org/#compute-protocol-matches-a-special-scheme-flag
  telmi::expected<void, PatternError> compute_protocol_matches_a_special_scheme_flag() {
    auto protocol_component = pattern::compile_protocol_component(make_component_string());
    if (!protocol_component) return telmi::unexpected(std::move(protocol_component.error()));
    if (protocol_component->matches_a_special_scheme()) protocol_matches_a_special_scheme_ = true;
    return {};
  }

  std::string_view input_;
  std::vector<Token> tokens_;
  UrlPatternInit result_;
  std::size_t component_start_ = 0;
  std::size_t token_index_ = 0;
  std::size_t token_increment_ = 1;
  int group_depth_ = 0;
  int hostname_ipv6_bracket_depth_ = 0;
  bool protocol_matches_a_special_scheme_ = false;
  ParserState state_ = ParserState::Init;
};

telmi::expected<UrlPatternInit, PatternError> ConstructorStringParser::run() {
  using S = ParserState;
  // 2. While parser's token index is less than parser's token list size:
  while (token_index_ < tokens_.size()) {
    // 2.1. Set parser's token increment to 1.
    token_increment_ = 1;
    // 2.2. If the token's type is "end" then:
    if (tokens_[token_index_].type == TokenType::End) {
      // 2.2.1. In "init" no protocol terminator was found: a relative constructor string.
      if (state_ == S::Init) {
        rewind();
        if (is_hash_prefix()) {
          change_state(S::Hash, 1);
        } else if (is_search_prefix()) {
          change_state(S::Search, 1);
        } else {
          change_state(S::Pathname, 0);
        }
        token_index_ += token_increment_;
        continue;
      }
      // 2.2.2. In "authority" no "@" was found: there is no username or password.
      if (state_ == S::Authority) {
        rewind_and_set_state(S::Hostname);
        token_index_ += token_increment_;
        continue;
      }
      // 2.2.3-2.2.4. Run change state given parser, "done" and 0; break.
      change_state(S::Done, 0);
      break;
    }
    // 2.3. If the result of running is a group open given parser is true: skip the group.
    if (is_group_open()) {
      ++group_depth_;
      token_index_ += token_increment_;
      continue;
    }
    // 2.4. If parser's group depth is greater than 0:
    if (group_depth_ > 0) {
      if (is_group_close()) {
        --group_depth_;
      } else {
        token_index_ += token_increment_;
        continue;
      }
    }
    // 2.5. Switch on parser's state and run the associated steps:
    switch (state_) {
      case S::Init:
        if (is_protocol_suffix()) rewind_and_set_state(S::Protocol);
        break;
      case S::Protocol:
        if (is_protocol_suffix()) {
          if (auto computed = compute_protocol_matches_a_special_scheme_flag(); !computed) {
            return telmi::unexpected(std::move(computed.error()));
          }
          S next_state = S::Pathname;
          std::size_t skip = 1;
          if (next_is_authority_slashes()) {
            next_state = S::Authority;
            skip = 3;
          } else if (protocol_matches_a_special_scheme_) {
            next_state = S::Authority;
          }
          change_state(next_state, skip);
        }
        break;
      case S::Authority:
        if (is_identity_terminator()) {
          rewind_and_set_state(S::Username);
        } else if (is_pathname_start() || is_search_prefix() || is_hash_prefix()) {
          rewind_and_set_state(S::Hostname);
        }
        break;
      case S::Username:
        if (is_password_prefix()) {
          change_state(S::Password, 1);
        } else if (is_identity_terminator()) {
          change_state(S::Hostname, 1);
        }
        break;
      case S::Password:
        if (is_identity_terminator()) change_state(S::Hostname, 1);
        break;
      case S::Hostname:
        if (is_ipv6_open()) {
          ++hostname_ipv6_bracket_depth_;
        } else if (is_ipv6_close()) {
          --hostname_ipv6_bracket_depth_;
        } else if (is_port_prefix() && hostname_ipv6_bracket_depth_ == 0) {
          change_state(S::Port, 1);
        } else if (is_pathname_start()) {
          change_state(S::Pathname, 0);
        } else if (is_search_prefix()) {
          change_state(S::Search, 1);
        } else if (is_hash_prefix()) {
          change_state(S::Hash, 1);
        }
        break;
      case S::Port:
        if (is_pathname_start()) {
          change_state(S::Pathname, 0);
        } else if (is_search_prefix()) {
          change_state(S::Search, 1);
        } else if (is_hash_prefix()) {
          change_state(S::Hash, 1);
        }
        break;
      case S::Pathname:
        if (is_search_prefix()) {
          change_state(S::Search, 1);
        } else if (is_hash_prefix()) {
          change_state(S::Hash, 1);
        }
        break;
      case S::Search:
        if (is_hash_prefix()) change_state(S::Hash, 1);
        break;
      case S::Hash:
      case S::Done:
        break;
    }
    // 2.6. Increment parser's token index by parser's token increment.
    token_index_ += token_increment_;
  }
  // 3. If parser's result contains "hostname" and not "port", then set result["port"] to "".
  if (result_.hostname && !result_.port) result_.port = "";
  // 4. Return parser's result.
  return std::move(result_);
}

}  // namespace

// https://urlpattern.spec.whatwg.org/#parse-a-constructor-string
telmi::expected<UrlPatternInit, PatternError> parse_constructor_string(std::string_view input) {
  // 1. Let parser be a new constructor string parser whose token list is the result of
  //    running tokenize given input and "lenient".
  auto tokens = pattern::tokenize(input, pattern::TokenizePolicy::Lenient);
  if (!tokens) return telmi::unexpected(std::move(tokens.error()));
  return ConstructorStringParser(input, std::move(*tokens)).run();
}

}  // namespace weburl
