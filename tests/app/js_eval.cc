#include "js_eval.h"

#include <jsc/jsc.h>

#include "shell/gobject.h"

namespace telmi::testing {

std::optional<std::string> eval_to_string(std::string_view script) {
  auto context = shell::GRef<JSCContext>::adopt(jsc_context_new());
  auto value = shell::GRef<JSCValue>::adopt(
      jsc_context_evaluate(context.get(), script.data(), static_cast<gssize>(script.size())));
  if (jsc_context_get_exception(context.get()) != nullptr) return std::nullopt;
  shell::GBytesPtr bytes(jsc_value_to_string_as_bytes(value.get()));
  if (!bytes) return std::nullopt;
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  return std::string(data, size);
}

}  // namespace telmi::testing
