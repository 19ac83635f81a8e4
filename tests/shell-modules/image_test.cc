// Images from pixels, from PNG, JPEG and ICO bytes and from files, through the image commands.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "modules/image_module.h"
#include "modules/image_resource.h"
#include "scratch_dir.h"

namespace {

using shell::Json;
using shell::detail::Image;
using shell::detail::ResourceTable;
using Bytes = std::vector<std::uint8_t>;

// w × h pixels; pixel (x, y) is (x * 40, y * 40, 200, alpha).
Bytes pattern(int width, int height, std::uint8_t alpha) {
  // Rows follow each other without padding, so the result has width × height × 4 bytes: 24 for 3 ×
  // 2. The casts keep the low byte, so colours repeat only in images wider or taller than 6
  // pixels.
  Bytes rgba;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 40), 200, alpha});
    }
  }
  return rgba;
}

// The pattern encoded by gdk-pixbuf's own savers.
Bytes encoded(const Bytes& rgba, int width, int height, const char* format) {
  // The pixbuf borrows the caller's bytes, as the null destroy callback shows, so rgba has to
  // outlive it. The row stride is exactly width * 4 because the pattern has no padding.
  shell::GRef<GdkPixbuf> pixbuf = shell::GRef<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(
      rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, width, height, width * 4, nullptr, nullptr));
  gchar* buffer = nullptr;
  gsize size = 0;
  shell::GErrorOut error;
  if (!gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, format, error.out(), nullptr)) {
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and the caller gets an empty buffer.
    ADD_FAILURE() << "cannot encode " << format << ": " << error.message();
    return {};
  }
  // The bytes are copied into the result while this owner still holds the encoder's buffer.
  const shell::GCharPtr owned(buffer);
  return Bytes(reinterpret_cast<std::uint8_t*>(buffer), reinterpret_cast<std::uint8_t*>(buffer) + size);
}

