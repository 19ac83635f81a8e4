/*
 * Carries one answer from the thread that produces it to the main thread, where the delivery kept
 * in the shared state runs. resolve, reject and answer give their state to send, which lets the
 * first answer through and drops later ones. A responder destroyed or assigned over while
 * unanswered sends an internal error instead, so the caller still hears back.
 */
#include <cstdio>

#include "roads/responder_state.h"
#include "shell/main_thread.h"

namespace shell {

namespace {

constexpr std::string_view kNoAnswer = "internal error: the command ended without an answer";

void send(std::shared_ptr<Responder::State> state, telmi::expected<Json, std::string> result) {
  // The exchange claims the answer atomically: of two racing sends, one reads false and posts, the
  // other reads true and returns.
  if (!state || state->answered.exchange(true)) return;
  // The delivery holds toolkit objects: it runs, and is released, on the main thread.
  post_to_main([state = std::move(state), result = std::move(result)]() mutable {
    // Taken out of the state so that the delivery and its captures are destroyed when this lambda
    // ends, even if another reference to the state lives on.
    auto deliver = std::move(state->deliver);
    state->deliver = nullptr;
    if (deliver) deliver(result);
  });
}

}  // namespace

Responder::Responder(std::shared_ptr<State> state) noexcept : state_(std::move(state)) {}
Responder::Responder(Responder&&) noexcept = default;

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    if (state_ && !state_->answered) send(std::move(state_), telmi::unexpected(std::string(kNoAnswer)));
    state_ = std::move(other.state_);
  }
  return *this;
}

Responder::~Responder() {
  // Moving state_ into send leaves it null, so a responder that has answered stops here.
  if (!state_ || state_->answered) return;
#ifndef NDEBUG
  std::fprintf(stderr, "a command's responder was dropped without an answer\n");
#endif
  send(std::move(state_), telmi::unexpected(std::string(kNoAnswer)));
}

void Responder::resolve(Json value) && { send(std::move(state_), std::move(value)); }
void Responder::reject(std::string text) && { send(std::move(state_), telmi::unexpected(std::move(text))); }
void Responder::answer(telmi::expected<Json, std::string> result) && { send(std::move(state_), std::move(result)); }
bool Responder::answered() const noexcept { return !state_ || state_->answered; }

}  // namespace shell
