// https://url.spec.whatwg.org/#concept-basic-url-parser
//
// The URL record is written straight into its href buffer, component after component, which
// is the order in which the state machine produces them. The few steps that go back (the
// userinfo before a host, a host replaced in the file states, a path shortened) only ever touch
// the component at the end of the buffer, so they become a truncate and append.
#include <cstddef>
#include <optional>
#include <string>

#include "bounds.h"
#include "canonicalize.h"
#include "code_points.h"
#include "host.h"
#include "weburl/url.h"

namespace weburl {
namespace {

using namespace detail;

constexpr int kEof = -1;

enum class State {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

// https://url.spec.whatwg.org/#single-dot-path-segment
bool is_single_dot_segment(std::string_view s) noexcept {
  return s == "." || (s.size() == 3 && s[0] == '%' && s[1] == '2' && (s[2] | 0x20) == 'e');
}

// https://url.spec.whatwg.org/#double-dot-path-segment
bool is_double_dot_segment(std::string_view s) noexcept {
  const auto is_dot = [](std::string_view part) { return is_single_dot_segment(part); };
  switch (s.size()) {
    case 2: return s == "..";
    case 4: return (s[0] == '.' && is_dot(s.substr(1))) || (s[3] == '.' && is_dot(s.substr(0, 3)));
    case 6: return is_dot(s.substr(0, 3)) && is_dot(s.substr(3));
    default: return false;
  }
}

class BasicUrlParser {
 public:
  BasicUrlParser(std::string_view input, const Url* base) : input_(input), base_(base) {}
  // With a URL and a state override, as the setters and URL Pattern's canonicalization run it.
  BasicUrlParser(std::string_view input, Url url, State state_override)
      : input_(input), base_(nullptr), url_(std::move(url)), state_override_(state_override) {
    is_file_ = url_.scheme() == "file";
  }

  telmi::expected<Url, ParseError> run();

 private:
  std::string& out() noexcept { return url_.buffer; }
  Url::Offsets& o() noexcept { return url_.offsets; }
  int c() const noexcept {
    return pointer_ < size() ? static_cast<unsigned char>(input_[static_cast<std::size_t>(pointer_)]) : kEof;
  }
  std::ptrdiff_t size() const noexcept { return static_cast<std::ptrdiff_t>(input_.size()); }
  // "remaining" of the Standard: the code points after c.
  bool remaining_starts_with(char ch) const noexcept {
    return pointer_ + 1 < size() && input_[static_cast<std::size_t>(pointer_ + 1)] == ch;
  }
  std::string_view from_pointer() const noexcept { return input_.substr(static_cast<std::size_t>(pointer_)); }
  std::string_view buffer() const noexcept {
    return input_.substr(static_cast<std::size_t>(buffer_start_), static_cast<std::size_t>(pointer_ - buffer_start_));
  }
  bool is_special() const noexcept { return url_.offsets.special; }
  bool is_slash(int ch) const noexcept { return ch == '/' || (url_.offsets.special && ch == '\\'); }
  telmi::unexpected<ParseError> failure(const char* error) const { return telmi::unexpected(ParseError{error}); }
  // The end of the buffer as a component's offset, cut to 32 bits past the bounds.
  std::uint32_t offset_here() const noexcept { return static_cast<std::uint32_t>(url_.buffer.size()); }
  // A component's offset never passes the href's end, so a cut offset means an href past the
  // bounds: the parse fails here, and the cut offset is never read.
  telmi::expected<Url, ParseError> result() {
    if (url_.buffer.size() > kMaxUrlBytes) return failure(kTooLong);
    return std::move(url_);
  }

  void set_scheme_end(std::size_t scheme_end);
  void begin_authority();
  void set_credentials(std::string_view userinfo);
  const char* write_host(std::string_view input);
  void set_empty_host();
  void copy_base_authority();
  void copy_base_path();
  void copy_base_query();
  void end_host() noexcept;
  void shorten_path();
  void begin_query();
  void begin_fragment();
  void open_segment();
  void close_segment(int terminator);
  void finish();
  template <class IsStop>
  void append_run(const ByteSet& set, IsStop is_stop);

