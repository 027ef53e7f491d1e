// A real small disk: a tmpfs of a given size mounted on a folder of its own (tests run as root),
// unmounted and removed afterwards. Where mounting is not permitted, mounted() is false and the
// test skips.
#pragma once
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "winsim.h"

namespace testing_support {

class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& mountPoint, std::size_t bytes) : path_(mountPoint) {
    std::filesystem::create_directories(path_);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) mounted_ = true;
    else error_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_ && ::umount2(path_.c_str(), 0) != 0) ::umount2(path_.c_str(), MNT_DETACH);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // The disk mounted again read-only: nothing can be made on it.
  bool remountReadOnly() {
    return mounted_ && ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }
  const std::filesystem::path& path() const { return path_; }
  std::string host(const std::string& name) const { return (path_ / name).string(); }
  std::u16string win(const std::string& name) const { return winsim::toWindowsPath(host(name)); }
  // The names in the disk's folder, but the one given.
  std::vector<std::string> othersThan(const std::string& name) const {
    std::vector<std::string> others;
    for (const auto& e : std::filesystem::directory_iterator(path_))
      if (e.path().filename() != name) others.push_back(e.path().filename().string());
    return others;
  }

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
  std::string error_;
};

// The size a message gives after `lead` ("392 KB", "1.8 MB"; kilo and mega of 1000) in bytes, or
// -1 when the message gives none there.
inline long long sizeAfter(const std::string& message, const std::string& lead) {
  const std::size_t at = message.find(lead);
  if (at == std::string::npos) return -1;
  char* end = nullptr;
  const double n = std::strtod(message.c_str() + at + lead.size(), &end);
  if (end == message.c_str() + at + lead.size()) return -1;
  const std::string unit(end, std::min<std::size_t>(3, std::strlen(end)));
  if (unit == " KB") return static_cast<long long>(n * 1000 + 0.5);
  if (unit == " MB") return static_cast<long long>(n * 1000 * 1000 + 0.5);
  return -1;
}

// Fills the disk's folder with a file that leaves it `room` bytes free (a multiple of its pages);
// false when the disk has less.
inline bool leaveRoom(const SmallDisk& disk, long long room, const std::string& name = "filler") {
  struct statvfs v {};
  if (::statvfs(disk.path().c_str(), &v) != 0) return false;
  const long long fill = static_cast<long long>(v.f_bavail) * static_cast<long long>(v.f_frsize) - room;
  if (fill < 0) return false;
  const int fd = ::open(disk.host(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const bool done = fd >= 0 && (fill == 0 || ::posix_fallocate(fd, 0, fill) == 0);
  if (fd >= 0) ::close(fd);
  return done;
}

// The process's temporary folder set to a given one while the object lives.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& folder) {
    const char* old = std::getenv("TMPDIR");
    had_ = old != nullptr;
    if (old) old_ = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolder() {
    if (had_) ::setenv("TMPDIR", old_.c_str(), 1);
    else ::unsetenv("TMPDIR");
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace testing_support
