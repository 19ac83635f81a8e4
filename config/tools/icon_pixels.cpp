// Build tool: decodes a 32x32 icon with gdk-pixbuf and writes its pixels (RGBA, rows from top
// to bottom) as a C++ source defining
//   const std::array<std::uint8_t, 4096>& config::generated::default_icon_rgba() noexcept
// Usage: telmi_icon_pixels <icon.png> <output.cc>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <array>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "generated_source.h"

namespace {

constexpr int kSize = 32;

struct PixbufUnref {
  void operator()(GdkPixbuf* p) const noexcept { g_object_unref(p); }
};
using Pixbuf = std::unique_ptr<GdkPixbuf, PixbufUnref>;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: telmi_icon_pixels <icon.png> <output.cc>\n";
    return 2;
  }
  GError* error = nullptr;
  Pixbuf loaded{gdk_pixbuf_new_from_file(argv[1], &error)};
  if (!loaded) {
    std::cerr << "telmi_icon_pixels: " << argv[1] << ": " << (error ? error->message : "cannot load") << '\n';
    if (error) g_error_free(error);
    return 1;
  }
  // Whatever the file's colour type, the pixels become 8-bit RGBA (opaque where it had no alpha).
  Pixbuf rgba{gdk_pixbuf_add_alpha(loaded.get(), FALSE, 0, 0, 0)};
  if (!rgba || gdk_pixbuf_get_width(rgba.get()) != kSize || gdk_pixbuf_get_height(rgba.get()) != kSize ||
      gdk_pixbuf_get_n_channels(rgba.get()) != 4 || gdk_pixbuf_get_bits_per_sample(rgba.get()) != 8) {
    std::cerr << "telmi_icon_pixels: " << argv[1] << " is not a 32x32 image\n";
    return 1;
  }
  const int stride = gdk_pixbuf_get_rowstride(rgba.get());
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba.get());

  std::array<std::uint8_t, 4 * kSize * kSize> rgba_bytes{};
  for (int y = 0; y < kSize; ++y) {
    const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < kSize * 4; ++x) rgba_bytes[static_cast<std::size_t>(y * kSize * 4 + x)] = row[x];
  }
  std::ostringstream body;
  body << "const std::array<std::uint8_t, " << rgba_bytes.size() << ">& default_icon_rgba() noexcept {\n"
       << "  static constexpr std::array<std::uint8_t, " << rgba_bytes.size() << "> kPixels{{"
       << config::tools::byte_list(rgba_bytes, 4 * kSize) << "\n  }};\n  return kPixels;\n}\n";
  return config::tools::write_generated_source("telmi_icon_pixels", argv[2], argv[1],
                                               "#include <array>\n#include <cstdint>\n", body.str()) ? 0 : 1;
}
