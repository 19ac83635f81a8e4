// What the bare WebKitGTK probes of the benchmarks share: the clock their stamps are read on,
// and the ipc: scheme set up as the shell sets it up, so a bare channel is the same channel.
#pragma once

#include <time.h>
#include <webkit2/webkit2.h>

namespace bench {

inline double now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The default context with the web process sandboxed or not, and ipc: served by on_request.
inline WebKitWebContext* bare_context(bool sandbox, WebKitURISchemeRequestCallback on_request) {
  WebKitWebContext* context = webkit_web_context_get_default();
  if (sandbox) webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_register_uri_scheme(context, "ipc", on_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "ipc");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ipc");
  return context;
}

}  // namespace bench
