// plugin:image: pictures a page hands the shell (for menu icons), held as its resources.
#pragma once

#include "modules/resource_table.h"
#include "shell/core_module.h"

namespace shell::detail {

NamedModule image_module();

// One image command against the calling webview's table; nullopt when the command is not one
// of this module's.
std::optional<telmi::expected<Json, std::string>> run_image_command(std::string_view command,
                                                                    const Request& request, ResourceTable& table);

// An argument that carries bytes: a sequence of integers 0 to 255.
argread::Taken<std::vector<std::uint8_t>> required_bytes(argread::ArgSource source, std::string_view key);

}  // namespace shell::detail
