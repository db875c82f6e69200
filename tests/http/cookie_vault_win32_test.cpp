// SPDX-License-Identifier: MIT
#include <string>

#include "http/cookie_vault.h"
#include "tests/http/vault_folder.h"

namespace torvane::http {
namespace {

// Both name and value carry the marker, so a plain-text search of the file would find either one.
const std::vector<StoredCookie> kSignIn = {
    {"learn.example.org", false, "/", true, 1900000000, "SECRETNAME", "SECRETabc123"}};

TEST_F(VaultFolder, TheStoreIsEncryptedForTheUser) {
  const CookieVault vault(folder_ / u8"登录");
  const VaultResult saved = vault.save(kSignIn);
  ASSERT_TRUE(saved.ok()) << saved.error;
  EXPECT_EQ(vault.file().filename(), "cookies.dat");
  // The file is read raw. Neither the marker nor the domain may appear in it, so nothing is kept
  // as readable text, yet load still returns the cookies.
  const std::string sealed = read_file(vault.file());
  EXPECT_FALSE(sealed.empty());
  EXPECT_EQ(sealed.find("SECRET"), std::string::npos);
  EXPECT_EQ(sealed.find("learn.example.org"), std::string::npos);
  EXPECT_EQ(vault.load().cookies, kSignIn);

  // A store cut short, or changed by one byte, no longer decrypts.
  for (const std::string& damaged :
       {sealed.substr(0, sealed.size() / 2), sealed.substr(0, sealed.size() - 1) + "x"}) {
    // One damaged copy keeps only the first half of the file, the other replaces its last byte.
    // Either must fail to load with a "cannot be decrypted" message and no cookies.
    write_file(vault.file(), damaged);
    const VaultLoad loaded = vault.load();
    EXPECT_FALSE(loaded.ok());
    EXPECT_TRUE(loaded.cookies.empty());
    EXPECT_NE(loaded.error.find("cannot be decrypted"), std::string::npos) << loaded.error;
  }
}

// Only the folder's shape is checked, absolute and ending in "Torvane", since the parent depends
// on the user's profile.
TEST(CookieVaultTest, TheDefaultFolderIsInTheRoamingApplicationData) {
  const std::optional<std::filesystem::path> folder = CookieVault::default_folder();
  ASSERT_TRUE(folder.has_value());
  EXPECT_TRUE(folder->is_absolute());
  EXPECT_EQ(folder->filename(), "Torvane");
}

}  // namespace
}  // namespace torvane::http
