// The speech commands: main-thread commands that answer before they return.
#include "commands.h"
#include "speech.h"
#include "telmi/os_error.h"

namespace telmi {

// Answers the speech commands by turning each outcome into one resolve or reject on the request's
// responder.
void tts_available(Request& request, const App& /*app*/) {
  std::move(request.responder).resolve(tts::process_probe_cache().available());
}

void tts_stop(Request& request, const App& /*app*/) {
  tts::stop_speech();
  std::move(request.responder).resolve(nullptr);
}

// Checks text, lang and rate in that order; the first bad argument rejects the request before any
// speech is touched.
void tts_speak(Request& request, const App& /*app*/) {
  auto text = shell::args::required_text(request, "text");
  if (!text) return std::move(request.responder).reject(std::move(text).error());
  auto lang = shell::args::optional_text(request, "lang");
  if (!lang) return std::move(request.responder).reject(std::move(lang).error());
  auto rate = shell::args::optional_float(request, "rate");
  if (!rate) return std::move(request.responder).reject(std::move(rate).error());

  // An absent rate becomes 1.0, which engine_rate maps to (1.0 - 1.0) * 100 = 0.
  auto spoken = tts::speak(*text, *lang, rate->value_or(1.0f));
  // Success means the client was started or the text was blank, not that the speech has ended.
  if (spoken) return std::move(request.responder).resolve(nullptr);
  const tts::SpeakFailure& failure = spoken.error();
  std::move(request.responder).reject(failure.no_backend ? std::string(tts::kNoBackend) : os_error_text(failure.start_error));
}

}  // namespace telmi
