// The publisher's signature on an installer. The publisher's tool appends a fixed trailer to
// the installer: [installer bytes][64-byte Ed25519 signature]["TELMISIG"][format 1, u32 BE].
// The signature covers signed_message(): a domain text, the installer's length and its
// SHA-512 digest, so that the file can be checked while it is streamed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "telmi/expected.h"

typedef struct evp_pkey_st EVP_PKEY;

namespace telmi::update {

inline constexpr std::size_t kSignatureBytes = 64;
inline constexpr std::string_view kTrailerMagic = "TELMISIG";
inline constexpr std::uint32_t kTrailerFormat = 1;
inline constexpr std::size_t kTrailerBytes = kSignatureBytes + kTrailerMagic.size() + 4;
inline constexpr std::size_t kDigestBytes = 64;

inline constexpr std::string_view kSignatureMissing = "installer is not signed";
inline constexpr std::string_view kSignatureInvalid = "installer signature is not valid";

using Signature = std::array<std::uint8_t, kSignatureBytes>;
using Digest = std::array<std::uint8_t, kDigestBytes>;
using Trailer = std::array<std::uint8_t, kTrailerBytes>;

// What is signed for an installer of `length` bytes whose SHA-512 digest is `digest`.
std::vector<std::uint8_t> signed_message(std::uint64_t length, const Digest& digest);

Trailer make_trailer(const Signature& signature);
// The signature in a trailer; fails with kSignatureMissing when the magic is absent and with
// kSignatureInvalid for an unknown format.
telmi::expected<Signature, std::string_view> read_trailer(std::span<const std::uint8_t, kTrailerBytes> trailer);

struct PkeyFree {
  void operator()(EVP_PKEY* key) const noexcept;
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// An Ed25519 public key from PEM text (SubjectPublicKeyInfo, as `openssl pkey -pubout` writes).
telmi::expected<Pkey, std::string> load_public_key(std::string_view pem);
// An Ed25519 private key from PEM text (PKCS #8, as `openssl genpkey -algorithm ed25519` writes).
telmi::expected<Pkey, std::string> load_private_key(std::string_view pem);

bool verify_signature(EVP_PKEY* public_key, std::span<const std::uint8_t> message, const Signature& signature);
telmi::expected<Signature, std::string> sign_message(EVP_PKEY* private_key, std::span<const std::uint8_t> message);

// SHA-512 over bytes fed in pieces.
class Sha512 {
 public:
  Sha512();
  ~Sha512();
  Sha512(const Sha512&) = delete;
  Sha512& operator=(const Sha512&) = delete;
  void update(std::span<const std::uint8_t> bytes);
  Digest finish();

 private:
  struct Ctx;
  std::unique_ptr<Ctx> ctx_;
};

// Why a signed file could not be checked or copied.
struct CheckFailure {
  std::string_view text;  // one of the signature texts, or empty for an OS error
  int os_error = 0;
};

// Reads `size` bytes of `in_fd` from the start: checks the trailer's signature over the bytes
// before it and, while reading them, writes exactly those bytes to `out_fd`. The copy holds
// the bytes that were checked, whatever happens to the source file afterwards.
telmi::expected<void, CheckFailure> copy_verified_installer(int in_fd, std::uint64_t size, int out_fd,
                                                            EVP_PKEY* public_key);

// The trailer for an installer of `length` bytes whose SHA-512 is `digest`, signed with
// `private_key`: what the publisher's tool appends after streaming the installer through.
telmi::expected<Trailer, std::string> trailer_for_digest(std::uint64_t length, const Digest& digest,
                                                         EVP_PKEY* private_key);

// The same for an installer held whole in memory.
telmi::expected<Trailer, std::string> trailer_for(std::span<const std::uint8_t> installer, EVP_PKEY* private_key);

}  // namespace telmi::update
