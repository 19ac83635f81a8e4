// The menu commands that only read and change the menu model; the menu module adds the ones
// that show menus (popup, menu bars).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "modules/menu_model.h"
#include "modules/resource_table.h"
#include "runtime/arg_reader.h"
#include "shell/body.h"

namespace shell::detail {

struct MenuOutcome {
  telmi::expected<Json, std::string> answer;
  bool changed = false;  // a menu the window may show is different now
};

// nullopt when the command is not one of the model's.
std::optional<MenuOutcome> run_menu_command(std::string_view command, argread::ArgSource source, ResourceTable& table,
                                            std::string_view app_name);

// How a page sees a node: {rid, id, kind}. A node the page has closed is held again, so that
// the id it is given names it.
Json describe_node(const std::shared_ptr<MenuNode>& node, ResourceTable& table);

}  // namespace shell::detail
