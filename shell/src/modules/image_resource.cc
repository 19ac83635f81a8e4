/*
 * Turns raw pixels, encoded bytes or a file into an RGBA image, and an image into a pixbuf for the
 * toolkit. A file is read into memory and passed to decode_image, which picks the decoder by the
 * leading bytes, feeds it in pieces and has the result repacked by rgba_of. Raw pixels skip the
 * decoder and are only checked against their stated size. Both routes apply kMaxImagePixels, and
 * failures come back as text.
 */
#include "modules/image_resource.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

#include "telmi/os_error.h"

namespace shell::detail {

namespace {

struct Format {
  // Passed to gdk-pixbuf as a C string through data(), so it has to view a whole zero-terminated
  // literal.
  std::string_view loader;  // gdk-pixbuf's module name
  // Built with an explicit length because ICO's begins with a zero byte: measured as a C string it
  // would be empty, and an empty magic matches every input.
  std::string_view magic;
};

// ICO's magic is only four bytes (reserved 0, type 1), so it is checked last.
constexpr std::array<Format, 3> kFormats{{
    {"png", std::string_view("\x89PNG\r\n\x1a\n", 8)},
    {"jpeg", std::string_view("\xff\xd8\xff", 3)},
    {"ico", std::string_view("\x00\x00\x01\x00", 4)},
}};

// The result points into kFormats and stays valid for the whole run. Input shorter than a magic is
// not compared with it, so empty input gives null.
const Format* format_of(std::span<const std::uint8_t> bytes) {
  for (const Format& format : kFormats) {
    if (bytes.size() >= format.magic.size() &&
        std::equal(format.magic.begin(), format.magic.end(), bytes.begin(),
                   [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; })) {
      return &format;
    }
  }
  return nullptr;
}

// The loader calls this from inside a write or close, once it has read the picture's size from the
// header; data is the too_large flag of the decode_image call in progress.
void on_size_prepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) noexcept {
  auto* too_large = static_cast<bool*>(data);
  // Multiplied in 64 bits, as 65536 × 65536 does not fit in an int. 8192 × 8192 is exactly the
  // limit and still passes.
  const auto pixels = static_cast<std::uint64_t>(std::max(width, 0)) * static_cast<std::uint64_t>(std::max(height, 0));
  if (pixels > kMaxImagePixels) {
    *too_large = true;
    // A size of zero makes the decoders give up before they allocate the picture.
    gdk_pixbuf_loader_set_size(loader, 0, 0);
  }
}

std::string too_large_text() {
  return "the image is larger than " + std::to_string(kMaxImagePixels) + " pixels";
}

// The pixbuf's pixels as tight RGBA rows: whatever its row padding, with opaque alpha added
// to images that have none (JPEG).
ImageResult rgba_of(GdkPixbuf* pixbuf) {
  if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
    return telmi::unexpected(std::string("the image has a pixel format that cannot be read"));
  }
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  if (channels != 3 && channels != 4) {
    return telmi::unexpected(std::string("the image has a pixel format that cannot be read"));
  }
  const auto width = static_cast<std::size_t>(gdk_pixbuf_get_width(pixbuf));
  const auto height = static_cast<std::size_t>(gdk_pixbuf_get_height(pixbuf));
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  std::vector<std::uint8_t> rgba(width * height * 4);
  for (std::size_t y = 0; y < height; ++y) {
    // Rows are found by stride, since the source may pad them: three RGB pixels take 9 bytes but
    // may occupy 12. Only the pixels themselves are read, because the last row need not have its
    // padding.
    const guint8* row = pixels + y * stride;
    std::uint8_t* out = rgba.data() + y * width * 4;
    for (std::size_t x = 0; x < width; ++x) {
      const guint8* pixel = row + x * static_cast<std::size_t>(channels);
      out[4 * x] = pixel[0];
      out[4 * x + 1] = pixel[1];
      out[4 * x + 2] = pixel[2];
      out[4 * x + 3] = channels == 4 ? pixel[3] : 0xff;
    }
  }
  return std::make_shared<Image>(std::move(rgba), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
}

// Called by gdk-pixbuf when it lets go of the pixels. It takes back the heap-held share made in
// pixbuf_of and drops it at the end of the scope; the bytes belong to the Image, so the first
// argument is not freed.
void release_image(guchar*, gpointer data) noexcept {
  const std::unique_ptr<std::shared_ptr<const Image>> owned(static_cast<std::shared_ptr<const Image>*>(data));
}

}  // namespace