// A PNG chunk with its CRC, for headers gdk-pixbuf would never write.
void put_chunk(Bytes& out, const char* type, const Bytes& data) {
  // PNG stores numbers with the highest byte first: 40000 is 0x9c40 and goes out as 0, 0, 0x9c,
  // 0x40.
  auto put32 = [&out](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  put32(static_cast<std::uint32_t>(data.size()));
  // The checksum covers the type and the data but not the length, so its range starts after the
  // length has been written.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  std::uint32_t crc = 0xffffffffu;
  for (std::size_t i = start; i < out.size(); ++i) {
    crc ^= out[i];
    // The mask is all ones when the lowest bit is set and zero otherwise, which applies the
    // polynomial without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  put32(crc ^ 0xffffffffu);
}

TEST(Image, FromRgbaChecksItsSize) {
  auto image = shell::detail::image_from_rgba(pattern(2, 3, 255), 2, 3);
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ((*image)->width, 2u);
  EXPECT_EQ((*image)->height, 3u);

  // One byte short of 2 × 3 × 4 = 24, so a check that only refused empty or oversized buffers
  // would not pass.
  EXPECT_EQ(shell::detail::image_from_rgba(Bytes(23), 2, 3).error(),
            "the image has 23 bytes of RGBA, but 2 × 3 pixels need 24");
  EXPECT_EQ(shell::detail::image_from_rgba({}, 0, 0).error(), "an image must be at least 1 × 1 pixels");
  // width * height * 4 would wrap around in 64 bits.
  EXPECT_EQ(shell::detail::image_from_rgba(Bytes(16), std::uint64_t{1} << 62, 4).error(),
            "the image is larger than 67108864 pixels");
}

TEST(Image, DecodesPngJpegAndIcoToTightRgba) {
  // An odd width gives the decoders' pixbufs padded rows.
  const int width = 3, height = 2;
  // The expected size is 3 × 2 × 4 = 24 bytes for each format, so row padding left in the result,
  // or a missing alpha channel, shows up in the size check.
  const Bytes pixels = pattern(width, height, 128);
  struct Case {
    const char* format;
    bool lossless;
    std::uint8_t alpha;  // JPEG has none: it reads as opaque
  };
  for (const Case c : {Case{"png", true, 128}, Case{"ico", true, 128}, Case{"jpeg", false, 255}}) {
    SCOPED_TRACE(c.format);
    auto image = shell::detail::decode_image(encoded(pixels, width, height, c.format));
    ASSERT_TRUE(image) << image.error();
    ASSERT_EQ((*image)->width, 3u);
    ASSERT_EQ((*image)->height, 2u);
    // This has to be fatal, since the loop below indexes the decoded bytes by the length of the
    // original.
    ASSERT_EQ((*image)->rgba.size(), pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      // Every fourth byte is alpha and is compared with the format's own value; the colour bytes
      // are compared with the source pixels. JPEG may be off by 40, one step of the pattern.
      const int want = i % 4 == 3 ? c.alpha : pixels[i];
      const int tolerance = c.lossless ? 0 : 40;
      EXPECT_NEAR((*image)->rgba[i], want, tolerance) << "byte " << i;
    }
  }
}

TEST(Image, RefusesOtherFormatsBrokenDataAndHugeHeaders) {
  // The GIF signature is intact, so the refusal is about the format and not about damage. Empty
  // input gets the same answer.
  const Bytes gif{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
  EXPECT_EQ(shell::detail::decode_image(gif).error(), "the image is not PNG, JPEG or ICO");
  EXPECT_EQ(shell::detail::decode_image({}).error(), "the image is not PNG, JPEG or ICO");

  Bytes png = encoded(pattern(4, 4, 255), 4, 4, "png");
  // Half the file still begins with the PNG signature, so it passes the format check and fails in
  // decoding, with a different message.
  png.resize(png.size() / 2);
  auto truncated = shell::detail::decode_image(png);
  ASSERT_FALSE(truncated);
  EXPECT_TRUE(truncated.error().starts_with("the image cannot be decoded: ")) << truncated.error();

  // 40000 × 40000 pixels announced by a file of a few dozen bytes.
  Bytes huge{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The header announces 40000 × 40000 = 1,600,000,000 pixels, far above the limit of 67,108,864.
  // Its checksum is correct, so a decoder has no reason to reject the chunk before it learns the
  // size.
  put_chunk(huge, "IHDR", {0, 0, 0x9c, 0x40, 0, 0, 0x9c, 0x40, 8, 6, 0, 0, 0});
  // The data is far too short for that many pixels, yet the expected message is about size, so the
  // limit has to act before the missing pixels are noticed.
  put_chunk(huge, "IDAT", {0x78, 0x9c, 0x62, 0, 0, 0, 0, 0xff, 0xff});
  put_chunk(huge, "IEND", {});
  EXPECT_EQ(shell::detail::decode_image(huge).error(), "the image is larger than 67108864 pixels");
}

class ImageFiles : public testing::Test {
 protected:
  telmi::testing::ScratchDir scratch_;
  // Members are initialised in declaration order, so scratch_ has to stay above this line.
  const std::string dir_ = scratch_.path().string();
};

TEST_F(ImageFiles, ReadsRegularImageFilesOnly) {
  const Bytes png = encoded(pattern(2, 2, 255), 2, 2, "png");
  // The view carries its length because PNG data contains zero bytes, which would cut a C string
  // short.
  telmi::testing::write_file(scratch_ / "icon.png",
                             std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  auto image = shell::detail::read_image_file(dir_ + "/icon.png");
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ((*image)->rgba, pattern(2, 2, 255));

  // A FIFO would block a plain read on the main thread for as long as nobody writes.
  ASSERT_EQ(mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
  EXPECT_EQ(shell::detail::read_image_file(dir_ + "/fifo").error(), "cannot read " + dir_ + "/fifo: not a regular file");
  // A directory exists and can be opened, so it is refused by its file type, whereas the missing
  // file below reports the system's own error.
  EXPECT_EQ(shell::detail::read_image_file(dir_).error(), "cannot read " + dir_ + ": not a regular file");
  EXPECT_EQ(shell::detail::read_image_file(dir_ + "/missing.png").error(),
            "cannot read " + dir_ + "/missing.png: No such file or directory (os error 2)");
}

// The commands as the module runs them against the calling webview's table.
class ImageCommands : public testing::Test {
 protected:
  telmi::expected<Json, std::string> run(const std::string& command, shell::Body body, ResourceTable& table) {
    // The request carries the full command name, which the argument errors quote, while the
    // dispatcher gets the short one.
    const shell::Request request{"plugin:image|" + command, std::move(body), shell::WebviewRef{}, {},
                                 shell::Responder{nullptr}};
    auto answer = shell::detail::run_image_command(command, request, table);
    // An empty answer means that the command is unknown, which is different from a known command
    // that failed. The check is not fatal, so the caller still receives an error to compare.
    EXPECT_TRUE(answer.has_value()) << command << " is not an image command";
    return answer ? *answer : telmi::unexpected(std::string("not handled"));
  }
  ResourceTable table_;
};

TEST_F(ImageCommands, MakeDescribeAndRefuse) {
  auto made = run("new", Json{{"rgba", pattern(1, 2, 7)}, {"width", 1}, {"height", 2}}, table_);
  ASSERT_TRUE(made) << made.error();
  // The answer to "new" is a bare number, the id by which the later commands find the image in the
  // same table.
  const auto rid = made->get<std::uint64_t>();
  EXPECT_EQ(run("size", Json{{"rid", rid}}, table_).value(), (Json{{"width", 1}, {"height", 2}}));
  EXPECT_EQ(run("rgba", Json{{"rid", rid}}, table_).value(), Json(pattern(1, 2, 7)));

  // Raw bytes, as a page sends an ArrayBuffer.
  auto from_raw = run("from_bytes", encoded(pattern(2, 2, 255), 2, 2, "png"), table_);
  ASSERT_TRUE(from_raw) << from_raw.error();
  EXPECT_EQ(run("size", Json{{"rid", *from_raw}}, table_).value(), (Json{{"width", 2}, {"height", 2}}));

  // The refusals cover a number above 255, a negative one, a string in place of a list, a missing
  // key and an unknown id. In the first row 137 is accepted and the message names 300, the element
  // at fault.
  const struct {
    const char* command;
    Json body;
    std::string error;
  } refused[] = {
      {"from_bytes", Json{{"bytes", {137, 300}}},
       "invalid args `bytes` for command `plugin:image|from_bytes`: invalid value: integer `300`, expected u8"},
      {"from_bytes", Json{{"bytes", {-1}}},
       "invalid args `bytes` for command `plugin:image|from_bytes`: invalid value: integer `-1`, expected u8"},
      {"from_bytes", Json{{"bytes", "iVBOR"}},
       "invalid args `bytes` for command `plugin:image|from_bytes`: invalid type: string \"iVBOR\", expected a sequence"},
      {"new", Json{{"rgba", {1, 2, 3, 4}}, {"width", 1}},
       "invalid args `height` for command `plugin:image|new`: command plugin:image|new missing required key height"},
      {"size", Json{{"rid", 999999999}}, "resource id 999999999 is not valid"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.command);
    auto answer = run(r.command, r.body, table_);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), r.error);
  }
}

TEST_F(ImageCommands, AnotherWebviewsImageIsOutOfReach) {
  // The image lives in a second table, so its id means nothing in table_. The message matches the
  // one for an id that was never given out and does not reveal that the image exists elsewhere.
  ResourceTable other_webview;
  auto theirs = run("new", Json{{"rgba", pattern(1, 1, 1)}, {"width", 1}, {"height", 1}}, other_webview);
  ASSERT_TRUE(theirs);
  const std::string expected = "resource id " + std::to_string(theirs->get<std::uint64_t>()) + " is not valid";
  EXPECT_EQ(run("rgba", Json{{"rid", *theirs}}, table_).error(), expected);
  EXPECT_EQ(run("size", Json{{"rid", *theirs}}, table_).error(), expected);
}

}  // namespace
