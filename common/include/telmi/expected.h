// std::expected where the standard library offers it (g++ 12, the normal build), and a small
// stand-in with the same interface where it does not (clang 14 with libstdc++ 12, which the
// fuzz build uses: its <expected> needs a newer concepts level than clang 14 reports).
// Code uses telmi::expected / telmi::unexpected and never notices which one it got.
#pragma once

#include <version>

#if defined(__cpp_lib_expected) && __cpp_lib_expected >= 202202L
#include <expected>
namespace telmi {
using std::expected;
using std::unexpect;
using std::unexpect_t;
using std::unexpected;
}  // namespace telmi
#else
#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace telmi {

// Marks a value as an error, so that expected can tell it from a result even when both have the
// same type. In an expected<int, int>, returning a plain int makes a value and returning
// unexpected(int) makes an error.
template <class E>
class unexpected {
 public:
  template <class Err = E>
    requires std::is_constructible_v<E, Err>
  constexpr explicit unexpected(Err&& e) : error_(std::forward<Err>(e)) {}
  constexpr const E& error() const& noexcept { return error_; }
  constexpr E& error() & noexcept { return error_; }
  constexpr E&& error() && noexcept { return std::move(error_); }

 private:
  E error_;
};
// The constructor's parameter type Err does not reveal E, so this guide supplies it. Taking the
// argument by value drops references: unexpected(errno) becomes unexpected<int>, not
// unexpected<int&>.
template <class E>
unexpected(E) -> unexpected<E>;

struct unexpect_t {
  // Being explicit, the tag cannot be made from a bare {}, so an empty brace argument does not
  // select the error constructor by accident.
  explicit unexpect_t() = default;
};
inline constexpr unexpect_t unexpect{};

// Holds either a T at index 0 or an E at index 1. The code selects by index throughout, because
// selecting by type would not compile when T and E are the same.
template <class T, class E>
class expected {
 public:
  using value_type = T;
  using error_type = E;

  constexpr expected()
    requires std::is_default_constructible_v<T>
      : v_(std::in_place_index<0>) {}
  // The first two conditions keep this broad template from competing with the copy and move
  // constructors and with the in_place_t form. It is implicit, so a function can return a plain T.
  template <class U = T>
    requires(!std::is_same_v<std::remove_cvref_t<U>, expected> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::in_place_t> &&
             std::is_constructible_v<T, U>)
  constexpr expected(U&& v) : v_(std::in_place_index<0>, std::forward<U>(v)) {}
  // G may differ from E as long as an E can be built from it; an unexpected<const char*> can fill
  // an expected whose error is a std::string.
  template <class G>
  constexpr expected(const unexpected<G>& u) : v_(std::in_place_index<1>, u.error()) {}
  template <class G>
  constexpr expected(unexpected<G>&& u) : v_(std::in_place_index<1>, std::move(u).error()) {}
  template <class... A>
  constexpr explicit expected(std::in_place_t, A&&... a) : v_(std::in_place_index<0>, std::forward<A>(a)...) {}
  template <class... A>
  constexpr explicit expected(unexpect_t, A&&... a) : v_(std::in_place_index<1>, std::forward<A>(a)...) {}

  constexpr bool has_value() const noexcept { return v_.index() == 0; }
  constexpr explicit operator bool() const noexcept { return has_value(); }

  // value() checks the state: std::get throws std::bad_variant_access when an error is held. The *
  // and -> operators below use get_if, which gives a null pointer in that case, so callers must
  // test has_value() before using them. error() has the mirrored precondition.
  constexpr T& value() & { return std::get<0>(v_); }
  constexpr const T& value() const& { return std::get<0>(v_); }
  constexpr T&& value() && { return std::get<0>(std::move(v_)); }
  constexpr T& operator*() & { return *std::get_if<0>(&v_); }
  constexpr const T& operator*() const& { return *std::get_if<0>(&v_); }
  constexpr T&& operator*() && { return std::move(*std::get_if<0>(&v_)); }
  constexpr T* operator->() { return std::get_if<0>(&v_); }
  constexpr const T* operator->() const { return std::get_if<0>(&v_); }
  constexpr E& error() & { return *std::get_if<1>(&v_); }
  constexpr const E& error() const& { return *std::get_if<1>(&v_); }
  constexpr E&& error() && { return std::move(*std::get_if<1>(&v_)); }
  template <class U>
  constexpr T value_or(U&& d) const& {
    // The first star applies operator* to this object and the second reaches it through the this
    // pointer, so **this is the held T. The fallback is converted to T only when an error is held.
    return has_value() ? **this : static_cast<T>(std::forward<U>(d));
  }
  template <class U>
  constexpr T value_or(U&& d) && {
    return has_value() ? std::move(**this) : static_cast<T>(std::forward<U>(d));
  }

 private:
  std::variant<T, E> v_;
};

// With no value to store, a flag tells success from failure and an E sits beside it in both
// states. On success that E is default-constructed, so E needs a default constructor, and error()
// then refers to this default object.
template <class E>
class expected<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  constexpr expected() noexcept : err_(), ok_(true) {}
  template <class G>
  constexpr expected(const unexpected<G>& u) : err_(u.error()), ok_(false) {}
  template <class G>
  constexpr expected(unexpected<G>&& u) : err_(std::move(u).error()), ok_(false) {}
  template <class... A>
  constexpr explicit expected(unexpect_t, A&&... a) : err_(std::forward<A>(a)...), ok_(false) {}

  constexpr bool has_value() const noexcept { return ok_; }
  constexpr explicit operator bool() const noexcept { return ok_; }
  constexpr void value() const { assert(ok_); }
  constexpr void operator*() const noexcept {}
  constexpr E& error() & { return err_; }
  constexpr const E& error() const& { return err_; }
  constexpr E&& error() && { return std::move(err_); }

 private:
  E err_;
  bool ok_;
};

}  // namespace telmi
#endif
