/*
 * Runs installers signed with freshly made Ed25519 keys through copy_verified_installer and checks
 * which are accepted, which bytes are copied and which refusal text comes back. The fixture writes
 * a candidate to a scratch file, hands descriptors to the verifier and reads the copy back.
 * Separate tests cover the loading of keys: other key types are turned down, the publisher key
 * built into the program must load, and where a private key is configured the two must form a
 * pair.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/pem.h>

#include "installer_signature.h"
#include "signing.h"
#include "telmi/update_publisher_key.h"
#include "test_files.h"
#include "unique_fd.h"

namespace telmi::update {
namespace {

using telmi::testing::make_ed25519_key;
using telmi::testing::read_file;
using telmi::testing::signed_installer;
using telmi::testing::write_file;

class InstallerSignature : public ::testing::Test {
 protected:
  // Checks `file_bytes` as a received installer; on success the copy's bytes land in *copied.
  telmi::expected<void, CheckFailure> check(const std::string& file_bytes, EVP_PKEY* key, std::string* copied = nullptr) {
    write_file(dir_ / "in", file_bytes);
    UniqueFd in(::open((dir_ / "in").c_str(), O_RDONLY | O_CLOEXEC));
    UniqueFd out(::open((dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    auto result = copy_verified_installer(in.get(), file_bytes.size(), out.get(), key);
    // The descriptor is closed before the copy is read back. *copied is filled whatever the
    // result, and an unreadable copy becomes an empty string, so look at the result first.
    out.reset();
    if (copied) *copied = read_file(dir_ / "out").value_or("");
    return result;
  }

  telmi::testing::ScratchDir dir_;
  Pkey publisher_ = make_ed25519_key();
  Pkey stranger_ = make_ed25519_key();
  std::string installer_ = "#!/bin/sh\necho installing\n" + std::string(3 << 20, 'x');  // spans several pieces
};

TEST_F(InstallerSignature, AcceptsThePublishersSignatureAndCopiesExactlyTheSignedBytes) {
  ASSERT_TRUE(publisher_ && stranger_);
  const std::string file = signed_installer(installer_, publisher_.get());
  ASSERT_EQ(file.size(), installer_.size() + kTrailerBytes);
  std::string copied;
  ASSERT_TRUE(check(file, publisher_.get(), &copied));
  EXPECT_EQ(copied, installer_);
}

TEST_F(InstallerSignature, RefusesTamperedForeignAndUnsignedFiles) {
  const std::string file = signed_installer(installer_, publisher_.get());
  // Gives acceptance a text of its own, so a file wrongly let through shows up as a mismatch with
  // the expected refusal.
  const auto failure_text = [&](const std::string& bytes, EVP_PKEY* key) {
    const auto result = check(bytes, key);
    return result ? std::string("accepted") : std::string(result.error().text);
  };
  std::string tampered = file;
  // Index 10 is the first byte after the `#!/bin/sh` line, so this damages the signed content; the
  // flip at size + 5 below damages the trailer instead.
  tampered[10] ^= 1;
  EXPECT_EQ(failure_text(tampered, publisher_.get()), kSignatureInvalid);
  std::string bad_signature = file;
  bad_signature[installer_.size() + 5] ^= 1;
  EXPECT_EQ(failure_text(bad_signature, publisher_.get()), kSignatureInvalid);
  EXPECT_EQ(failure_text(file, stranger_.get()), kSignatureInvalid);
  EXPECT_EQ(failure_text(signed_installer(installer_, stranger_.get()), publisher_.get()), kSignatureInvalid);
  std::string other_format = file;
  other_format.back() = 2;
  EXPECT_EQ(failure_text(other_format, publisher_.get()), kSignatureInvalid);
  // Four more bytes push the trailer away from the end of the file, so the answer is a missing
  // signature rather than an invalid one.
  std::string extended = file + "more";
  EXPECT_EQ(failure_text(extended, publisher_.get()), kSignatureMissing);
  EXPECT_EQ(failure_text(installer_, publisher_.get()), kSignatureMissing);
  EXPECT_EQ(failure_text("tiny", publisher_.get()), kSignatureMissing);
  // The length is signed too: the same bytes cut short are refused.
  const std::string cut = file.substr(0, 20) + file.substr(installer_.size());
  EXPECT_EQ(failure_text(cut, publisher_.get()), kSignatureInvalid);
}

TEST_F(InstallerSignature, KeysMustBeEd25519) {
  EXPECT_FALSE(load_public_key("not a key"));
  // The key size travels through C variable arguments, where nothing converts it to size_t, so the
  // literal must already have that type.
  Pkey rsa(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", std::size_t{2048}));
  ASSERT_TRUE(rsa);
  const auto loaded = load_public_key(testing::public_key_pem(rsa.get()));
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), "not an Ed25519 key");
}

TEST(PublisherKey, TheBuildsKeyIsAnEd25519PublicKey) {
  const auto key = load_public_key(settings::kUpdatePublisherKeyPem);
  ASSERT_TRUE(key) << key.error();
}

#ifdef TELMI_TEST_PUBLISHER_PRIVATE_KEY
TEST(PublisherKey, TheTestBuildTrustsItsGeneratedKeyPair) {
  // An unreadable key file becomes empty text, so it surfaces as a load error in the assertion
  // below.
  const auto private_key = load_private_key(read_file(TELMI_TEST_PUBLISHER_PRIVATE_KEY).value_or(""));
  ASSERT_TRUE(private_key) << private_key.error();
  const auto public_key = load_public_key(settings::kUpdatePublisherKeyPem);
  ASSERT_TRUE(public_key);
  const std::vector<std::uint8_t> message{1, 2, 3};
  const auto signature = sign_message(private_key->get(), message);
  ASSERT_TRUE(signature);
  EXPECT_TRUE(verify_signature(public_key->get(), message, *signature));
}
#endif

}  // namespace
}  // namespace telmi::update
