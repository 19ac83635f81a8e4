// The desktop's speech engine, reached through its command-line client for every action.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "telmi/expected.h"

namespace telmi::tts {

inline constexpr std::string_view kSpeechBackend = "spd-say";
inline constexpr std::string_view kNoBackend = "no tts backend";

// Asks `which` whether the client is on the search path; the printed path is never read.
std::optional<std::string> find_speech_backend();

// Whether speech exists, probed once in the life of the cache and then answered as stored,
// also after the engine was installed or removed. Only the main thread uses it.
class ProbeCache {
 public:
  bool available();

 private:
  bool filled_ = false;
  bool available_ = false;
};

// The process-wide cache behind tts_available.
ProbeCache& process_probe_cache();

// Cancels whatever the engine is saying (when there is an engine) and waits for the cancel.
void stop_speech();

// Why speech could not be started: no engine, or the errno value of the failed start.
struct SpeakFailure {
  bool no_backend = false;
  int start_error = 0;
};

// Cancels current speech and starts saying the first 400 characters of `text`; does not wait
// for the speech.
[[nodiscard]] telmi::expected<void, SpeakFailure> speak(std::string_view text, const std::optional<std::string>& lang,
                                                        float rate);

}  // namespace telmi::tts
