// Builds the AppContext on a thread of its own with a large stack, and waits for it.
#pragma once

#include "config/app_context.h"

namespace telmi {

inline constexpr std::size_t kContextBuilderStack = 8U * 1024U * 1024U;

// Ends the process abnormally when the thread cannot be started.
config::AppContext build_app_context_on_own_thread(config::LocalContent content);

}  // namespace telmi
