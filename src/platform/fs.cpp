#include "platform/fs.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

#include "platform/errors.hpp"

namespace korv::fs {

std::string sys_text(int err) {
  return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

namespace {

std::string parent_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void make_parents(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return;
  make_dirs(path.substr(0, slash));
}

bool write_all(int fd, std::string_view data, int& err) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    p += n;
    left -= std::size_t(n);
  }
  return true;
}

int sync_fd(int fd) {
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    return errno;
  }
  return 0;
}

// "<target>.tmp<pid>.<n>", a name no other save of this process uses.
std::string temp_name(const std::string& target) {
  static std::atomic<unsigned> seq{0};
  return target + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(seq++);
}

// "<anything>.tmp<pid>.<n>": the pid, or 0 when the name is not of that form.
long temp_owner(std::string_view name) {
  const std::size_t at = name.rfind(".tmp");
  if (at == std::string_view::npos) return 0;
  std::string_view rest = name.substr(at + 4);
  const std::size_t dot = rest.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot + 1 == rest.size()) return 0;
  long pid = 0;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (i == dot) continue;
    if (c < '0' || c > '9') return 0;
    if (i < dot) {
      if (pid > 100000000) return 0;
      pid = pid * 10 + (c - '0');
    }
  }
  return pid;
}

}  // namespace

void make_dirs(const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
  for (std::size_t i = 1; i <= dir.size(); ++i) {
    if (i != dir.size() && dir[i] != '/') continue;
    const std::string part = dir.substr(0, i);
    if (::mkdir(part.c_str(), 0777) == 0) {
      // A new folder's entry lives in its parent: flush it too, or the files
      // saved into the folder could vanish with it.
      try {
        sync_dir(parent_of(part));
      } catch (const OSError&) {
      }
    } else if (errno != EEXIST) {
      throw OSError(sys_text(errno));
    }
  }
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) throw OSError(sys_text(ENOTDIR));
}

void sync_dir(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw OSError(sys_text(errno));
  const int e = sync_fd(fd);
  ::close(fd);
  // Some file systems cannot flush a folder; their renames are as safe as they get.
  if (e && e != EINVAL && e != ENOTSUP) throw OSError(sys_text(e));
}

StagedFile::StagedFile(std::string target, std::string_view data) : target_(std::move(target)) {
  std::string tmp = temp_name(target_);
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) throw OSError(sys_text(errno));
  int e = 0;
  if (write_all(fd, data, e)) e = sync_fd(fd);
  if (::close(fd) != 0 && !e) e = errno;
  if (e) {
    ::unlink(tmp.c_str());
    throw OSError(sys_text(e));
  }
  tmp_ = std::move(tmp);
}

StagedFile::~StagedFile() {
  if (!tmp_.empty()) ::unlink(tmp_.c_str());
}

void StagedFile::commit(bool flush_folder) {
  if (::rename(tmp_.c_str(), target_.c_str()) != 0) throw OSError(sys_text(errno));
  tmp_.clear();
  if (flush_folder) sync_dir(parent_of(target_));
}

bool StagedFile::commit_new() {
  if (::renameat2(AT_FDCWD, tmp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) throw OSError(sys_text(errno));
    // No exclusive rename here: a hard link never replaces either.
    if (::link(tmp_.c_str(), target_.c_str()) != 0) {
      if (errno == EEXIST) return false;
      throw OSError(sys_text(errno));
    }
    ::unlink(tmp_.c_str());
  }
  tmp_.clear();
  sync_dir(parent_of(target_));
  return true;
}

StagedBatch::~StagedBatch() {
  for (const auto& f : files_) ::unlink(f.first.c_str());
}

void StagedBatch::add(const std::string& target, std::string_view data) {
  std::string tmp = temp_name(target);
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) throw OSError(sys_text(errno));
  int e = 0;
  write_all(fd, data, e);
  if (::close(fd) != 0 && !e) e = errno;
  if (e) {
    ::unlink(tmp.c_str());
    throw OSError(sys_text(e));
  }
  files_.emplace_back(std::move(tmp), target);
}

void StagedBatch::commit() {
  if (files_.empty()) return;
  const std::string dir = parent_of(files_.front().second);
  // One flush of the file system holds every file's data; a flush per file
  // costs a journal commit each (a minute for 100,000 records).
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) throw OSError(sys_text(errno));
  const int synced = ::syncfs(dfd);
  ::close(dfd);
  if (synced != 0)
    for (const auto& f : files_) {
      const int fd = ::open(f.first.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) throw OSError(sys_text(errno));
      const int e = sync_fd(fd);
      ::close(fd);
      if (e) throw OSError(sys_text(e));
    }
  std::size_t done = 0;
  for (; done < files_.size(); ++done)
    if (::rename(files_[done].first.c_str(), files_[done].second.c_str()) != 0) {
      const int e = errno;
      files_.erase(files_.begin(), files_.begin() + std::ptrdiff_t(done));
      throw OSError(sys_text(e));
    }
  files_.clear();
  sync_dir(dir);
}

