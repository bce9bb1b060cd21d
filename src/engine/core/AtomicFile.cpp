/*
 * Saves a text through a temporary file in a fixed order: write it all, sync, close, rename over
 * the target, sync the folder. Renaming before the sync could leave the target's name on data that
 * a power cut has lost.
 */
#include "engine/core/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace dl {

bool WriteFileAtomic(const std::string& path, const std::string& text, std::string& error, mode_t mode) {
  const std::string tmp = path + ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) {
    error = "cannot write " + tmp + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "cannot write " + tmp + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    // A write may take only part of the text: if 6 of 10 bytes go out, the next call starts at
    // byte 6 and asks for 4.
    done += static_cast<size_t>(n);
  }
  const int synced = ::fsync(fd);
  const int closed = ::close(fd);
  if (synced != 0 || closed != 0) {
    error = "cannot save " + tmp + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    error = "cannot put " + path + " in place: " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  // The rename itself lasts only once the folder is synced.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  // A bare file name such as "a.json" has an empty parent, which means the current folder.
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace dl
