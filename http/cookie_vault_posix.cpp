// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "http/cookie_vault.h"

#if defined(_WIN32)
#error "cookie_vault_posix.cpp is for POSIX systems; Windows builds cookie_vault_win32.cpp"
#endif

namespace torvane::http {
namespace {

namespace fs = std::filesystem;

// A store larger than this is not a sign-in; it is refused rather than read into memory.
constexpr off_t kLargestStore = 16 * 1024 * 1024;

std::string failure(std::string_view what, const fs::path& path, int error) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return descriptor_; }
  // Closes now, for the caller to see the error a delayed write reports there.
  int close() { return ::close(std::exchange(descriptor_, -1)); }

 private:
  int descriptor_;
};

struct FolderCloser {
  void operator()(DIR* folder) const { ::closedir(folder); }
};

// Removes the temporary file unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::string& path() const { return path_; }
  void kept() { path_.clear(); }

 private:
  std::string path_;
};

// Makes the folder and the missing ones above it, each readable by the user alone; 0 or errno.
int make_folder(const fs::path& folder) {
  struct stat status {};
  if (::stat(folder.c_str(), &status) == 0) return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
  if (errno != ENOENT) return errno;
  const fs::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder) {
    if (const int error = make_folder(parent); error != 0) return error;
  }
  if (::mkdir(folder.c_str(), 0700) != 0) return errno == EEXIST ? 0 : errno;
  // The umask may have taken bits away; the owner needs all three.
  ::chmod(folder.c_str(), 0700);
  return 0;
}

int write_all(int descriptor, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(descriptor, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// The rename reaches the disk with the folder's own entry.
void flush_folder(const fs::path& folder) {
  const Descriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (descriptor.get() >= 0) ::fsync(descriptor.get());
}

}  // namespace

std::optional<fs::path> CookieVault::default_folder() {
  // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    return fs::path(config) / "Torvane";
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    const passwd* user = ::getpwuid(::getuid());
    home = user != nullptr ? user->pw_dir : nullptr;
  }
  if (home == nullptr || home[0] != '/') return std::nullopt;
  return fs::path(home) / ".config" / "Torvane";
}

fs::path CookieVault::file() const { return folder_ / "cookies.txt"; }

VaultResult CookieVault::save(const std::vector<StoredCookie>& cookies) const {
  VaultResult result;
  const std::optional<std::string> content = store_text(cookies, result.error);
  if (!content) return result;
  if (const int error = make_folder(folder_); error != 0) {
    return {failure("cannot make the folder", folder_, error)};
  }
  std::string name = (folder_ / temporary_prefix()).string() + "XXXXXX";
  // mkostemp makes the file with mode 0600, so the cookies are never readable by others.
  Descriptor descriptor(::mkostemp(name.data(), O_CLOEXEC));
  if (descriptor.get() < 0) return {failure("cannot write in the folder", folder_, errno)};
  TemporaryFile temporary(std::move(name));
  int error = write_all(descriptor.get(), *content);
  if (error == 0 && ::fchmod(descriptor.get(), S_IRUSR | S_IWUSR) != 0) error = errno;
  if (error == 0 && ::fsync(descriptor.get()) != 0) error = errno;
  if (descriptor.close() != 0 && error == 0) error = errno;
  if (error != 0) return {failure("cannot write", temporary.path(), error)};
  if (::rename(temporary.path().c_str(), file().c_str()) != 0) {
    return {failure("cannot replace", file(), errno)};
  }
  temporary.kept();
  flush_folder(folder_);
  return {};
}

VaultLoad CookieVault::load() const {
  Descriptor descriptor(::open(file().c_str(), O_RDONLY | O_CLOEXEC));
  if (descriptor.get() < 0) {
    if (errno == ENOENT) return {};
    return {{}, failure("cannot read the stored sign-in", file(), errno)};
  }
  struct stat status {};
  if (::fstat(descriptor.get(), &status) != 0) {
    return {{}, failure("cannot read the stored sign-in", file(), errno)};
  }
  if (!S_ISREG(status.st_mode) || status.st_size > kLargestStore) {
    return {{}, "the stored sign-in " + file().string() + " is not a cookie file; sign in again"};
  }
  std::string content(static_cast<std::size_t>(status.st_size), '\0');
  std::size_t filled = 0;
  while (filled < content.size()) {
    const ssize_t got = ::read(descriptor.get(), content.data() + filled, content.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {{}, failure("cannot read the stored sign-in", file(), errno)};
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  content.resize(filled);
  return read_store_text(content);
}

VaultResult CookieVault::erase() const {
  if (::unlink(file().c_str()) != 0 && errno != ENOENT) {
    return {failure("cannot remove", file(), errno)};
  }
  // A save that was cut short leaves its temporary file, which holds the cookies too.
  const std::unique_ptr<DIR, FolderCloser> folder(::opendir(folder_.c_str()));
  if (folder == nullptr) return {};
  const std::string prefix = temporary_prefix().string();
  while (const dirent* entry = ::readdir(folder.get())) {
    if (std::string_view(entry->d_name).starts_with(prefix)) {
      ::unlinkat(::dirfd(folder.get()), entry->d_name, 0);
    }
  }
  return {};
}

}  // namespace torvane::http
