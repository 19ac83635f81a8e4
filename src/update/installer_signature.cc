/*
 * Signs installers and checks them, using OpenSSL for Ed25519 and SHA-512. Both directions build
 * the same message with signed_message and share one trailer layout through make_trailer and
 * read_trailer, so a change to either side alone makes existing signatures fail. Checking runs
 * through copy_verified_installer, which hashes and copies in one pass and reaches a verdict only
 * after the last byte.
 */
#include "installer_signature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "update_folder.h"

namespace telmi::update {

namespace {

// Keeps signatures for this purpose from being valid for any other message the key signs.
constexpr std::string_view kDomain{"telmi installer signature v1\0", 29};

struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const noexcept { EVP_MD_CTX_free(ctx); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

struct BioFree {
  void operator()(BIO* bio) const noexcept { BIO_free(bio); }
};

// `read` is the PEM reader for a public or a private key; the rest is common to both. The BIO
// reads straight from `pem` without copying it, which is enough because it is freed before this
// returns.
template <class Read>
telmi::expected<Pkey, std::string> load_key(std::string_view pem, Read read) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return telmi::unexpected(std::string("out of memory"));
  Pkey key(read(bio.get()));
  if (!key) return telmi::unexpected(std::string("not a PEM key"));
  // Other key types, such as RSA, parse well as PEM and are stopped here; the fixed 64-byte
  // signature and the calls without a digest fit Ed25519.
  if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return telmi::unexpected(std::string("not an Ed25519 key"));
  return key;
}

// Writes the highest byte first whatever the machine's own byte order, so signer and checker
// agree: 0x0102 gives six zero bytes, then 01 02.
void put_u64_be(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Reads exactly bytes.size() bytes; 0, or the errno value, or EIO when the file ends early.
int read_exactly(int fd, std::span<std::uint8_t> bytes) {
  // One read may return less than was asked for, so the span shrinks from the front until it is
  // empty. An empty span succeeds without a read.
  while (!bytes.empty()) {
    const ssize_t n = ::read(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

void PkeyFree::operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }

// The domain text takes 29 bytes with its closing zero, the length 8 and the digest 64: 101 bytes
// in all. Each part has a fixed size, so no two pairs of length and digest give the same message.
std::vector<std::uint8_t> signed_message(std::uint64_t length, const Digest& digest) {
  std::vector<std::uint8_t> message(kDomain.begin(), kDomain.end());
  put_u64_be(message, length);
  message.insert(message.end(), digest.begin(), digest.end());
  return message;
}

// Fills all 76 bytes in order: 64 of signature, 8 of magic, then the format as 00 00 00 01.
Trailer make_trailer(const Signature& signature) {
  Trailer trailer{};
  auto out = std::copy(signature.begin(), signature.end(), trailer.begin());
  out = std::copy(kTrailerMagic.begin(), kTrailerMagic.end(), out);
  for (int shift = 24; shift >= 0; shift -= 8) *out++ = static_cast<std::uint8_t>(kTrailerFormat >> shift);
  return trailer;
}

telmi::expected<Signature, std::string_view> read_trailer(std::span<const std::uint8_t, kTrailerBytes> trailer) {
  const auto magic = trailer.subspan(kSignatureBytes, kTrailerMagic.size());
  // The magic is looked at first, so that a file without a trailer is reported as unsigned rather
  // than as badly signed.
  if (!std::equal(magic.begin(), magic.end(), kTrailerMagic.begin())) return telmi::unexpected(kSignatureMissing);
  std::uint32_t format = 0;
  for (std::uint8_t b : trailer.subspan(kSignatureBytes + kTrailerMagic.size())) format = (format << 8) | b;
  if (format != kTrailerFormat) return telmi::unexpected(kSignatureInvalid);
  Signature signature{};
  std::copy_n(trailer.begin(), kSignatureBytes, signature.begin());
  return signature;
}

telmi::expected<Pkey, std::string> load_public_key(std::string_view pem) {
  return load_key(pem, [](BIO* bio) { return PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr); });
}

telmi::expected<Pkey, std::string> load_private_key(std::string_view pem) {
  return load_key(pem, [](BIO* bio) { return PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr); });
}

bool verify_signature(EVP_PKEY* public_key, std::span<const std::uint8_t> message, const Signature& signature) {
  MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx || !public_key) return false;
  // Ed25519 takes no separate digest: the whole message goes to the one-shot call.
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, public_key) != 1) return false;
  // The call gives 1 for a match, 0 for a mismatch and possibly a negative value for other errors,
  // so it must be compared with 1 and not used as a truth value.
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

telmi::expected<Signature, std::string> sign_message(EVP_PKEY* private_key, std::span<const std::uint8_t> message) {
  MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx) return telmi::unexpected(std::string("out of memory"));
  if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, private_key) != 1) {
    return telmi::unexpected(std::string("the key cannot sign"));
  }
  Signature signature{};
  // Goes in as the room available and comes back as the bytes written; the check below wants
  // exactly 64.
  std::size_t length = signature.size();
  if (EVP_DigestSign(ctx.get(), signature.data(), &length, message.data(), message.size()) != 1 ||
      length != signature.size()) {
    return telmi::unexpected(std::string("signing failed"));
  }
  return signature;
}

