/*
 * Keeps shared pointers in a map by id and hangs one such table on each webview as GObject data.
 * resources_of finds or makes the table; add stamps the id into the resource itself, which is what
 * lets restore put it back later under the same number. Lookups and closes that miss return the
 * text of invalid_resource_id.
 */
#include "modules/resource_table.h"

#include <atomic>

#include "window/window_core.h"

namespace shell::detail {

namespace {

// Starts at 1 because an id of 0 marks a resource that was not added yet.
std::atomic<ResourceId> next_resource_id{1};

constexpr const char* kTableKey = "telmi-shell-resources";

void free_table(gpointer data) noexcept { const std::unique_ptr<ResourceTable> owned(static_cast<ResourceTable*>(data)); }

}  // namespace

std::string with_article(std::string_view noun) {
  const bool vowel = !noun.empty() && std::string_view("aeiou").find(noun.front()) != std::string_view::npos;
  return (vowel ? "an " : "a ") + std::string(noun);
}

std::string invalid_resource_id(ResourceId id) { return "resource id " + std::to_string(id) + " is not valid"; }

ResourceId ResourceTable::add(const std::shared_ptr<Resource>& resource) {
  const ResourceId id = next_resource_id.fetch_add(1, std::memory_order_relaxed);
  // Adding the same resource twice would overwrite this id while the old entry stays under the old
  // one; restore is the way back in.
  resource->id_ = id;
  entries_.emplace(id, resource);
  return id;
}

void ResourceTable::restore(const std::shared_ptr<Resource>& resource) {
  if (resource->id_ == 0) {
    add(resource);
  } else {
    // try_emplace leaves an existing entry alone, so restoring a resource that is still held
    // changes nothing.
    entries_.try_emplace(resource->id_, resource);
  }
}

telmi::expected<std::shared_ptr<Resource>, std::string> ResourceTable::find(ResourceId id) const {
  auto found = entries_.find(id);
  if (found == entries_.end()) return telmi::unexpected(invalid_resource_id(id));
  return found->second;
}

telmi::expected<void, std::string> ResourceTable::close(ResourceId id) {
  auto found = entries_.find(id);
  if (found == entries_.end()) return telmi::unexpected(invalid_resource_id(id));
  // Out of the table before it goes, so that nothing its destruction runs finds it half gone.
  auto resource = std::move(found->second);
  entries_.erase(found);
  return {};
}

std::string ResourceTable::wrong_kind(ResourceId id, const Resource& found, std::string_view wanted) {
  return "resource id " + std::to_string(id) + " is " + with_article(found.kind_name()) + ", not " +
         with_article(wanted);
}

ResourceTable* resources_of(WindowCore& window) {
  if (window.webview == nullptr) return nullptr;
  auto* object = reinterpret_cast<GObject*>(window.webview);
  auto* table = static_cast<ResourceTable*>(g_object_get_data(object, kTableKey));
  if (table == nullptr) {
    auto made = std::make_unique<ResourceTable>();
    table = made.get();
    // From here the webview owns the table: release gives up the pointer, and free_table deletes
    // it when the webview is finalized.
    g_object_set_data_full(object, kTableKey, made.release(), free_table);
  }
  return table;
}

}  // namespace shell::detail
