// SPDX-License-Identifier: MIT
#include "http/cookie_vault.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tests/http/vault_folder.h"

namespace torvane::http {
namespace {

namespace fs = std::filesystem;

// Both flags, a set expiry, a session cookie (0) and non-ASCII name and value bytes all go through
// the store. "SECRET" marks text that no error message may quote.
const std::vector<StoredCookie> kSignIn = {
    {"learn.example.org", false, "/", true, 1900000000, "sid", "SECRETabc123"},
    {"example.org", true, "/api", false, 0, "\xD6\xD0", "SECRET\xCE\xC4"},
};

TEST_F(VaultFolder, SavedCookiesLoadBackAndASecondSaveReplacesThem) {
  // Neither folder level exists yet, so save must create the nested non-ASCII path.
  const CookieVault vault(folder_ / u8"新的" / u8"登录");
  ASSERT_TRUE(vault.save(kSignIn).ok());
  VaultLoad loaded = vault.load();
  EXPECT_TRUE(loaded.ok()) << loaded.error;
  EXPECT_EQ(loaded.cookies, kSignIn);

  // A save of one cookie leaves only that one, so saving replaces the store rather than merging
  // into it.
  ASSERT_TRUE(vault.save({kSignIn[1]}).ok());
  loaded = vault.load();
  EXPECT_TRUE(loaded.ok()) << loaded.error;
  EXPECT_EQ(loaded.cookies, std::vector<StoredCookie>{kSignIn[1]});
  // Only the store is left in the folder, no temporary file.
  EXPECT_EQ(names_in(vault.folder()), std::vector<fs::path>{vault.file().filename()});
}

TEST_F(VaultFolder, NothingStoredIsSignedOut) {
  // A missing folder and an existing empty one both load as success with no cookies: having
  // nothing stored is not an error.
  for (const fs::path& folder : {folder_ / "missing", folder_}) {
    SCOPED_TRACE(folder.string());
    const VaultLoad loaded = CookieVault(folder).load();
    EXPECT_TRUE(loaded.ok()) << loaded.error;
    EXPECT_TRUE(loaded.cookies.empty());
  }
}

TEST_F(VaultFolder, EraseForgetsTheSignInAndWhatACrashedSaveLeft) {
  const CookieVault vault(folder_);
  ASSERT_TRUE(vault.save(kSignIn).ok());
  fs::path left = vault.file();
  // A file named after the store plus a suffix stands in for a save cut short. erase must remove
  // it along with the store, leaving the folder empty, and a second erase, or one in a missing
  // folder, still succeeds.
  left += ".tmp-crashed";
  write_file(left, "SECRET");
  EXPECT_TRUE(vault.erase().ok());
  EXPECT_TRUE(names_in(folder_).empty());
  const VaultLoad loaded = vault.load();
  EXPECT_TRUE(loaded.ok()) << loaded.error;
  EXPECT_TRUE(loaded.cookies.empty());
  EXPECT_TRUE(vault.erase().ok());
  EXPECT_TRUE(CookieVault(folder_ / "missing").erase().ok());
}

TEST_F(VaultFolder, ADamagedStoreIsAnErrorThatQuotesNothingOfIt) {
  const CookieVault vault(folder_);
  // A line with too few fields, text with no TABs, and raw binary bytes. Each must fail with empty
  // cookies, tell the user to sign in again, and quote none of the content.
  const std::string damaged[] = {
      "h\tFALSE\t/\tFALSE\tSECRET\tsid\n",
      "SECRET",
      std::string("\0\1SECRET\xFF", 9),
  };
  for (const std::string& content : damaged) {
    SCOPED_TRACE(content);
    write_file(vault.file(), content);
    const VaultLoad loaded = vault.load();
    EXPECT_FALSE(loaded.ok());
    EXPECT_TRUE(loaded.cookies.empty());
    EXPECT_NE(loaded.error.find("sign in again"), std::string::npos) << loaded.error;
    EXPECT_EQ(loaded.error.find("SECRET"), std::string::npos) << loaded.error;
  }
  // A good save puts a damaged store right.
  ASSERT_TRUE(vault.save(kSignIn).ok());
  EXPECT_EQ(vault.load().cookies, kSignIn);
}

TEST_F(VaultFolder, ACookieTheStoreCannotKeepLeavesTheOldSignIn) {
  const CookieVault vault(folder_);
  ASSERT_TRUE(vault.save(kSignIn).ok());
  // A TAB in the value cannot be kept in the store. The failed save must leave the earlier store
  // whole and no temporary file beside it.
  const VaultResult saved =
      vault.save({StoredCookie{"h", false, "/", false, 0, "sid", "SECRET\tTAB"}});
  EXPECT_FALSE(saved.ok());
  EXPECT_EQ(saved.error.find("SECRET"), std::string::npos) << saved.error;
  EXPECT_EQ(vault.load().cookies, kSignIn);
  EXPECT_EQ(names_in(folder_), std::vector<fs::path>{vault.file().filename()});
}

TEST_F(VaultFolder, AFolderThatIsAFileIsAnError) {
  // A regular file sits where a folder is needed, so the folder cannot be created. load is only
  // required to give no cookies here.
  write_file(folder_ / "taken", "");
  const CookieVault vault(folder_ / "taken" / "Torvane");
  const VaultResult saved = vault.save(kSignIn);
  EXPECT_FALSE(saved.ok());
  EXPECT_EQ(saved.error.find("SECRET"), std::string::npos) << saved.error;
  const VaultLoad loaded = vault.load();
  EXPECT_TRUE(loaded.cookies.empty());
}

}  // namespace
}  // namespace torvane::http
