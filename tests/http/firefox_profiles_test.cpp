// SPDX-License-Identifier: MIT
// profiles.ini as Firefox writes it, the profile a name or folder picks, and the registrable
// part of a host that decides which cookies are read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "http/firefox_profiles.h"
#include "http/registrable_domain.h"

namespace torvane::http {
namespace {

namespace fs = std::filesystem;

class FirefoxProfilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) /
            ("profiles-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path write_root(const std::string& name, const std::string& ini) {
    const fs::path root = root_ / name;
    fs::create_directories(root);
    std::ofstream(root / "profiles.ini", std::ios::binary) << ini;
    return root;
  }

  fs::path root_;
};

std::vector<std::string> names_of(const std::vector<FirefoxProfile>& profiles) {
  std::vector<std::string> names;
  for (const FirefoxProfile& profile : profiles) names.push_back(profile.name);
  return names;
}

TEST_F(FirefoxProfilesTest, TheDefaultProfileComesFirst) {
  const fs::path absolute = root_ / "elsewhere";
  const struct {
    const char* name;
    std::string ini;
    std::vector<std::string> names;  // in the order listed
    bool first_is_default;
  } cases[] = {
      {"the install section names the default over Default=1",
       "[Profile1]\r\nName=default\r\nIsRelative=1\r\nPath=Profiles/a.default\r\nDefault=1\r\n\r\n"
       "[Profile0]\r\nName=default-release\r\nIsRelative=1\r\nPath=Profiles/b.default-release\r\n"
       "\r\n[Profile2]\r\nName=work\r\nIsRelative=0\r\nPath=" +
           absolute.generic_string() +
           "\r\n\r\n[General]\r\nStartWithLastProfile=1\r\nVersion=2\r\n\r\n"
           "[Install4F96D1932A9F858E]\r\nDefault=Profiles/b.default-release\r\nLocked=1\r\n",
       {"default-release", "default", "work"},
       true},
      {"without an install section Default=1 decides",
       "\xEF\xBB\xBF[Profile0]\nName=one\nIsRelative=1\nPath=p/one\n\n[Profile1]\nName=two\n"
       "IsRelative=1\nPath=p/two\nDefault=1\n",
       {"two", "one"},
       true},
      {"with neither the file's order stands",
       "[Profile0]\nName=one\nPath=p/one\n[Profile1]\nName=two\nPath=p/two\n",
       {"one", "two"},
       false},
      {"sections without a path are no profiles",
       "[Profile0]\nName=broken\n[General]\nVersion=2\n",
       {},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = write_root(c.name, c.ini);
    const std::vector<FirefoxProfile> profiles = firefox_profiles(root);
    EXPECT_EQ(names_of(profiles), c.names);
    if (!profiles.empty()) {
      EXPECT_EQ(profiles.front().is_default, c.first_is_default);
    }
  }
  const std::vector<FirefoxProfile> profiles = firefox_profiles(root_ / cases[0].name);
  ASSERT_EQ(profiles.size(), 3u);
  EXPECT_EQ(profiles[0].folder, (root_ / cases[0].name / "Profiles" / "b.default-release"));
  EXPECT_EQ(profiles[2].folder, absolute.lexically_normal());
}

TEST_F(FirefoxProfilesTest, ANameOrAFolderPicksTheProfile) {
  const fs::path empty = root_ / "no-profiles";
  fs::create_directories(empty);
  const fs::path first = write_root("first", "[Profile0]\nName=main\nPath=m\nDefault=1\n");
  const fs::path second = write_root(
      "second", "[Profile0]\nName=other\nPath=o\n[Profile1]\nName=工作\nPath=w\nDefault=1\n");
  const fs::path folder = root_ / "loose";
  fs::create_directories(folder);
  const std::vector<fs::path> roots{empty, first, second};
  const std::string folder_text(reinterpret_cast<const char*>(folder.u8string().c_str()));

  const struct {
    const char* name;
    std::string wanted;
    fs::path folder;  // empty: an error is expected
    std::string error;
  } cases[] = {
      {"the default of the first root that lists any", "", first / "m", ""},
      {"a name in a later root", "工作", second / "w", ""},
      {"a folder", folder_text, folder, ""},
      {"a missing folder", (root_ / "gone").generic_string(), {}, "does not exist"},
      {"an unknown name lists the names",
       "nobody",
       {},
       "'nobody' (the profiles: main, 工作, other)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FoundProfile found = find_firefox_profile(c.wanted, roots);
    EXPECT_EQ(found.folder, c.folder.lexically_normal());
    if (c.error.empty()) {
      EXPECT_EQ(found.error, "");
    } else {
      EXPECT_NE(found.error.find(c.error), std::string::npos) << found.error;
    }
  }
  const FoundProfile none = find_firefox_profile("", {empty});
  EXPECT_TRUE(none.folder.empty());
  EXPECT_NE(none.error.find("no Firefox profile found"), std::string::npos) << none.error;
}

TEST(RegistrableDomain, KeepsTheNameASiteRegisters) {
  const struct {
    const char* host;
    const char* domain;
  } cases[] = {
      {"www.Example.com", "example.com"},
      {"a.b.example.com.", "example.com"},
      {"example.com", "example.com"},
      {"study.163.com.cn", "163.com.cn"},
      {"v.bbc.co.uk", "bbc.co.uk"},
      {"co.uk", "co.uk"},
      {"localhost", "localhost"},
      {"127.0.0.1", "127.0.0.1"},
      {"::1", "::1"},
      {"x.y.io", "y.io"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(registrable_domain(c.host), c.domain);
  }
}

}  // namespace
}  // namespace torvane::http
