/*
 * Keeps at most one directory lock per process, as an open descriptor in gFd with its directory in
 * gDir. Acquire answers from that pair when it can, and otherwise locks a new file and records its
 * own process id there. Closing the descriptor is what frees the lock.
 */
#include "engine/core/DirLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dl {
namespace {
int gFd = -1;
std::string gDir;

std::string ReadHolder(int fd) {
  char buf[32] = {};
  const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  std::string s = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s.find_first_not_of("0123456789") == std::string::npos ? s : std::string();
}
}  // namespace

DirLock::Result DirLock::Acquire(const std::string& dir, std::string& holder, std::string& why) {
  holder.clear();
  why.clear();
  if (gFd >= 0 && gDir == dir) return Result::Held;
  // The old lock goes before the new one is tried, so a failed call leaves none held.
  Release();
  const std::string path = (dir.empty() ? std::string(".") : dir) + "/" + kFileName;
  // Not followed through a link, never truncated before it is held.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    why = path + ": " + std::strerror(errno);
    return Result::Unavailable;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved at once, because ReadHolder and close may change errno.
    const int err = errno;
    if (err == EWOULDBLOCK) holder = ReadHolder(fd);
    ::close(fd);
    if (err == EWOULDBLOCK) return Result::Taken;
    why = path + ": " + std::strerror(err);
    return Result::Unavailable;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  // Emptied first: "991" written over "48213" would otherwise leave stray digits behind.
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
    // The lock holds without the id; the next copy's message names no process.
  }
  gFd = fd;
  gDir = dir;
  return Result::Held;
}

void DirLock::Release() {
  if (gFd >= 0) ::close(gFd);
  gFd = -1;
  gDir.clear();
}

}  // namespace dl
