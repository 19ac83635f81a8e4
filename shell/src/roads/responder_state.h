// What a responder carries: how to hand one answer to the page on the road the call came by.
#pragma once

#include <atomic>
#include <functional>

#include "ipc/answer.h"
#include "shell/request.h"

namespace shell {

struct Responder::State {
  // Runs once, on the main thread; it checks itself whether the page is still there.
  std::function<void(const ipc::Answer&)> deliver;
  std::atomic<bool> answered{false};
};

}  // namespace shell
