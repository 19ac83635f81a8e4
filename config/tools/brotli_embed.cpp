// Build tool: compresses one file with Brotli and writes it as a C++ source defining
//   std::span<const std::uint8_t> config::generated::<symbol>() noexcept
// Usage: telmi_brotli_embed <input> <output.cc> <symbol>
#include <brotli/encode.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "generated_source.h"

namespace {

bool read_file(const char* path, std::string& out) {
  std::FILE* in = std::fopen(path, "rb");
  if (!in) return false;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) out.append(buffer, n);
  // fread returns 0 both at the end of the file and on an error, so only ferror tells a complete
  // read from one cut short.
  bool ok = std::ferror(in) == 0;
  std::fclose(in);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: telmi_brotli_embed <input> <output.cc> <symbol>\n";
    // Wrong usage exits with 2, a failure of the work itself with 1.
    return 2;
  }
  std::string input;
  if (!read_file(argv[1], input)) {
    std::cerr << "telmi_brotli_embed: cannot read " << argv[1] << '\n';
    return 1;
  }
  // Sized for the worst case, so a single call can compress the whole input.
  std::vector<std::uint8_t> compressed(BrotliEncoderMaxCompressedSize(input.size()));
  // Goes in as the buffer's capacity and comes back as the number of bytes written.
  std::size_t compressed_size = compressed.size();
  if (BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, input.size(),
                            reinterpret_cast<const std::uint8_t*>(input.data()), &compressed_size,
                            compressed.data()) == BROTLI_FALSE) {
    std::cerr << "telmi_brotli_embed: compression failed\n";
    return 1;
  }
  // Without this cut the unused rest of the buffer would be embedded after the stream, and
  // decompress in local_content.cpp refuses bytes after its end.
  compressed.resize(compressed_size);

  std::ostringstream body;
  // The symbol is pasted in unchecked, so it must be a valid C++ identifier. The generated array
  // is static because the returned span points into it.
  body << "std::span<const std::uint8_t> " << argv[3] << "() noexcept {\n"
       << "  static constexpr std::uint8_t kBytes[] = {" << config::tools::byte_list(compressed, 16) << "\n  };\n"
       << "  return kBytes;\n}\n";
  const std::string origin = std::string{argv[1]} + " (" + std::to_string(input.size()) + " bytes)";
  return config::tools::write_generated_source("telmi_brotli_embed", argv[2], origin,
                                               "#include <cstdint>\n#include <span>\n", body.str()) ? 0 : 1;
}
