// Signing installers the way the publisher's tool does, with keys made for the test.
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <string>
#include <string_view>

#include "installer_signature.h"

namespace telmi::testing {

inline update::Pkey make_ed25519_key() { return update::Pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")); }

// The public half as PEM text, as `openssl pkey -pubout` writes it.
inline std::string public_key_pem(EVP_PKEY* key) {
  const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  if (!bio || PEM_write_bio_PUBKEY(bio.get(), key) != 1) return {};
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

inline std::string signed_installer(std::string_view installer, EVP_PKEY* private_key) {
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(installer.data()), installer.size());
  const auto trailer = update::trailer_for(bytes, private_key);
  if (!trailer) return {};
  return std::string(installer) + std::string(trailer->begin(), trailer->end());
}

}  // namespace telmi::testing
