// Images a page holds as resources: straight RGBA pixels, whatever they were made from.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "modules/resource_table.h"
#include "shell/gobject.h"

typedef struct _GdkPixbuf GdkPixbuf;

namespace shell::detail {

class Image final : public Resource {
 public:
  Image(std::vector<std::uint8_t> rgba_in, std::uint32_t width_in, std::uint32_t height_in)
      : rgba(std::move(rgba_in)), width(width_in), height(height_in) {}
  std::string_view kind_name() const override { return "image"; }

  // 4 bytes per pixel (red, green, blue, alpha), rows top to bottom, no padding.
  const std::vector<std::uint8_t> rgba;
  const std::uint32_t width;
  const std::uint32_t height;
};

using ImageResult = telmi::expected<std::shared_ptr<Image>, std::string>;

// Decoding stops at this many pixels (a 256 MiB RGBA buffer), so that a small compressed file
// cannot make the process allocate without bound.
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 26;
// Files read for images stop at this size.
inline constexpr std::uint64_t kMaxImageFileBytes = std::uint64_t{64} << 20;

ImageResult image_from_rgba(std::vector<std::uint8_t> rgba, std::uint64_t width, std::uint64_t height);
// PNG, JPEG or ICO, told by their first bytes; other formats are refused before any decoder
// sees them.
ImageResult decode_image(std::span<const std::uint8_t> bytes);
// A regular file of at most kMaxImageFileBytes, decoded as decode_image does.
ImageResult read_image_file(const std::string& path);

// The image as the toolkit shows it; the pixbuf shares the image's pixels and keeps it alive.
GRef<GdkPixbuf> pixbuf_of(const std::shared_ptr<const Image>& image);

}  // namespace shell::detail
