// plugin:image. Every image lives in the calling webview's resource table; its id is what the
// page keeps, and plugin:resources|close lets it go.
//
//   new         {rgba: [u8...], width, height}   -> rid    (4 bytes a pixel, rows top to bottom)
//   from_bytes  {bytes: [u8...]} or raw bytes     -> rid    (PNG, JPEG or ICO)
//   from_path   {path}                            -> rid    (a regular file, PNG, JPEG or ICO)
//   rgba        {rid}                             -> [u8...]
//   size        {rid}                             -> {width, height}
#include "modules/image_module.h"

#include <optional>
#include <string>

#include "modules/image_resource.h"
#include "modules/module_support.h"

namespace shell::detail {

namespace {

using Answer = telmi::expected<Json, std::string>;

// The common end of the three commands that make an image: a failure passes through with its text,
// a success is put in the table and answered with the new id.
Answer added(ImageResult image, ResourceTable& table) {
  if (!image) return telmi::unexpected(std::move(image).error());
  return Json(table.add(*image));
}

// The arguments are read in the order rgba, width, height, and the first bad one decides the
// error. Whether the byte count fits the size is left to image_from_rgba.
Answer from_rgba(argread::ArgSource source, ResourceTable& table) {
  auto rgba = required_bytes(source, "rgba");
  if (!rgba) return telmi::unexpected(std::move(rgba).error());
  auto width = argread::required_u64(source, "width");
  if (!width) return telmi::unexpected(std::move(width).error());
  auto height = argread::required_u64(source, "height");
  if (!height) return telmi::unexpected(std::move(height).error());
  return added(image_from_rgba(std::move(*rgba), *width, *height), table);
}

Answer from_bytes(argread::ArgSource source, const Request& request, ResourceTable& table) {
  // A raw body is itself the encoded picture and is decoded in place. Any other body has to carry
  // the bytes as a list of numbers, which is copied out first.
  if (const auto* raw = std::get_if<std::vector<std::uint8_t>>(&request.body)) return added(decode_image(*raw), table);
  auto bytes = required_bytes(source, "bytes");
  if (!bytes) return telmi::unexpected(std::move(bytes).error());
  return added(decode_image(*bytes), table);
}

Answer from_path(argread::ArgSource source, ResourceTable& table) {
  auto path = argread::required_text(source, "path");
  if (!path) return telmi::unexpected(std::move(path).error());
  return added(read_image_file(*path), table);
}

// Serves both "size" and "rgba", which differ only in the answer. For an image 2 wide and 1 high,
// "size" gives {"width": 2, "height": 1} and "rgba" a list of 8 numbers.
Answer describe(std::string_view command, argread::ArgSource source, const ResourceTable& table) {
  auto rid = required_id(source);
  if (!rid) return telmi::unexpected(std::move(rid).error());
  auto image = table.get<Image>(*rid, "image");
  if (!image) return telmi::unexpected(std::move(image).error());
  if (command == "size") return Json{{"width", (*image)->width}, {"height", (*image)->height}};
  return Json((*image)->rgba);
}

// Has to name the same commands as run_image_command: one missing here is declined before it gets
// that far.
bool is_image_command(std::string_view command) {
  return command == "new" || command == "from_bytes" || command == "from_path" || command == "rgba" || command == "size";
}

}  // namespace

argread::Taken<std::vector<std::uint8_t>> required_bytes(argread::ArgSource source, std::string_view key) {
  auto found = argread::required_value(source, key);
  if (!found) return telmi::unexpected(std::move(found).error());
  const Json& value = **found;
  // One bad element fails the whole argument; no partial result is returned. An empty sequence is
  // accepted here and gives an empty vector.
  if (!value.is_array()) {
    return telmi::unexpected(argread::argument_error(source.command, key, argread::type_mismatch(value, "a sequence")));
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(value.size());
  for (const Json& item : value) {
    if (!item.is_number_integer()) {
      return telmi::unexpected(argread::argument_error(source.command, key, argread::type_mismatch(item, "u8")));
    }
    // The parser stores integers as signed or unsigned, and each is compared in its own type,
    // since a huge unsigned value read as signed could come out negative. 255 passes, 256 and -1
    // are refused, and 3.0 has already failed the integer check above.
    const bool in_range = item.is_number_unsigned() ? item.get<std::uint64_t>() <= 0xff
                                                    : item.get<std::int64_t>() >= 0 && item.get<std::int64_t>() <= 0xff;
    if (!in_range) {
      return telmi::unexpected(argread::argument_error(
          source.command, key, "invalid value: " + argread::describe_value(item) + ", expected u8"));
    }
    bytes.push_back(static_cast<std::uint8_t>(item.get<std::int64_t>()));
  }
  return bytes;
}

std::optional<Answer> run_image_command(std::string_view command, const Request& request, ResourceTable& table) {
  // Errors about arguments name request.command, while the branches below choose by the command
  // parameter.
  const argread::ArgSource source = arguments(request.command, request);
  if (command == "new") return from_rgba(source, table);
  if (command == "from_bytes") return from_bytes(source, request, table);
  if (command == "from_path") return from_path(source, table);
  if (command == "rgba" || command == "size") return describe(command, source, table);
  return std::nullopt;
}

NamedModule image_module() {
  return NamedModule{"image", [](std::string_view command, Request& request, const App&) -> bool {
                       // Checked before the window, so that a foreign command is declined even
                       // when the window is gone, and is not rejected in this module's name.
                       if (!is_image_command(command)) return false;
                       // The table is obtained from this window, so the shared pointer is held
                       // until the command has run.
                       auto window = request.webview.core().lock();
                       ResourceTable* table = window ? resources_of(*window) : nullptr;
                       if (table == nullptr) {
                         std::move(request.responder).reject(std::string(kWindowGone));
                         // The rejection was the answer, so the command counts as handled.
                         return true;
                       }
                       auto answer = run_image_command(command, request, *table);
                       if (!answer) return false;
                       std::move(request.responder).answer(std::move(*answer));
                       return true;
                     }};
}

}  // namespace shell::detail
