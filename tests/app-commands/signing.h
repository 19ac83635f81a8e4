// Signing installers the way the publisher's tool does, with keys made for the test.
#pragma once

#include <openssl/evp.h>

#include <string>
#include <string_view>

#include "installer_signature.h"

namespace telmi::testing {

inline update::Pkey make_ed25519_key() { return update::Pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")); }

inline std::string signed_installer(std::string_view installer, EVP_PKEY* private_key) {
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(installer.data()), installer.size());
  const auto trailer = update::trailer_for(bytes, private_key);
  if (!trailer) return {};
  return std::string(installer) + std::string(trailer->begin(), trailer->end());
}

}  // namespace telmi::testing
