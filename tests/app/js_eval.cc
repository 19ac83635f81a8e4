#include "js_eval.h"

#include <jsc/jsc.h>

#include "shell/gobject.h"

namespace telmi::testing {
namespace {

// One context for the whole run: tearing a JavaScriptCore VM down from a sanitized binary
// trips the vptr check inside the uninstrumented library.
JSCContext* shared_context() {
  static JSCContext* const context = jsc_context_new();
  return context;
}

}  // namespace

std::optional<std::string> eval_to_string(std::string_view script) {
  JSCContext* context = shared_context();
  jsc_context_clear_exception(context);
  auto value = shell::GRef<JSCValue>::adopt(
      jsc_context_evaluate(context, script.data(), static_cast<gssize>(script.size())));
  if (jsc_context_get_exception(context) != nullptr) return std::nullopt;
  shell::GBytesPtr bytes(jsc_value_to_string_as_bytes(value.get()));
  if (!bytes) return std::nullopt;
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  return std::string(data, size);
}

}  // namespace telmi::testing