// Defined here so that the header needs no OpenSSL types. The destructor is defined below it for
// the same reason: unique_ptr needs the complete type to delete it.
struct Sha512::Ctx {
  MdCtx md{EVP_MD_CTX_new()};
};

Sha512::Sha512() : ctx_(std::make_unique<Ctx>()) {
  if (!ctx_->md || EVP_DigestInit_ex(ctx_->md.get(), EVP_sha512(), nullptr) != 1) throw std::bad_alloc();
}
Sha512::~Sha512() = default;

void Sha512::update(std::span<const std::uint8_t> bytes) { EVP_DigestUpdate(ctx_->md.get(), bytes.data(), bytes.size()); }

// Ends the computation: the context takes no more bytes afterwards, so each object serves for one
// digest.
Digest Sha512::finish() {
  Digest digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx_->md.get(), digest.data(), &length);
  return digest;
}

telmi::expected<void, CheckFailure> copy_verified_installer(int in_fd, std::uint64_t size, int out_fd,
                                                            EVP_PKEY* public_key) {
  // Also keeps the unsigned subtraction below from wrapping round. A size of exactly 76 passes as
  // an installer of zero bytes.
  if (size < kTrailerBytes) return telmi::unexpected(CheckFailure{kSignatureMissing});
  const std::uint64_t installer_size = size - kTrailerBytes;
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::vector<std::uint8_t> buffer(kPiece);
  Sha512 sha;
  // Goes in pieces of at most 1 MiB: 2,500,000 bytes are read as 1,048,576 twice and then 402,848.
  for (std::uint64_t left = installer_size; left > 0;) {
    const auto piece = std::span(buffer).first(static_cast<std::size_t>(std::min<std::uint64_t>(left, kPiece)));
    if (int e = read_exactly(in_fd, piece)) return telmi::unexpected(CheckFailure{{}, e});
    sha.update(piece);
    // Writes the very buffer that was hashed, but before the signature is known to hold. On any
    // failure `out_fd` may already contain unverified bytes, which the caller has to discard.
    if (auto written = write_all(out_fd, piece); !written) return telmi::unexpected(CheckFailure{{}, written.error()});
    left -= piece.size();
  }
  Trailer trailer{};
  // The loop has left the file position right at the trailer, provided `in_fd` stood at the start
  // on entry. The trailer is not copied.
  if (int e = read_exactly(in_fd, trailer)) return telmi::unexpected(CheckFailure{{}, e});
  auto signature = read_trailer(trailer);
  if (!signature) return telmi::unexpected(CheckFailure{signature.error()});
  // The length signed is the one derived from `size`, so a trailer made for another length does
  // not verify.
  if (!verify_signature(public_key, signed_message(installer_size, sha.finish()), *signature)) {
    return telmi::unexpected(CheckFailure{kSignatureInvalid});
  }
  return {};
}

// `length` and `digest` must describe the same bytes; nothing here can compare them.
telmi::expected<Trailer, std::string> trailer_for_digest(std::uint64_t length, const Digest& digest,
                                                         EVP_PKEY* private_key) {
  auto signature = sign_message(private_key, signed_message(length, digest));
  if (!signature) return telmi::unexpected(std::move(signature).error());
  return make_trailer(*signature);
}

telmi::expected<Trailer, std::string> trailer_for(std::span<const std::uint8_t> installer, EVP_PKEY* private_key) {
  Sha512 sha;
  sha.update(installer);
  return trailer_for_digest(installer.size(), sha.finish(), private_key);
}

}  // namespace telmi::update
