// The resources a webview's page holds by id (images, menus and their items), one table per
// webview. Ids come from one counter for the whole process, so an id handed to one page never
// names anything in another webview's table: a page that guesses a foreign id finds nothing.
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/arg_reader.h"
#include "telmi/expected.h"

namespace shell::detail {

struct WindowCore;

// What a table holds. A resource outlives its entry while something else still uses it (a
// menu item that sits in a menu, an icon shown by an item).
using ResourceId = std::uint64_t;

class Resource {
 public:
  virtual ~Resource() = default;
  // How errors name the kind of resource: "image", "menu", "menu item".
  virtual std::string_view kind_name() const = 0;
  // The id the table gave it; 0 before it was added.
  ResourceId rid() const noexcept { return id_; }

 private:
  friend class ResourceTable;
  ResourceId id_ = 0;
};

class ResourceTable {
 public:
  // Gives the resource its id and holds it.
  ResourceId add(const std::shared_ptr<Resource>& resource);
  // Holds again, under its own id, a resource that was added before and closed since (a menu
  // item the page let go of, met again in a menu), so that the page can name it once more.
  void restore(const std::shared_ptr<Resource>& resource);

  // The resource under id when it is a T; `wanted` names T for the error text.
  template <class T>
  telmi::expected<std::shared_ptr<T>, std::string> get(ResourceId id, std::string_view wanted) const {
    auto found = find(id);
    if (!found) return telmi::unexpected(std::move(found).error());
    auto typed = std::dynamic_pointer_cast<T>(*found);
    if (!typed) return telmi::unexpected(wrong_kind(id, **found, wanted));
    return typed;
  }
  telmi::expected<std::shared_ptr<Resource>, std::string> find(ResourceId id) const;
  // Drops the table's hold on the resource.
  telmi::expected<void, std::string> close(ResourceId id);
  std::size_t size() const noexcept { return entries_.size(); }

 private:
  static std::string wrong_kind(ResourceId id, const Resource& found, std::string_view wanted);
  std::map<ResourceId, std::shared_ptr<Resource>> entries_;
};

std::string invalid_resource_id(ResourceId id);
// "a menu", "an image": how error texts name one thing of a kind.
std::string with_article(std::string_view noun);

// The id argument the resource commands share, with the argument reader's texts.
inline argread::Taken<ResourceId> required_id(argread::ArgSource source, std::string_view key = "rid") {
  return argread::required_u64(source, key);
}

// The table of the window's webview, made on first use and freed with the webview; null when
// the webview is gone.
ResourceTable* resources_of(WindowCore& window);

}  // namespace shell::detail
