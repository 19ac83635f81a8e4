// The updater's commands: main-thread commands that answer before they return.
#include "update_commands.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

#include "base64_lenient.h"
#include "commands.h"
#include "installer_launch.h"
#include "installer_name.h"
#include "telmi/os_error.h"
#include "telmi/update_publisher_key.h"
#include "update_folder.h"
#include "update_slot.h"

namespace telmi {

namespace {

constexpr std::string_view kStatePoisoned = "state poisoned";
constexpr std::string_view kNoDownload = "no download in progress";
constexpr auto kExitDelay = std::chrono::milliseconds(900);

void reject(Request& request, std::string_view text) { std::move(request.responder).reject(std::string(text)); }

}  // namespace

namespace update {

shell::Status emit_update_progress(const shell::App& app, const UpdateProgress& progress) {
  return app.emit_all_text(kProgressEvent, progress_json(progress));
}

void installer_exit_timer(shell::App app) {
  std::this_thread::sleep_for(kExitDelay);
  if (app.request_exit(0)) return;
  app.cleanup_before_exit();
  std::fflush(nullptr);
  // At once: other threads keep running, so no static destructors or exit handlers.
  ::_exit(0);
}

}  // namespace update

void telmi_update_begin(Request& request, const App& app) {
  const auto slot = app.state<UpdateSlot>();
  auto filename = shell::args::required_text(request, "filename");
  if (!filename) return reject(request, filename.error());
  auto total = shell::args::optional_u64(request, "total");
  if (!total) return reject(request, total.error());

  auto name = update::installer_file_name(*filename);
  if (!name) return reject(request, name.error());
  const std::string folder_path = update::update_folder_path_now();
  auto folder = update::open_private_folder(folder_path, update::Create::MissingFolders);
  if (!folder) return reject(request, os_error_text(folder.error()));
  if (auto created = update::create_empty_file(folder->get(), *name); !created) {
    return reject(request, os_error_text(created.error()));
  }

  const std::string path = update::installer_path(folder_path, *name);
  const bool usable = slot->locked([&](UpdateSlot::Fields& fields) {
    fields.file = path;
    fields.total = total->value_or(0);
    fields.received = 0;
  });
  if (!usable) return reject(request, kStatePoisoned);
  std::move(request.responder).resolve(update::path_text(path));
}

void telmi_update_chunk(Request& request, const App& app) {
  const auto slot = app.state<UpdateSlot>();
  auto data = shell::args::take_required_text(request, "data");
  if (!data) return reject(request, data.error());
  // In place: a second buffer of the piece's size would only add to the memory a transfer holds.
  const auto bytes = update::decode_base64_lenient_in_place(*data);
  if (!bytes) return reject(request, update::kBadBase64);

  std::string failure;
  update::UpdateProgress progress;
  const bool usable = slot->locked([&](UpdateSlot::Fields& fields) {
    if (!fields.file) {
      failure = kNoDownload;
      return;
    }
    const auto [folder_path, name] = update::split_installer_path(*fields.file);
    auto folder = update::open_private_folder(folder_path, update::Create::Nothing);
    if (!folder) {
      failure = os_error_text(folder.error());
      return;
    }
    auto file = update::open_for_append(folder->get(), name);
    if (!file) {
      failure = os_error_text(file.error());
      return;
    }
    if (auto written = update::write_all(file->get(), *bytes); !written) {
      failure = os_error_text(written.error());
      return;
    }
    if (int e = file->close()) {
      failure = os_error_text(e);
      return;
    }
    fields.received += bytes->size();
    progress.received = fields.received;
    progress.total = fields.total;
  });
  if (!usable) return reject(request, kStatePoisoned);
  if (!failure.empty()) return reject(request, failure);

  progress.percent = update::progress_percent(progress.received, progress.total);
  (void)update::emit_update_progress(app, progress);  // pages that miss an event still get the answer
  std::move(request.responder).resolve(progress.received);
}

void telmi_update_install(Request& request, const App& app) {
  update::install_update(request, app, settings::kUpdatePublisherKeyPem);
}

void update::install_update(Request& request, const App& app, std::string_view publisher_key_pem) {
  const auto slot = app.state<UpdateSlot>();
  UpdateSlot::Fields copy;
  if (!slot->locked([&](UpdateSlot::Fields& fields) { copy = fields; })) return reject(request, kStatePoisoned);
  if (!copy.file) return reject(request, kNoDownload);

  auto started = update::check_and_start_installer(*copy.file, copy.total, copy.received, publisher_key_pem);
  if (!started) {
    const update::InstallFailure& failure = started.error();
    switch (failure.kind) {
      case update::InstallFailure::Kind::Text:
        return reject(request, failure.text);
      case update::InstallFailure::Kind::OsError:
        return reject(request, os_error_text(failure.os_error));
      case update::InstallFailure::Kind::StartError:
        return reject(request, std::string(update::kStartFailedPrefix) + os_error_text(failure.os_error));
    }
  }

  try {
    std::thread(update::installer_exit_timer, app).detach();
  } catch (const std::system_error& e) {
    shell::abnormal_end(std::string("failed to spawn thread: ") + e.what());
  }
  std::move(request.responder).resolve(update::path_text(*copy.file));
}

}  // namespace telmi
