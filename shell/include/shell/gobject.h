// One small RAII toolkit for GLib and GObject resources.
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>
#include <utility>

namespace shell {

// A counted reference to a GObject. adopt() takes a transfer-full pointer, retain() a borrowed
// one; floating references are sunk on retain. No implicit conversion from a raw pointer.
template <class T>
class GRef {
 public:
  GRef() noexcept = default;
  static GRef adopt(T* p) noexcept { return GRef{p}; }
  static GRef retain(T* p) noexcept {
    return GRef{p ? static_cast<T*>(g_object_ref_sink(static_cast<gpointer>(p))) : nullptr};
  }
  GRef(const GRef& o) noexcept : p_(o.p_ ? static_cast<T*>(g_object_ref(static_cast<gpointer>(o.p_))) : nullptr) {}
  GRef(GRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  GRef& operator=(GRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~GRef() {
    if (p_) g_object_unref(static_cast<gpointer>(p_));
  }
  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  [[nodiscard]] T* release() noexcept { return std::exchange(p_, nullptr); }

 private:
  explicit GRef(T* p) noexcept : p_(p) {}
  T* p_ = nullptr;
};

struct GFreeDeleter {
  void operator()(void* p) const noexcept { g_free(p); }
};
struct GErrorDeleter {
  void operator()(GError* e) const noexcept { g_error_free(e); }
};
struct GBytesDeleter {
  void operator()(GBytes* b) const noexcept { g_bytes_unref(b); }
};
struct GVariantDeleter {
  void operator()(GVariant* v) const noexcept { g_variant_unref(v); }
};
struct GHashTableDeleter {
  void operator()(GHashTable* h) const noexcept { g_hash_table_unref(h); }
};
struct GStrvDeleter {
  void operator()(gchar** v) const noexcept { g_strfreev(v); }
};

using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;
using GBytesPtr = std::unique_ptr<GBytes, GBytesDeleter>;
using GVariantPtr = std::unique_ptr<GVariant, GVariantDeleter>;
using GHashTablePtr = std::unique_ptr<GHashTable, GHashTableDeleter>;
using GStrvPtr = std::unique_ptr<gchar*, GStrvDeleter>;

// Collects a GError** out-parameter into a GErrorPtr: call(api(..., err.out())).
class GErrorOut {
 public:
  GError** out() noexcept { return &e_; }
  ~GErrorOut() {
    if (e_) g_error_free(e_);
  }
  explicit operator bool() const noexcept { return e_ != nullptr; }
  const GError* get() const noexcept { return e_; }
  const char* message() const noexcept { return e_ ? e_->message : ""; }

 private:
  GError* e_ = nullptr;
};

}  // namespace shell
