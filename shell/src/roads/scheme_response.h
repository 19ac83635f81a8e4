// Finishing a URI-scheme request with a complete response. Main thread.
#pragma once

#include <span>
#include <string_view>

#include <webkit2/webkit2.h>

#include "ipc/answer.h"

namespace shell::detail {

void finish_scheme_request(WebKitURISchemeRequest* request, int status, std::string_view content_type,
                           std::span<const char> body, const ipc::HeaderList& headers);

// Finishes with a load error rather than a response: what the page gets when nothing is there
// for it, which is not an answer of a command.
void fail_scheme_request(WebKitURISchemeRequest* request, GQuark domain, int code, const char* message);

}  // namespace shell::detail