FileLock::FileLock(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) throw OSError(sys_text(errno));
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    const int e = errno;
    ::close(fd_);
    throw OSError(sys_text(e));
  }
}

FileLock::~FileLock() { ::close(fd_); }

std::string move_aside(const std::string& path) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  for (int k = 0; k < 1000; ++k) {
    std::string aside = path + ".corrupt-" + std::to_string(ms) + "-" + std::to_string(::getpid());
    if (k) aside += "-" + std::to_string(k);
    // link fails when the name exists, so nothing is ever overwritten.
    if (::link(path.c_str(), aside.c_str()) == 0) {
      ::unlink(path.c_str());
      try {
        sync_dir(parent_of(path));
      } catch (const OSError&) {
      }
      return aside;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

void write_file_atomic(const std::string& path, std::string_view data, bool create_parents) {
  if (create_parents) make_parents(path);
  StagedFile(path, data).commit();
}

void remove_stale_temps(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  const long self = ::getpid();
  while (const dirent* e = ::readdir(d)) {
    const long pid = temp_owner(e->d_name);
    if (pid <= 0 || pid == self) continue;
    // EPERM: the process lives under another user.
    if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
    ::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
}

namespace {

// The rest of an open file, which is closed; a folder, and with `regular`
// anything but a regular file, is refused.
std::string read_fd(int fd, bool regular) {
  std::string out;
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      ::close(fd);
      throw OSError(sys_text(EISDIR));
    }
    if (regular && !S_ISREG(st.st_mode)) {
      ::close(fd);
      throw OSError(S_ISFIFO(st.st_mode) ? "it is a FIFO, not a regular file" : "it is not a regular file");
    }
    out.reserve(std::size_t(st.st_size));
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      throw OSError(sys_text(e));
    }
    if (n == 0) break;
    out.append(buf, std::size_t(n));
  }
  ::close(fd);
  return out;
}

}  // namespace

std::optional<std::string> read_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw OSError(sys_text(errno));
  }
  return read_fd(fd, false);
}

std::optional<std::string> resolve_inside(const std::string& dir, const std::string& path) {
  namespace sfs = std::filesystem;
  std::error_code ec;
  const sfs::path root = sfs::weakly_canonical(sfs::absolute(dir, ec), ec);
  if (ec) throw OSError(ec.message());
  const sfs::path real = sfs::weakly_canonical(sfs::absolute(path, ec), ec);
  if (ec) throw OSError(ec.message());
  const sfs::path rel = real.lexically_relative(root);
  if (rel.empty() || rel == "." || *rel.begin() == "..") return std::nullopt;
  return real.string();
}

InsideRead read_inside(const std::string& dir, const std::string& path) {
  InsideRead r;
  const std::optional<std::string> real = resolve_inside(dir, path);
  if (!real) {
    r.outside = true;
    return r;
  }
  // The link at the last step was resolved above: one there now was put in
  // since, and is not followed.
  const int fd = ::open(real->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return r;
    throw OSError(sys_text(errno));
  }
  r.text = read_fd(fd, true);
  return r;
}

std::string home_base() {
  for (const char* var : {"USERPROFILE", "HOME"}) {
    const char* v = std::getenv(var);
    if (v && valid_utf8(v)) return v;
  }
  return ".";
}

std::string temp_base() {
  for (const char* var : {"TEMP", "TMPDIR"}) {
    const char* v = std::getenv(var);
    if (v && *v) return v;
  }
  return "/tmp";
}

std::string make_private_dir(std::string_view prefix) {
  std::string tmpl = join(temp_base(), {prefix});
  tmpl += "XXXXXX";
  if (!::mkdtemp(tmpl.data())) throw OSError(sys_text(errno));
  return tmpl;
}

void write_new_private_file(const std::string& path, std::string_view data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw OSError(sys_text(errno));
  int err = 0;
  const bool ok = write_all(fd, data, err);
  if (::close(fd) != 0 && ok) err = errno;
  if (!ok || err) throw OSError(sys_text(err));
}

void remove_tree(const std::string& path) noexcept {
  try {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  } catch (...) {
    // only a path too long to hold in memory gets here; leave the folder
  }
}

std::string join(std::string_view base, std::initializer_list<std::string_view> parts) {
  std::string out(base);
  for (std::string_view p : parts) {
    if (!out.empty() && out.back() != '/') out += '/';
    out += p;
  }
  return out;
}

bool valid_utf8(std::string_view s) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* e = p + s.size();
  while (p < e) {
    unsigned c = *p;
    if (c < 0x80) { ++p; continue; }
    int n;
    unsigned cp;
    if ((c & 0xE0) == 0xC0) { n = 1; cp = c & 0x1F; if (c < 0xC2) return false; }
    else if ((c & 0xF0) == 0xE0) { n = 2; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { n = 3; cp = c & 0x07; if (c > 0xF4) return false; }
    else return false;
    if (e - p < n + 1) return false;
    for (int i = 1; i <= n; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    p += n + 1;
  }
  return true;
}

}  // namespace korv::fs
