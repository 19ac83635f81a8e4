// The user's base directories on Linux, by the XDG Base Directory and XDG user-dirs rules.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "telmi/expected.h"

namespace shell::basedirs {

// The directories a page may ask for. A page names one by its name or by its number:
//    1 home        2 data          3 config        4 cache          5 temp        6 desktop
//    7 document    8 download      9 picture      10 video          11 audio      12 runtime
//   13 app_data   14 app_config   15 app_cache    16 app_local_data 17 app_log
// The app_ ones are the application's own folders: its identifier under data, config or cache
// (app_log: "logs" inside app_data).
enum class Directory {
  Home = 1, Data, Config, Cache, Temp, Desktop, Document, Download, Picture, Video, Audio, Runtime,
  AppData, AppConfig, AppCache, AppLocalData, AppLog,
};

// A directory as a page sends it (name or number); the error is a reason for the argument error.
telmi::expected<Directory, std::string> directory_from_json(const nlohmann::json& value);

bool is_app_directory(Directory directory) noexcept;

// Where the directory lies now, read from the environment at every call; an error text when it
// cannot be told (no home, no runtime directory, a user directory that is not configured).
telmi::expected<std::string, std::string> locate(Directory directory, std::string_view identifier);

}  // namespace shell::basedirs
