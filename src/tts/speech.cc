/*
 * Drives the speech client through child processes: a probe, a cancel that is waited for, and a
 * detached run that speaks. Speaking and stopping probe afresh on each call, while ProbeCache
 * keeps its first answer, so the two can differ.
 */
#include "speech.h"

#include "child_process.h"
#include "speech_args.h"

namespace telmi::tts {

namespace {

void cancel_and_wait() {
  // The outcome of the cancel does not matter: speech that cannot be cancelled is no reason
  // not to go on.
  (void)run_to_end({{std::string(kSpeechBackend), "-C"}, OutputStreams::Inherited});
}

}  // namespace

std::optional<std::string> find_speech_backend() {
  auto end = run_to_end({{"which", std::string(kSpeechBackend)}, OutputStreams::NullDevice});
  // A probe that could not be started counts as no engine too.
  if (end && end->succeeded()) return std::string(kSpeechBackend);
  return std::nullopt;
}

bool ProbeCache::available() {
  if (!filled_) {
    available_ = find_speech_backend().has_value();
    filled_ = true;
  }
  return available_;
}

ProbeCache& process_probe_cache() {
  static ProbeCache cache;
  return cache;
}

void stop_speech() {
  if (find_speech_backend()) cancel_and_wait();
}

telmi::expected<void, SpeakFailure> speak(std::string_view text, const std::optional<std::string>& lang, float rate) {
  const auto backend = find_speech_backend();
  if (!backend) return telmi::unexpected(SpeakFailure{.no_backend = true});
  const std::string_view cut = cut_to_characters(text);
  // Blank text succeeds before the cancel below, so speech already under way goes on.
  if (is_only_white_space(cut)) return {};
  // Waited for, so that the cancel command has ended before the new text is handed over.
  cancel_and_wait();

  ProcessSpec spec{{*backend}, OutputStreams::NullDevice};
  for (std::string& arg : speak_arguments(cut, lang, rate)) spec.argv.push_back(std::move(arg));
  auto started = start_detached(spec);
  if (!started) return telmi::unexpected(SpeakFailure{.start_error = started.error()});
  return {};
}

}  // namespace telmi::tts
