// The failure of a shared sign-in operation (sign-out, mint, adopt), with the short code that
// page commands answer and log lines carry.
#pragma once

#include <string_view>

#include "signin/http_client.h"

namespace signin {

class SigninError {
 public:
  enum class Kind { Busy, Refused, NoVault, Other };

  static constexpr SigninError busy() noexcept { return SigninError(Kind::Busy, "busy"); }
  static constexpr SigninError refused() noexcept { return SigninError(Kind::Refused, "refused"); }
  static constexpr SigninError no_vault() noexcept { return SigninError(Kind::NoVault, "no-vault"); }
  // `code` is one of the fixed texts ("unavailable", "bad-reply", "bad-token", "bad-ticket"),
  // never one made at run time: it must outlive every copy of the error.
  template <std::size_t N>
  static constexpr SigninError other(const char (&code)[N]) noexcept {
    return SigninError(Kind::Other, std::string_view(code, N - 1));
  }
  static constexpr SigninError from(NetErrorKind kind) noexcept {
    switch (kind) {
      case NetErrorKind::Refused:
        return refused();
      case NetErrorKind::Unavailable:
        return other("unavailable");
      case NetErrorKind::BadReply:
        break;
    }
    return other("bad-reply");
  }

  constexpr Kind kind() const noexcept { return kind_; }
  constexpr std::string_view code() const noexcept { return code_; }
  friend constexpr bool operator==(const SigninError&, const SigninError&) = default;

 private:
  constexpr SigninError(Kind kind, std::string_view code) noexcept : kind_(kind), code_(code) {}
  Kind kind_;
  std::string_view code_;
};

}  // namespace signin
