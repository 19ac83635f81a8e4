// The page's sign-in commands. telmi_signin_state answers on the main thread; the other four
// are task bodies that hand every blocking call to the pool for blocking work and answer from
// the job's continuation, so that no runtime worker waits on the lock, the network or the
// credential store.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "commands.h"
#include "commands/own_page.h"
#include "shell/tasks.h"
#include "signin/context.h"
#include "signin/directory.h"
#include "signin/jobs.h"
#include "signin/last_seen.h"
#include "signin/signin_log.h"
#include "signin/store.h"
#include "startup/panel_address.h"
#include "startup/shared_signin_switch.h"

namespace telmi {
namespace {

constexpr std::string_view kNotOwnPage = "no";

using SharedResponder = std::shared_ptr<shell::Responder>;

// The responder outlives the task body: the job's continuation answers.
SharedResponder take_responder(Request& request) {
  return std::make_shared<shell::Responder>(std::move(request.responder));
}

void answer(shell::Responder& responder, const JobResult& result) {
  if (result) {
    std::move(responder).resolve(*result);
  } else {
    std::move(responder).reject(std::string(result.error().code()));
  }
}

using Job = JobResult (*)(const std::string&, const std::filesystem::path&);

// mint and share: the calling window, one text argument, the own-page test, the switch, then the
// job with the argument and the directory moved into it.
void run_record_command(Request& request, std::string_view key, Job job) {
  auto window = shell::args::calling_window(request);
  if (!window) return std::move(request.responder).reject(std::move(window).error());
  auto argument = shell::args::required_text(request, key);
  if (!argument) return std::move(request.responder).reject(std::move(argument).error());
  if (!is_own_page_caller(*window)) return std::move(request.responder).reject(std::string(kNotOwnPage));
  if (!shared_signin_enabled()) return std::move(request.responder).resolve(false);

  auto responder = take_responder(request);
  run_job_in_background(
      [job, text = std::move(*argument), directory = signin::signin_dir()] { return job(text, directory); },
      [responder](JobResult result) { answer(*responder, std::move(result)); });
}

// After a forget here: this process has seen that sign-out, and its own page starts afresh.
void clean_up_here(const shell::WebviewRef& webview) {
  last_seen_signed_out_at().exchange(signin::read_signed_out_at(signin::signin_dir()));
  signin_log("forget: this app clears its cookies now");
  (void)webview.clear_all_website_data();
  if (const auto& start = builtin_start_url()) (void)webview.navigate(*start);
}

}  // namespace

void telmi_signin_state(Request& request, const App&) {
  auto window = shell::args::calling_window(request);
  if (!window) return std::move(request.responder).reject(std::move(window).error());
  if (!is_own_page_caller(*window)) return std::move(request.responder).reject(std::string(kNotOwnPage));
  bool signed_in = false;
  if (shared_signin_enabled()) {
    const signin::SigninContext context = signin::make_signin_context();
    // No lock: a reader may see the old record while a job replaces it. A store failure reads
    // as signed out.
    const auto stored = signin::read_shared_record(context.key);
    signed_in = stored && stored->has_value();
  }
  std::move(request.responder).resolve(shell::Json{{"signed_in", signed_in}});
}

void telmi_signin_mint(Request& request, const App&) { run_record_command(request, "access", mint_shared_record); }

void telmi_signin_share(Request& request, const App&) { run_record_command(request, "ticket", adopt_shared_record); }

void telmi_signin_forget(Request& request, const App&) {
  forget_shared_in_background([responder = take_responder(request)](JobResult result) { answer(*responder, result); });
}

void telmi_signin_forget_here(Request& request, const App&) {
  auto window = shell::args::calling_window(request);
  if (!window) return std::move(request.responder).reject(std::move(window).error());
  if (!is_own_page_caller(*window)) return std::move(request.responder).reject(std::string(kNotOwnPage));
  forget_shared_in_background(
      [responder = take_responder(request), webview = window->webview()](JobResult result) {
        // A failed forget leaves the page and its data alone.
        if (result) clean_up_here(webview);
        answer(*responder, result);
      });
}

}  // namespace telmi
