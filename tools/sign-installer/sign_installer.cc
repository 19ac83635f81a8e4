// telmi-sign-installer: appends the publisher's signature trailer to an installer, so that the
// application's updater will start it.
//
//   telmi-sign-installer PRIVATE-KEY.pem INSTALLER SIGNED-OUTPUT
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "installer_signature.h"

namespace {

// Copies the installer to a new file while hashing it, then appends a trailer built from its
// length, digest and private key. Every failure goes through this helper and exits with 1; wrong
// usage exits with 2.
int fail(const std::string& text) {
  std::cerr << "telmi-sign-installer: " << text << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace telmi::update;
  if (argc != 4) {
    std::cerr << "usage: telmi-sign-installer PRIVATE-KEY.pem INSTALLER SIGNED-OUTPUT\n";
    return 2;
  }
  const std::string key_path = argv[1], input_path = argv[2], output_path = argv[3];
  // Opening the output truncates it, which would empty the installer before it is read.
  if (input_path == output_path) return fail("the output must be another file than the installer");

  std::ifstream key_file(key_path);
  if (!key_file) return fail("cannot read " + key_path);
  std::stringstream pem;
  pem << key_file.rdbuf();
  // Loaded before the output is opened, so a bad key leaves an existing output file untouched.
  auto key = load_private_key(pem.str());
  if (!key) return fail(key_path + ": " + key.error());

  std::ifstream in(input_path, std::ios::binary);
  if (!in) return fail("cannot read " + input_path);
  std::ofstream out(output_path, std::ios::binary | std::ios::trunc);
  if (!out) return fail("cannot write " + output_path);

  Sha512 sha;
  std::uint64_t length = 0;
  std::vector<char> piece(1 << 20);
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    // The last read is usually short and sets the fail state, yet its bytes count: 2.5 MiB arrives
    // as 1, 1 and 0.5 MiB.
    const auto n = static_cast<std::size_t>(in.gcount());
    if (n == 0) break;
    sha.update(std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), n));
    out.write(piece.data(), static_cast<std::streamsize>(n));
    length += n;
  }
  if (in.bad()) return fail("reading " + input_path + " failed");

  auto trailer = trailer_for_digest(length, sha.finish(), key->get());
  if (!trailer) return fail(trailer.error());
  out.write(reinterpret_cast<const char*>(trailer->data()), static_cast<std::streamsize>(trailer->size()));
  // Closing flushes buffered bytes, so the check below also catches a late write error.
  out.close();
  if (!out) return fail("writing " + output_path + " failed");
  return 0;
}
