// Admission of one page command against the application's permission tables: the shell runs it
// for every call, so it must stay well under a microsecond.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include <telmi/build_settings.h>

#include "config/permissions.h"
#include "weburl/url.h"

// Counts heap allocations, so the figures show whether admission allocates.
namespace {
std::atomic<std::uint64_t> g_allocations{0};
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc{};
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

const config::PermissionTables& tables() {
  static const config::PermissionTables built = config::build_permission_tables();
  return built;
}

weburl::Url parsed(const std::string& text) {
  auto url = weburl::parse(text);
  if (!url) std::abort();
  return std::move(*url);
}

void run(benchmark::State& state, std::string_view command, std::string_view window, const config::Caller& caller,
         std::size_t expected) {
  if (tables().admit(command, window, window, caller).size() != expected) {
    state.SkipWithError("unexpected admission result");
    return;
  }
  const std::uint64_t before = g_allocations.load(std::memory_order_relaxed);
  for (auto _ : state) {
    auto admitted = tables().admit(command, window, window, caller);
    benchmark::DoNotOptimize(admitted);
  }
  state.counters["allocs/op"] = benchmark::Counter(
      static_cast<double>(g_allocations.load(std::memory_order_relaxed) - before) /
      static_cast<double>(state.iterations()));
}

// The common case: the main window on the panel's page (two remote entries admit it).
void BM_RemotePlatformPage(benchmark::State& state) {
  static const weburl::Url url = parsed(std::string{telmi::settings::kBuiltinStartAddress});
  run(state, "plugin:app|version", "main", config::Caller{.local = false, .url = &url}, 2);
}

// A sibling panel page: its own entry and the subdomain entry.
void BM_RemoteSiblingPage(benchmark::State& state) {
  static const weburl::Url url = parsed(std::string{telmi::settings::kSiblingPanelOrigin} + "/game/42?x=1#top");
  run(state, "telmi_window_ctl", "telmi-vorta-7", config::Caller{.local = false, .url = &url}, 2);
}

// A foreign page: all three patterns are run and none admits.
void BM_RemoteForeignPage(benchmark::State& state) {
  static const weburl::Url url = parsed("https://elsewhere.example/app/marovi");
  run(state, "tts_speak", "main", config::Caller{.local = false, .url = &url}, 0);
}

void BM_LocalContent(benchmark::State& state) {
  run(state, "telmi_signin_state", "main", config::Caller{.local = true}, 1);
}

// A refused window label: no address pattern runs.
void BM_DefaultPanelLabel(benchmark::State& state) {
  static const weburl::Url url = parsed(std::string{telmi::settings::kBuiltinStartAddress});
  run(state, "telmi_window_ctl", "telmi-game", config::Caller{.local = false, .url = &url}, 0);
}

void BM_UnknownName(benchmark::State& state) {
  static const weburl::Url url = parsed(std::string{telmi::settings::kBuiltinStartAddress});
  run(state, "plugin:window|close", "main", config::Caller{.local = false, .url = &url}, 0);
}

// Building the tables, which start-up pays once.
void BM_BuildTables(benchmark::State& state) {
  for (auto _ : state) {
    auto built = config::build_permission_tables();
    benchmark::DoNotOptimize(built);
  }
}

}  // namespace

BENCHMARK(BM_RemotePlatformPage);
BENCHMARK(BM_RemoteSiblingPage);
BENCHMARK(BM_RemoteForeignPage);
BENCHMARK(BM_LocalContent);
BENCHMARK(BM_DefaultPanelLabel);
BENCHMARK(BM_UnknownName);
BENCHMARK(BM_BuildTables)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