ImageResult image_from_rgba(std::vector<std::uint8_t> rgba, std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) return telmi::unexpected(std::string("an image must be at least 1 × 1 pixels"));
  // The toolkit counts pixels and row lengths in int.
  constexpr std::uint64_t kMaxSide = 1 << 20;
  // The sides are checked before the product, which keeps it at 1 << 40 or less. Otherwise two
  // sides of 1 << 32 would wrap to 0 and pass.
  if (width > kMaxSide || height > kMaxSide || width * height > kMaxImagePixels) {
    return telmi::unexpected(too_large_text());
  }
  // The match is exact, so a later reader can rely on the size: 3 × 2 pixels take 24 bytes, no
  // more and no fewer.
  if (rgba.size() != width * height * 4) {
    return telmi::unexpected("the image has " + std::to_string(rgba.size()) + " bytes of RGBA, but " +
                             std::to_string(width) + " × " + std::to_string(height) + " pixels need " +
                             std::to_string(width * height * 4));
  }
  return std::make_shared<Image>(std::move(rgba), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
}

ImageResult decode_image(std::span<const std::uint8_t> bytes) {
  const Format* format = format_of(bytes);
  if (format == nullptr) return telmi::unexpected(std::string("the image is not PNG, JPEG or ICO"));
  GErrorOut error;
  // The loader is tied to the format found above, so gdk-pixbuf does not choose one of its other
  // decoders by itself.
  auto loader = GRef<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new_with_type(format->loader.data(), error.out()));
  if (!loader) return telmi::unexpected("no decoder for " + std::string(format->loader) + ": " + error.message());
  bool too_large = false;
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &too_large);
  // In pieces, so that a picture found too large is not fed on.
  constexpr std::size_t kPiece = 64 * 1024;
  bool written = true;
  for (std::size_t at = 0; at < bytes.size() && written && !too_large; at += kPiece) {
    const std::size_t length = std::min(kPiece, bytes.size() - at);
    written = gdk_pixbuf_loader_write(loader.get(), bytes.data() + at, length, error.out()) != FALSE;
  }
  GErrorOut close_error;
  // A loader has to be closed before it is released, even after a failed write. In that case the
  // close error is not collected, because the write error is the one reported.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? close_error.out() : nullptr) != FALSE;
  // The handler holds the address of a local that is destroyed before the loader is, so it is
  // disconnected here.
  g_signal_handlers_disconnect_by_data(loader.get(), &too_large);
  // Tested before the other failures: shrinking the size to zero can make the decoder fail too,
  // and its message would hide the real reason.
  if (too_large) return telmi::unexpected(too_large_text());
  if (!written) return telmi::unexpected("the image cannot be decoded: " + std::string(error.message()));
  if (!closed) return telmi::unexpected("the image cannot be decoded: " + std::string(close_error.message()));
  // The pixbuf is borrowed from the loader. rgba_of copies its pixels while the loader is still
  // alive.
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (pixbuf == nullptr) return telmi::unexpected(std::string("the image cannot be decoded: it holds no picture"));
  return rgba_of(pixbuf);
}

ImageResult read_image_file(const std::string& path) {
  auto failure = [&path](std::string_view why) { return telmi::unexpected("cannot read " + path + ": " + std::string(why)); };
  // Non-blocking, so that a FIFO cannot hold the main thread at open; such files are refused next.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return failure(telmi::os_error_text(errno));
  // Closes the descriptor on every return below. The error text is built from errno before this
  // runs, so close cannot change it.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } const closer{fd};
  struct stat status{};
  // Asks about the open descriptor, not the path, so the file that was checked is the one that is
  // read even if the path is replaced meanwhile.
  if (::fstat(fd, &status) != 0) return failure(telmi::os_error_text(errno));
  if (!S_ISREG(status.st_mode)) return failure("not a regular file");
  if (static_cast<std::uint64_t>(status.st_size) > kMaxImageFileBytes) return failure("the file is too large for an image");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
  std::size_t got = 0;
  // A read may return less than asked, so it repeats until the size seen by fstat is reached. A
  // file that has grown is read only up to that size; one that has shrunk ends the loop early and
  // the buffer is trimmed.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failure(telmi::os_error_text(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return decode_image(bytes);
}

GRef<GdkPixbuf> pixbuf_of(const std::shared_ptr<const Image>& image) {
  // The callback takes a plain pointer, so a share of the image is put on the heap and handed over
  // with release(). It keeps the pixels in place for as long as the pixbuf uses them.
  auto keep = std::make_unique<std::shared_ptr<const Image>>(image);
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(image->rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                               static_cast<int>(image->width), static_cast<int>(image->height),
                                               static_cast<int>(image->width * 4), release_image, keep.release());
  return GRef<GdkPixbuf>::adopt(pixbuf);
}

}  // namespace shell::detail