  std::string_view input_;
  const Url* base_;
  Url url_;
  std::ptrdiff_t pointer_ = 0;
  std::ptrdiff_t buffer_start_ = 0;
  std::size_t segment_start_ = std::string::npos;
  bool is_file_ = false;
  std::optional<State> state_override_;
};

void BasicUrlParser::set_scheme_end(std::size_t scheme_end) {
  const std::string_view scheme = std::string_view(out()).substr(0, scheme_end);
  // The ':' after the scheme is the buffer's last byte.
  const std::uint32_t after = offset_here();
  o().scheme_end = after - 1;
  o().special = is_special_scheme(scheme);
  is_file_ = scheme == "file";
  o().username_end = o().host_start = o().host_end = o().port_end = o().pathname_start = after;
}

void BasicUrlParser::begin_authority() {
  out() += "//";
  o().has_host = true;
  end_host();
  o().username_end = o().host_start = o().pathname_start;
}

// The host is the last component written; the path begins after it.
void BasicUrlParser::end_host() noexcept {
  const std::uint32_t end = offset_here();
  o().host_end = o().port_end = o().pathname_start = end;
}

// The userinfo percent-encoded, then "@" when there are credentials (the host follows).
void BasicUrlParser::set_credentials(std::string_view userinfo) {
  const auto colon = userinfo.find(':');
  const std::string_view username = userinfo.substr(0, colon);
  const std::string_view password = colon == std::string_view::npos ? std::string_view{} : userinfo.substr(colon + 1);
  append_encoded(out(), username, kUserinfoSet);
  o().username_end = offset_here();
  if (!password.empty()) {
    out().push_back(':');
    append_encoded(out(), password, kUserinfoSet);
  }
  if (!userinfo.empty() && (!username.empty() || !password.empty())) out().push_back('@');
  o().host_start = offset_here();
}

const char* BasicUrlParser::write_host(std::string_view input) {
  if (const char* error = append_parsed_host(out(), input, !is_special())) return error;
  end_host();
  return nullptr;
}

void BasicUrlParser::set_empty_host() {
  out().resize(o().scheme_end + 1);
  begin_authority();
}

void BasicUrlParser::copy_base_authority() {
  const Url::Offsets& b = base_->offsets;
  out().assign(base_->buffer, 0, b.port_end);
  o().has_host = b.has_host;
  o().username_end = b.username_end;
  o().host_start = b.host_start;
  o().host_end = b.host_end;
  o().port_end = b.port_end;
  o().port = b.port;
  o().pathname_start = b.port_end;
}

void BasicUrlParser::copy_base_path() {
  const Url::Offsets& b = base_->offsets;
  out().append(base_->buffer, b.pathname_start, b.search_start - b.pathname_start);
}

void BasicUrlParser::copy_base_query() {
  const Url::Offsets& b = base_->offsets;
  if (!b.has_query) return;
  o().search_start = offset_here();
  o().has_query = true;
  out().append(base_->buffer, b.search_start, b.hash_start - b.search_start);
}

// https://url.spec.whatwg.org/#shorten-a-urls-path
void BasicUrlParser::shorten_path() {
  // 1. Assert: url does not have an opaque path.
  // 2. Let path be url's path.
  const std::string_view path = std::string_view(out()).substr(o().pathname_start);
  // 3. If url's scheme is "file", path's size is 1, and path[0] is a normalized Windows drive
  //    letter, then return.
  if (is_file_ && path.size() == 3 && path[0] == '/' && is_normalized_windows_drive_letter(path.substr(1))) return;
  // 4. Remove path's last item, if any.
  const auto slash = path.rfind('/');
  if (slash != std::string_view::npos) out().resize(o().pathname_start + slash);
}

void BasicUrlParser::begin_query() {
  o().search_start = offset_here();
  o().has_query = true;
  out().push_back('?');
}

void BasicUrlParser::begin_fragment() {
  const std::uint32_t here = offset_here();
  if (!o().has_query) o().search_start = here;
  o().hash_start = here;
  o().has_fragment = true;
  out().push_back('#');
}

// A path segment is written in place after its "/"; the path state's buffer is what follows.
void BasicUrlParser::open_segment() {
  if (segment_start_ != std::string::npos) return;
  out().push_back('/');
  segment_start_ = out().size();
}

// The path state's steps for a c that ends the buffer (EOF, "/", "\" when special, "?", "#").
void BasicUrlParser::close_segment(int terminator) {
  open_segment();
  const std::string_view segment = std::string_view(out()).substr(segment_start_);
  const bool ends_with_slash = is_slash(terminator);
  // 1.2. If buffer is a double-dot URL path segment, then:
  if (is_double_dot_segment(segment)) {
    out().resize(segment_start_ - 1);
    // 1.2.1. Shorten url's path.
    shorten_path();
    // 1.2.2. If neither c is "/", nor url is special and c is "\", append the empty string to url's path.
    if (!ends_with_slash) out().push_back('/');
  } else if (is_single_dot_segment(segment)) {
    // 1.3. Otherwise, if buffer is a single-dot URL path segment and if neither c is "/", nor url
    //      is special and c is "\", append the empty string to url's path.
    out().resize(segment_start_ - 1);
    if (!ends_with_slash) out().push_back('/');
  } else if (is_file_ && segment_start_ - 1 == o().pathname_start && is_windows_drive_letter(segment)) {
    // 1.4.1. If url's scheme is "file", url's path is empty, and buffer is a Windows drive
    //        letter, then replace the second code point in buffer with U+003A (:).
    out()[segment_start_ + 1] = ':';
  }
  // 1.5. Set buffer to the empty string.
  segment_start_ = std::string::npos;
}

// NOTE: the states that only percent-encode c and append it (path, opaque path, query,
// fragment) take the whole run of such code points at once: the bytes that need no encoding
// are appended in one piece. pointer_ is left on the last code point of the run.
template <class IsStop>
void BasicUrlParser::append_run(const ByteSet& set, IsStop is_stop) {
  auto i = static_cast<std::size_t>(pointer_);
  const std::size_t n = input_.size();
  while (i < n) {
    std::size_t plain = i;
    while (plain < n && !set[static_cast<unsigned char>(input_[plain])] && !is_stop(input_[plain])) ++plain;
    out().append(input_.data() + i, plain - i);
    i = plain;
    if (i >= n || is_stop(input_[i])) break;
    append_encoded(out(), static_cast<unsigned char>(input_[i]), set);
    ++i;
    if (out().size() > kMaxUrlBytes) i = n;  // as below, before a long run of them grows it first
  }
  // Percent-encoding makes the output up to three times the input: once it can no longer give
  // a URL that fits, the rest of the input is skipped and the parse fails when it returns.
  if (out().size() > kMaxUrlBytes) i = n;
  pointer_ = static_cast<std::ptrdiff_t>(i) - 1;
}

void BasicUrlParser::finish() {
  const std::uint32_t end = offset_here();
  if (!o().has_query && !o().has_fragment) o().search_start = end;
  if (!o().has_fragment) o().hash_start = end;
  // https://url.spec.whatwg.org/#url-serializing step 3: a URL without a host whose path begins
  // with an empty segment gets "/." before its path, so that it does not read as a host.
  const std::string_view path = std::string_view(out()).substr(o().pathname_start, o().search_start - o().pathname_start);
  if (!o().has_host && !o().has_opaque_path && path.size() >= 2 && path[0] == '/' && path[1] == '/') {
    out().insert(o().pathname_start, "/.");
    o().pathname_start += 2;
    o().search_start += 2;
    o().hash_start += 2;
  }
}

telmi::expected<Url, ParseError> BasicUrlParser::run() {
  // (1) If url is not given: set url to a new URL; remove leading and trailing C0 control or
  //     space from input; (2-3) remove all ASCII tab or newline from input.
  if (!state_override_) {
    while (!input_.empty() && is_c0_control_or_space(static_cast<unsigned char>(input_.front()))) input_.remove_prefix(1);
    while (!input_.empty() && is_c0_control_or_space(static_cast<unsigned char>(input_.back()))) input_.remove_suffix(1);
  }
  // An input past the bounds cannot give a URL whose offsets fit: refused before it is read.
  if (input_.size() > kMaxUrlBytes) return failure(kTooLong);
  std::string cleaned;
  if (input_.find('\n') != std::string_view::npos || input_.find('\t') != std::string_view::npos ||
      input_.find('\r') != std::string_view::npos) {
    cleaned.reserve(input_.size());
    for (char ch : input_) {
      if (!is_ascii_tab_or_newline(ch)) cleaned.push_back(ch);
    }
    input_ = cleaned;
  }
  out().reserve(input_.size() + (base_ != nullptr ? base_->buffer.size() : 0) + 8);

  // 4. Let state be scheme start state. 6-8. Let buffer be the empty string; let atSignSeen,
  //    insideBrackets, and passwordTokenSeen be false; let pointer be a pointer for input.
  State state = state_override_.value_or(State::SchemeStart);
  const bool has_override = state_override_.has_value();
  bool inside_brackets = false;

  // 9. Keep running the state machine; after each run, stop at EOF or increase pointer by 1.
  for (;; ++pointer_) {
    const int ch = c();
    switch (state) {
      // https://url.spec.whatwg.org/#scheme-start-state
      case State::SchemeStart:
        // 1. If c is an ASCII alpha, append c, lowercased, to buffer, and set state to scheme state.
        if (is_ascii_alpha(ch)) {
          out().push_back(ascii_lower(static_cast<char>(ch)));
          state = State::Scheme;
        } else {
          // 2. Otherwise, set state to no scheme state and decrease pointer by 1.
          state = State::NoScheme;
          --pointer_;
        }
        break;

      // https://url.spec.whatwg.org/#scheme-state
      case State::Scheme:
        // 1. If c is an ASCII alphanumeric, U+002B (+), U+002D (-), or U+002E (.), append c, lowercased, to buffer.
        if (is_ascii_alphanumeric(ch) || ch == '+' || ch == '-' || ch == '.') {
          out().push_back(ascii_lower(static_cast<char>(ch)));
        } else if (ch == ':') {
          // 2. Otherwise, if c is U+003A (:), then:
          // 2.2. Set url's scheme to buffer. 2.4. Set buffer to the empty string.
          const std::size_t scheme_end = out().size();
          out().push_back(':');
          set_scheme_end(scheme_end);
          if (is_file_) {
            // 2.5. If url's scheme is "file", then set state to file state.
            state = State::File;
          } else if (is_special() && base_ != nullptr &&
                     base_->scheme() == std::string_view(out()).substr(0, scheme_end)) {
            // 2.6. Otherwise, if url is special, base is non-null, and base's scheme is url's scheme:
            //      set state to special relative or authority state.
            state = State::SpecialRelativeOrAuthority;
          } else if (is_special()) {
            // 2.7. Otherwise, if url is special, set state to special authority slashes state.
            state = State::SpecialAuthoritySlashes;
          } else if (remaining_starts_with('/')) {
            // 2.8. Otherwise, if remaining starts with an U+002F (/), set state to path or
            //      authority state and increase pointer by 1.
            state = State::PathOrAuthority;
            ++pointer_;
          } else {
            // 2.9. Otherwise, set url's path to the empty string and set state to opaque path state.
            o().has_opaque_path = true;
            state = State::OpaquePath;
          }
        } else {
          // 3. Otherwise, set buffer to the empty string, state to no scheme state, and start over.
          out().clear();
          state = State::NoScheme;
          pointer_ = -1;
        }
        break;

      // https://url.spec.whatwg.org/#no-scheme-state
      case State::NoScheme:
        // 1. If base is null, or base has an opaque path and c is not U+0023 (#),
        //    missing-scheme-non-relative-URL validation error, return failure.
        if (base_ == nullptr || (base_->has_opaque_path() && ch != '#')) {
          return failure("missing-scheme-non-relative-URL");
        }
        if (base_->has_opaque_path()) {
          // 2. Otherwise, if base has an opaque path and c is U+0023 (#), set url's scheme, path
          //    and query to base's, url's fragment to the empty string, and state to fragment state.
          out().assign(base_->buffer, 0, base_->offsets.hash_start);
          url_.offsets = base_->offsets;
          o().has_fragment = false;
          is_file_ = false;
          begin_fragment();
          state = State::Fragment;
        } else if (base_->scheme() != "file") {
          // 3. Otherwise, if base's scheme is not "file", set state to relative state and decrease pointer by 1.
          state = State::Relative;
          --pointer_;
        } else {
          // 4. Otherwise, set state to file state and decrease pointer by 1.
          state = State::File;
          --pointer_;
        }
        break;

      // https://url.spec.whatwg.org/#special-relative-or-authority-state
      case State::SpecialRelativeOrAuthority:
        // 1. If c is U+002F (/) and remaining starts with U+002F (/), then set state to special
        //    authority ignore slashes state and increase pointer by 1.
        if (ch == '/' && remaining_starts_with('/')) {
          state = State::SpecialAuthorityIgnoreSlashes;
          ++pointer_;
        } else {
          // 2. Otherwise, set state to relative state and decrease pointer by 1.
          state = State::Relative;
          --pointer_;
        }
        break;

      // https://url.spec.whatwg.org/#path-or-authority-state
      case State::PathOrAuthority:
        // 1. If c is U+002F (/), then set state to authority state.
        if (ch == '/') {
          begin_authority();
          state = State::Authority;
        } else {
          // 2. Otherwise, set state to path state, and decrease pointer by 1.
          state = State::Path;
          --pointer_;
        }
        break;

      // https://url.spec.whatwg.org/#relative-state
      case State::Relative:
        // 1. Assert: base's scheme is not "file".
        // 2. Set url's scheme to base's scheme.
        out().assign(base_->buffer, 0, base_->offsets.scheme_end + 1);
        set_scheme_end(base_->offsets.scheme_end);
        if (ch == '/' || (is_special() && ch == '\\')) {
          // 3-4. If c is U+002F (/), or url is special and c is U+005C (\), set state to relative slash state.
          state = State::RelativeSlash;
        } else {
          // 5. Otherwise: set url's username, password, host, port and path to base's.
          copy_base_authority();
          copy_base_path();
          if (ch == '?') {
            // 5.2. If c is U+003F (?), then set url's query to the empty string, and state to query state.
            begin_query();
            state = State::Query;
          } else if (ch == '#') {
            // 5.3. Otherwise, if c is U+0023 (#), set url's fragment to the empty string and state
            //      to fragment state (the query stays base's).
            copy_base_query();
            begin_fragment();
            state = State::Fragment;
          } else if (ch != kEof) {
            // 5.4. Otherwise, if c is not the EOF code point: set url's query to null, shorten
            //      url's path, set state to path state and decrease pointer by 1.
            shorten_path();
            state = State::Path;
            --pointer_;
          } else {
            copy_base_query();
          }
        }
        break;

      // https://url.spec.whatwg.org/#relative-slash-state
      case State::RelativeSlash:
        if (is_special() && (ch == '/' || ch == '\\')) {
          // 1. If url is special and c is U+002F (/) or U+005C (\), then set state to special
          //    authority ignore slashes state.
          state = State::SpecialAuthorityIgnoreSlashes;
        } else if (ch == '/') {
          // 2. Otherwise, if c is U+002F (/), then set state to authority state.
          begin_authority();
          state = State::Authority;
        } else {
          // 3. Otherwise, set url's username, password, host and port to base's, state to path
          //    state, and then, decrease pointer by 1.
          copy_base_authority();
          state = State::Path;
          --pointer_;
        }
        break;

      // https://url.spec.whatwg.org/#special-authority-slashes-state
      case State::SpecialAuthoritySlashes:
        // 1. If c is U+002F (/) and remaining starts with U+002F (/), then set state to special
        //    authority ignore slashes state and increase pointer by 1.
        if (ch == '/' && remaining_starts_with('/')) {
          ++pointer_;
        } else {
          // 2. Otherwise, set state to special authority ignore slashes state and decrease pointer by 1.
          --pointer_;
        }
        state = State::SpecialAuthorityIgnoreSlashes;
        break;

      // https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
      case State::SpecialAuthorityIgnoreSlashes:
        // 1. If c is neither U+002F (/) nor U+005C (\), then set state to authority state and
        //    decrease pointer by 1.
        if (ch != '/' && ch != '\\') {
          begin_authority();
          state = State::Authority;
          --pointer_;
        }
        // 2. Otherwise, special-scheme-missing-following-solidus validation error.
        break;

      // https://url.spec.whatwg.org/#authority-state
      case State::Authority: {
        // NOTE: the Standard collects the buffer code point by code point and, at each "@",
        // percent-encodes what it holds into the username or, after the first ":", into the
        // password, "%40" standing for every "@" but the last. That is the text before the last
        // "@" of the authority, split at its first ":", encoded with the userinfo set (which
        // contains "@"); the host state then starts after that "@".
        std::size_t end = static_cast<std::size_t>(pointer_);
        while (end < input_.size() && input_[end] != '/' && input_[end] != '?' && input_[end] != '#' &&
               !(is_special() && input_[end] == '\\')) {
          ++end;
        }
        const std::size_t begin = static_cast<std::size_t>(pointer_);
        const std::string_view authority = input_.substr(begin, end - begin);
        const auto at = authority.rfind('@');
        if (at != std::string_view::npos) {
          // 1. If c is U+0040 (@): invalid-credentials validation error; the userinfo is encoded.
          // 2.1. If atSignSeen is true and buffer is the empty string, host-missing validation error, return failure.
          if (at + 1 == authority.size()) return failure("host-missing");
          set_credentials(authority.substr(0, at));
          pointer_ = static_cast<std::ptrdiff_t>(begin + at + 1);
        }
        // 2.2. Decrease pointer by buffer's code point length + 1, set buffer to the empty
        //      string, and set state to host state.
        buffer_start_ = pointer_;
        state = State::Host;
        --pointer_;
        break;
      }

      // https://url.spec.whatwg.org/#host-state
      case State::Host:
        if (ch == ':' && !inside_brackets) {
          // 2. Otherwise, if c is U+003A (:) and insideBrackets is false:
          // 2.1. If buffer is the empty string, host-missing validation error, return failure.
          if (buffer().empty()) return failure("host-missing");
          // 2.2. If state override is given and state override is hostname state, then return failure.
          if (state_override_ == State::Host) return failure("host-invalid-code-point");
          // 2.3-2.5. Let host be the result of host parsing buffer with url is not special; if
          //          host is failure, then return failure. Set url's host to host, buffer to the
          //          empty string, and state to port state.
          if (const char* error = write_host(buffer())) return failure(error);
          buffer_start_ = pointer_ + 1;
          state = State::Port;
        } else if (ch == kEof || ch == '/' || ch == '?' || ch == '#' || (is_special() && ch == '\\')) {
          // 3. Otherwise, if c is the EOF code point, "/", "?", "#", or url is special and c is
          //    "\", then decrease pointer by 1, and:
          // 3.1. If url is special and buffer is the empty string, host-missing validation error, return failure.
          if (is_special() && buffer().empty()) return failure("host-missing");
          // 3.3-3.5. Let host be the result of host parsing buffer; set url's host to host, and
          //          state to path start state.
          if (const char* error = write_host(buffer())) return failure(error);
          // 3.6. If state override is given, then return.
          if (has_override) return result();
          state = State::PathStart;
          --pointer_;
        } else {
          // 4. Otherwise: track brackets and append c to buffer.
          // NOTE: the rest of the host's code points are taken in one loop.
          auto i = static_cast<std::size_t>(pointer_);
          for (; i < input_.size(); ++i) {
            const char b = input_[i];
            if (b == '[') inside_brackets = true;
            if (b == ']') inside_brackets = false;
            if ((b == ':' && !inside_brackets) || b == '/' || b == '?' || b == '#' || (b == '\\' && is_special())) break;
          }
          pointer_ = static_cast<std::ptrdiff_t>(i) - 1;
        }
        break;

      // https://url.spec.whatwg.org/#port-state
      case State::Port:
        // 1. If c is an ASCII digit, append c to buffer.
        if (is_ascii_digit(ch)) break;
        // 2. Otherwise, if c is the EOF code point, "/", "?", "#", or url is special and c is "\":
        if (ch == kEof || ch == '/' || ch == '?' || ch == '#' || (is_special() && ch == '\\') || has_override) {
          // 2.1. If buffer is not the empty string:
          if (!buffer().empty()) {
            // 2.1.1. Let port be the integer value represented by buffer in radix-10.
            std::uint32_t port = 0;
            for (char digit : buffer()) {
              port = port * 10 + static_cast<std::uint32_t>(digit - '0');
              // 2.1.2. If port is not a 16-bit unsigned integer, port-out-of-range validation
              //        error, return failure.
              if (port > 0xFFFF) return failure("port-out-of-range");
            }
            // 2.1.3. Set url's port to null, if port is url's scheme's default port; otherwise to port.
            if (default_port(url_.scheme()) != port) {
              o().port = static_cast<std::uint16_t>(port);
              out().push_back(':');
              out() += std::to_string(port);
              o().port_end = o().pathname_start = offset_here();
            }
            // 2.1.5. If state override is given, then return.
            if (has_override) return result();
          }
          // 2.2. If state override is given, then return failure.
          if (has_override) return failure("port-invalid");
          // 2.3. Set state to path start state and decrease pointer by 1.
          state = State::PathStart;
          --pointer_;
        } else {
          // 3. Otherwise, port-invalid validation error, return failure.
          return failure("port-invalid");
        }
        break;

      // https://url.spec.whatwg.org/#file-state
      case State::File:
        // 1. Set url's scheme to "file".
        if (o().scheme_end == 0) {
          out() = "file:";
          set_scheme_end(4);
        }
        // 2. Set url's host to the empty string.
        set_empty_host();
        if (ch == '/' || ch == '\\') {
          // 3. If c is U+002F (/) or U+005C (\), then set state to file slash state.
          state = State::FileSlash;
        } else if (base_ != nullptr && base_->scheme() == "file") {
          // 4. Otherwise, if base is non-null and base's scheme is "file":
          // 4.1. Set url's host to base's host, url's path to a clone of base's path, and url's
          //      query to base's query.
          copy_base_authority();
          copy_base_path();
          if (ch == '?') {
            // 4.2. If c is U+003F (?), then set url's query to the empty string and state to query state.
            begin_query();
            state = State::Query;
          } else if (ch == '#') {
            // 4.3. Otherwise, if c is U+0023 (#), set url's fragment to the empty string and state
            //      to fragment state.
            copy_base_query();
            begin_fragment();
            state = State::Fragment;
          } else if (ch != kEof) {
            // 4.4. Otherwise, if c is not the EOF code point: set url's query to null; unless the
            //      input from pointer starts with a Windows drive letter, shorten url's path;
            //      otherwise set url's path to « ». Set state to path state, decrease pointer by 1.
            if (!starts_with_windows_drive_letter(from_pointer())) {
              shorten_path();
            } else {
              out().resize(o().pathname_start);
            }
            state = State::Path;
            --pointer_;
          } else {
            copy_base_query();
          }
        } else {
          // 5. Otherwise, set state to path state, and decrease pointer by 1.
          state = State::Path;
          --pointer_;
        }
        break;

      // https://url.spec.whatwg.org/#file-slash-state
      case State::FileSlash:
        if (ch == '/' || ch == '\\') {
          // 1. If c is U+002F (/) or U+005C (\), then set state to file host state.
          buffer_start_ = pointer_ + 1;
          state = State::FileHost;
        } else {
          // 2. Otherwise:
          // 2.1. If base is non-null and base's scheme is "file", then:
          if (base_ != nullptr && base_->scheme() == "file") {
            // 2.1.1. Set url's host to base's host.
            copy_base_authority();
            // 2.1.2. If the input from pointer does not start with a Windows drive letter and
            //        base's path[0] is a normalized Windows drive letter, then append base's
            //        path[0] to url's path.
            const std::string_view base_path = base_->pathname();
            if (!starts_with_windows_drive_letter(from_pointer()) && base_path.size() >= 3 &&
                is_normalized_windows_drive_letter(base_path.substr(1, 2)) &&
                (base_path.size() == 3 || base_path[3] == '/')) {
              out() += base_path.substr(0, 3);
            }
          }
          // 2.2. Set state to path state, and decrease pointer by 1.
          state = State::Path;
          --pointer_;
        }
        break;

      // https://url.spec.whatwg.org/#file-host-state
      case State::FileHost:
        // 1. If c is the EOF code point, U+002F (/), U+005C (\), U+003F (?), or U+0023 (#), then
        //    decrease pointer by 1 and then:
        if (ch == kEof || ch == '/' || ch == '\\' || ch == '?' || ch == '#') {
          const std::string_view host_buffer = buffer();
          --pointer_;
          if (is_windows_drive_letter(host_buffer)) {
            // 1.1. If buffer is a Windows drive letter, set state to path state; buffer is not
            //      reset here and instead used in the path state.
            open_segment();
            out() += host_buffer;
            state = State::Path;
          } else if (host_buffer.empty()) {
            // 1.2. Otherwise, if buffer is the empty string, then set url's host to the empty
            //      string and state to path start state.
            state = State::PathStart;
          } else {
            // 1.3. Otherwise: let host be the result of host parsing buffer with url is not
            //      special; failure is failure. If host is "localhost", then set host to the
            //      empty string. Set url's host to host, and state to path start state.
            const std::size_t host_start = out().size();
            if (const char* error = write_host(host_buffer)) return failure(error);
            if (std::string_view(out()).substr(host_start) == "localhost") {
              out().resize(host_start);
              end_host();
            }
            state = State::PathStart;
          }
        }
        // 2. Otherwise, append c to buffer.
        break;

      // https://url.spec.whatwg.org/#path-start-state
      case State::PathStart:
        if (is_special()) {
          // 1. If url is special: set state to path state; if c is neither "/" nor "\", then
          //    decrease pointer by 1.
          state = State::Path;
          if (ch != '/' && ch != '\\') --pointer_;
        } else if (!has_override && ch == '?') {
          // 2. Otherwise, if c is U+003F (?), set url's query to the empty string and state to query state.
          begin_query();
          state = State::Query;
        } else if (!has_override && ch == '#') {
          // 3. Otherwise, if c is U+0023 (#), set url's fragment to the empty string and state to
          //    fragment state.
          begin_fragment();
          state = State::Fragment;
        } else if (ch != kEof) {
          // 4. Otherwise, if c is not the EOF code point: set state to path state; if c is not
          //    U+002F (/), then decrease pointer by 1.
          state = State::Path;
          if (ch != '/') --pointer_;
        }
        break;

      // https://url.spec.whatwg.org/#path-state
      case State::Path:
        // 1. If c is the EOF code point or "/", url is special and c is "\", or c is "?" or "#":
        if (ch == kEof || is_slash(ch) || (!has_override && (ch == '?' || ch == '#'))) {
          close_segment(ch);
          if (ch == '?') {
            // 1.6. If c is U+003F (?), then set url's query to the empty string and state to query state.
            begin_query();
            state = State::Query;
          } else if (ch == '#') {
            // 1.7. If c is U+0023 (#), then set url's fragment to the empty string and state to fragment state.
            begin_fragment();
            state = State::Fragment;
          }
        } else {
          // 2. Otherwise: UTF-8 percent-encode c using the path percent-encode set and append the
          //    result to buffer.
          open_segment();
          append_run(kPathSet, [&](char b) {
            return b == '/' || (b == '\\' && is_special()) || (!has_override && (b == '?' || b == '#'));
          });
        }
        break;

      // https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state
      case State::OpaquePath:
        if (ch == '?') {
          // 1. If c is U+003F (?), then set url's query to the empty string and state to query state.
          begin_query();
          state = State::Query;
        } else if (ch == '#') {
          // 2. Otherwise, if c is U+0023 (#), then set url's fragment to the empty string and
          //    state to fragment state.
          begin_fragment();
          state = State::Fragment;
        } else if (ch == ' ') {
          // 3. Otherwise, if c is U+0020 SPACE: if remaining starts with "?" or "#", then append
          //    "%20" to url's path; otherwise append U+0020 SPACE.
          if (remaining_starts_with('?') || remaining_starts_with('#')) {
            out() += "%20";
          } else {
            out().push_back(' ');
          }
        } else if (ch != kEof) {
          // 4. Otherwise, if c is not the EOF code point: UTF-8 percent-encode c using the C0
          //    control percent-encode set and append the result to url's path.
          append_run(kC0ControlSet, [](char b) { return b == '?' || b == '#' || b == ' '; });
        }
        break;

      // https://url.spec.whatwg.org/#query-state
      case State::Query:
        // NOTE: the encoding is always UTF-8, so the buffer may be percent-encoded code point by
        // code point as it is read.
        if (!has_override && ch == '#') {
          // 3.4. If c is U+0023 (#), then set url's fragment to the empty string and state to fragment state.
          begin_fragment();
          state = State::Fragment;
        } else if (ch != kEof) {
          // 3.1-3.2. Percent-encode with the special-query set when url is special, the query set
          //          otherwise, and append the result to url's query.
          append_run(is_special() ? kSpecialQuerySet : kQuerySet, [&](char b) { return !has_override && b == '#'; });
        }
        break;

      // https://url.spec.whatwg.org/#fragment-state
      case State::Fragment:
        // 1. If c is not the EOF code point: UTF-8 percent-encode c using the fragment
        //    percent-encode set and append the result to url's fragment.
        if (ch != kEof) append_run(kFragmentSet, [](char) { return false; });
        break;
    }
    if (pointer_ >= size()) break;
  }
  // 10. Return url.
  if (!has_override) finish();
  return result();
}

// The dummy URL of https://urlpattern.spec.whatwg.org/#create-a-dummy-url, cut off where the
// component that a state override writes begins, so that the parser appends that component.
Url dummy_url_up_to_host(std::string_view scheme) {
  Url url;
  url.buffer.assign(scheme).append(":");
  url.offsets.scheme_end = static_cast<std::uint32_t>(scheme.size());
  url.offsets.special = is_special_scheme(scheme);
  url.buffer += "//";
  url.offsets.has_host = true;
  const auto end = static_cast<std::uint32_t>(url.buffer.size());
  url.offsets.username_end = url.offsets.host_start = url.offsets.host_end = url.offsets.port_end = end;
  url.offsets.pathname_start = end;
  return url;
}

Url dummy_url_up_to_path() {
  Url url = dummy_url_up_to_host("https");
  url.buffer += "dummy.invalid";
  const auto end = static_cast<std::uint32_t>(url.buffer.size());
  url.offsets.host_end = url.offsets.port_end = url.offsets.pathname_start = end;
  return url;
}

}  // namespace

namespace detail {

std::optional<std::string> canonical_hostname(std::string_view value) {
  auto url = BasicUrlParser(value, dummy_url_up_to_host("https"), State::Host).run();
  if (!url) return std::nullopt;
  return std::string(url->hostname());
}

std::optional<std::string> canonical_port(std::string_view value, std::string_view scheme) {
  Url dummy = dummy_url_up_to_host(scheme);
  dummy.buffer += "dummy.invalid";
  const auto end = static_cast<std::uint32_t>(dummy.buffer.size());
  dummy.offsets.host_end = dummy.offsets.port_end = dummy.offsets.pathname_start = end;
  auto url = BasicUrlParser(value, std::move(dummy), State::Port).run();
  if (!url) return std::nullopt;
  return std::string(url->port());
}

std::optional<std::string> canonical_pathname(std::string_view value) {
  auto url = BasicUrlParser(value, dummy_url_up_to_path(), State::PathStart).run();
  if (!url) return std::nullopt;
  return std::string(std::string_view(url->buffer).substr(url->offsets.pathname_start));
}

std::optional<std::string> canonical_opaque_pathname(std::string_view value) {
  Url dummy = dummy_url_up_to_path();
  dummy.offsets.has_opaque_path = true;
  auto url = BasicUrlParser(value, std::move(dummy), State::OpaquePath).run();
  if (!url) return std::nullopt;
  const Url::Offsets& o = url->offsets;
  const std::uint32_t end = o.has_query ? o.search_start : o.has_fragment ? o.hash_start : static_cast<std::uint32_t>(url->buffer.size());
  return url->buffer.substr(o.pathname_start, end - o.pathname_start);
}

std::optional<std::string> canonical_search(std::string_view value) {
  Url dummy = dummy_url_up_to_path();
  dummy.buffer += "/?";
  dummy.offsets.search_start = static_cast<std::uint32_t>(dummy.buffer.size() - 1);
  dummy.offsets.has_query = true;
  auto url = BasicUrlParser(value, std::move(dummy), State::Query).run();
  if (!url) return std::nullopt;
  return url->buffer.substr(url->offsets.search_start + 1);
}

std::optional<std::string> canonical_hash(std::string_view value) {
  Url dummy = dummy_url_up_to_path();
  dummy.buffer += "/#";
  dummy.offsets.search_start = dummy.offsets.hash_start = static_cast<std::uint32_t>(dummy.buffer.size() - 1);
  dummy.offsets.has_fragment = true;
  auto url = BasicUrlParser(value, std::move(dummy), State::Fragment).run();
  if (!url) return std::nullopt;
  return url->buffer.substr(url->offsets.hash_start + 1);
}

}  // namespace detail

telmi::expected<Url, ParseError> parse(std::string_view input, const Url* base) {
  return BasicUrlParser(input, base).run();
}

telmi::expected<Url, ParseError> parse(std::string_view input, std::string_view base) {
  auto parsed_base = parse(base, nullptr);
  if (!parsed_base) return telmi::unexpected(ParseError{"base-invalid: " + parsed_base.error().message});
  return parse(input, &*parsed_base);
}

}  // namespace weburl
