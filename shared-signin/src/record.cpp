#include "signin/record.h"

#include <array>
#include <cstddef>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "json_text.h"
#include "signin/directory.h"
#include "telmi/build_settings.h"

namespace signin {
namespace {

constexpr std::size_t kUserIdMax = 64;
constexpr std::size_t kTokenMin = 16;
constexpr std::size_t kTokenMax = 4096;

bool is_ascii_alnum(char c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_valid_user_id(std::string_view id) noexcept {
  if (id.empty() || id.size() > kUserIdMax) return false;
  for (const char c : id) {
    if (!is_ascii_alnum(c) && c != '_' && c != '-') return false;
  }
  return true;
}

bool is_valid_refresh_token(std::string_view token) noexcept {
  return token.size() >= kTokenMin && token.size() <= kTokenMax && is_token_charset(token);
}

// Reads the four fields of the stored text straight from the JSON events, so that duplicate
// names, integer spelling (no fraction or exponent) and range are checked on the text itself
// rather than on a value that has already been normalised.
class RecordReader {
 public:
  using json = nlohmann::json;
  enum Field : int { kV = 0, kUserId = 1, kToken = 2, kUpdatedAt = 3, kSkipped = -1 };

  bool null() { return other_scalar(); }
  bool boolean(bool) { return other_scalar(); }
  bool number_integer(json::number_integer_t n) { return integer(n < 0, static_cast<std::uint64_t>(n)); }
  bool number_unsigned(json::number_unsigned_t n) { return integer(false, n); }
  bool number_float(json::number_float_t, const json::string_t&) { return other_scalar(); }
  bool binary(json::binary_t&) { return false; }
  bool string(json::string_t& s) {
    if (!begin_value(false)) return false;
    if (slot_ == kUserId) user_id_ = std::move(s);
    else if (slot_ == kToken) token_ = std::move(s);
    else if (slot_ != kSkipped) return false;
    return true;
  }
  bool start_object(std::size_t) { return start_container(Form::Object); }
  bool start_array(std::size_t) { return start_container(Form::Array); }
  bool end_object() { return end_container(); }
  bool end_array() { return end_container(); }
  bool key(json::string_t& name) {
    if (depth_ != 1) return true;
    static constexpr std::array<std::string_view, 4> kNames{"v", "user_id", "refresh_token", "updated_at"};
    key_slot_ = kSkipped;
    for (int i = 0; i < 4; ++i) {
      if (name == kNames[static_cast<std::size_t>(i)]) key_slot_ = i;
    }
    if (key_slot_ == kSkipped) return true;
    if (seen_[static_cast<std::size_t>(key_slot_)]) return false;
    seen_[static_cast<std::size_t>(key_slot_)] = true;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  struct Fields {
    std::string user_id;
    std::string token;
    std::int64_t updated_at;
  };
  // The fields once the text had the right shape and passed the record's rules.
  std::optional<Fields> take() && {
    // A wrong type anywhere already stopped the parse, so presence is all that is left to check.
    const bool complete = form_ == Form::Object ? (seen_[kV] && seen_[kUserId] && seen_[kToken])
                                                : (elements_ == 3 || elements_ == 4);
    if (!complete) return std::nullopt;
    if (v_ != 1 || !is_valid_user_id(user_id_) || !is_valid_refresh_token(token_)) return std::nullopt;
    return Fields{std::move(user_id_), std::move(token_), updated_at_};
  }

 private:
  enum class Form { None, Object, Array };

  // Decides which field the value that starts now belongs to; false rejects the text.
  bool begin_value(bool container) {
    if (depth_ == 0) return false;  // the whole text must be an object or an array
    if (depth_ > 1) {
      slot_ = kSkipped;
      return true;
    }
    if (form_ == Form::Array) {
      if (elements_ == 4) return false;
      slot_ = elements_++;
    } else {
      slot_ = key_slot_;
    }
    return !(container && slot_ != kSkipped);
  }
  // A value that no field accepts: fine only where it is skipped.
  bool other_scalar() { return begin_value(false) && slot_ == kSkipped; }
  bool integer(bool negative, std::uint64_t magnitude) {
    if (!begin_value(false)) return false;
    switch (slot_) {
      case kV:
        if (negative || magnitude > 255) return false;
        v_ = static_cast<std::uint8_t>(magnitude);
        return true;
      case kUpdatedAt:
        if (!negative && magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
          return false;
        }
        updated_at_ = static_cast<std::int64_t>(magnitude);  // two's complement round trip
        return true;
      case kSkipped:
        return true;
      default:
        return false;
    }
  }
  bool start_container(Form form) {
    if (depth_ == 0) {
      form_ = form;
    } else if (!begin_value(true)) {
      return false;
    }
    ++depth_;
    return true;
  }
  bool end_container() {
    --depth_;
    return true;
  }

  Form form_ = Form::None;
  int depth_ = 0;
  int slot_ = kSkipped;
  int key_slot_ = kSkipped;
  int elements_ = 0;
  std::array<bool, 4> seen_{};
  std::uint8_t v_ = 0;
  std::string user_id_;
  std::string token_;
  std::int64_t updated_at_ = 0;
};

}  // namespace

std::optional<SharedRecord> SharedRecord::create(std::string_view user_id, std::string_view refresh_token) {
  if (!is_valid_user_id(user_id) || !is_valid_refresh_token(refresh_token)) return std::nullopt;
  return SharedRecord{std::string(user_id), std::string(refresh_token), now_ms()};
}

std::string SharedRecord::to_json() const {
  // Both texts are drawn from character sets that JSON never escapes, so they are copied as is.
  std::string out;
  out.reserve(64 + user_id_.size() + refresh_token_.size());
  out += R"({"v":)";
  out += std::to_string(v_);
  out += R"(,"user_id":")";
  out += user_id_;
  out += R"(","refresh_token":")";
  out += refresh_token_;
  out += R"(","updated_at":)";
  out += std::to_string(updated_at_);
  out += '}';
  return out;
}

bool is_token_charset(std::string_view text) noexcept {
  for (const char c : text) {
    switch (c) {
      case '+': case '-': case '.': case '/': case '=': case '_': case '~':
        continue;
      default:
        if (!is_ascii_alnum(c)) return false;
    }
  }
  return true;
}

std::optional<SharedRecord> parse_shared_record(std::string_view text) {
  // The JSON library skips a leading byte order mark; the stored form allows only white space.
  if (text.starts_with("\xEF\xBB\xBF") || detail::holds_nul(text)) return std::nullopt;
  RecordReader reader;
  if (!nlohmann::json::sax_parse(text, &reader, nlohmann::json::input_format_t::json, true, false)) {
    return std::nullopt;
  }
  auto fields = std::move(reader).take();
  if (!fields) return std::nullopt;
  return SharedRecord{std::move(fields->user_id), std::move(fields->token), fields->updated_at};
}

SharedRecordKey shared_record_key() {
  return SharedRecordKey{std::string(telmi::settings::kSharedRecordService), "shared"};
}

}  // namespace signin
