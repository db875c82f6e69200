// SPDX-License-Identifier: MIT
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "http/cookie_vault.h"
#include "tests/http/vault_folder.h"

namespace torvane::http {
namespace {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Sets the file creation mask for one scope.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};

// Sets or clears an environment variable for one scope.
class Environment {
 public:
  Environment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  ~Environment() { set(old_ ? old_->c_str() : nullptr); }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  void set(const char* value) {
    if (value != nullptr) {
      ::setenv(name_, value, 1);
    } else {
      ::unsetenv(name_);
    }
  }

  const char* name_;
  std::optional<std::string> old_;
};

const std::vector<StoredCookie> kSignIn = {
    {"learn.example.org", false, "/", true, 1900000000, "sid", "SECRETabc123"}};

TEST_F(VaultFolder, OnlyTheOwnerCanReadTheStoreOrItsNewFolders) {
  // Even a mask that takes nothing away must not open the cookies to others.
  const Umask open_mask(0);
  const CookieVault vault(folder_ / "config" / "Torvane");
  ASSERT_TRUE(vault.save(kSignIn).ok());
  EXPECT_EQ(mode_of(vault.file()), 0600u);
  EXPECT_EQ(mode_of(vault.folder()), 0700u);
  EXPECT_EQ(mode_of(vault.folder().parent_path()), 0700u);
  // The text is a cookies.txt that other programs read.
  EXPECT_TRUE(read_file(vault.file()).starts_with("# Netscape HTTP Cookie File\n"));

  // A store another program left open to all is replaced by one for the owner alone; a folder
  // that was there already keeps the mode its owner gave it.
  ASSERT_EQ(::chmod(vault.file().c_str(), 0644), 0);
  ASSERT_EQ(::chmod(vault.folder().c_str(), 0755), 0);
  ASSERT_TRUE(vault.save(kSignIn).ok());
  EXPECT_EQ(mode_of(vault.file()), 0600u);
  EXPECT_EQ(mode_of(vault.folder()), 0755u);
}

TEST(CookieVaultTest, TheDefaultFolderFollowsTheBaseDirectoryRules) {
  const struct {
    const char* name;
    const char* xdg_config_home;
    const char* home;
    std::optional<fs::path> folder;
  } cases[] = {
      {"XDG_CONFIG_HOME first", "/cfg", "/home/u", fs::path("/cfg/Torvane")},
      {"then HOME", nullptr, "/home/u", fs::path("/home/u/.config/Torvane")},
      {"an empty XDG_CONFIG_HOME is unset", "", "/home/u", fs::path("/home/u/.config/Torvane")},
      {"a relative XDG_CONFIG_HOME is ignored", "cfg", "/home/u",
       fs::path("/home/u/.config/Torvane")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Environment xdg("XDG_CONFIG_HOME", c.xdg_config_home);
    const Environment home("HOME", c.home);
    EXPECT_EQ(CookieVault::default_folder(), c.folder);
  }
  // Without HOME the password database names the home folder.
  const Environment xdg("XDG_CONFIG_HOME", nullptr);
  const Environment home("HOME", nullptr);
  const std::optional<fs::path> folder = CookieVault::default_folder();
  if (folder) {
    EXPECT_TRUE(folder->is_absolute());
    EXPECT_EQ(folder->filename(), "Torvane");
  }
}

}  // namespace
}  // namespace torvane::http
