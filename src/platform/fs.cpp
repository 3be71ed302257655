#include "platform/fs.hpp"

#include <cerrno>
#include <cstdint>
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

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

Fd& Fd::operator=(Fd&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

namespace {

namespace sfs = std::filesystem;

Fd open_folder(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw OSError(sys_text(errno));
  return Fd(fd);
}

dev_t device_of(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) throw OSError(sys_text(errno));
  return st.st_dev;
}

// The place of path relative to root, both made absolute and taken out of
// their "." and ".." steps; nullopt for root itself and anything outside.
std::optional<sfs::path> relative_to(const sfs::path& root, const sfs::path& path) {
  const sfs::path rel = path.lexically_relative(root);
  if (rel.empty() || rel == "." || *rel.begin() == "..") return std::nullopt;
  return rel;
}

sfs::path normal_absolute(const std::string& p) {
  std::error_code ec;
  sfs::path a = sfs::absolute(p, ec);
  if (ec) throw OSError(ec.message());
  a = a.lexically_normal();
  if (!a.has_filename() && a.has_parent_path() && a != a.root_path()) a = a.parent_path();
  return a;
}

std::optional<sfs::path> relative_inside(const std::string& store, const std::string& path) {
  const sfs::path p = normal_absolute(path);
  if (std::optional<sfs::path> rel = relative_to(normal_absolute(store), p)) return rel;
  // The index may name the folder by its resolved place (or the other way
  // round): the folder's own links are its owner's.
  std::error_code ec;
  const sfs::path real = sfs::canonical(store, ec);
  if (!ec)
    if (std::optional<sfs::path> rel = relative_to(real, p)) return rel;
  return std::nullopt;
}

std::string link_refusal(const std::string& step, bool last) {
  if (last) return "it is a symbolic link, which a store does not follow";
  return "its folder '" + step + "' is a symbolic link, which a store does not follow";
}

// Why openat of `name` in dir failed with err: a link met (O_NOFOLLOW gives
// ELOOP, and ENOTDIR with O_DIRECTORY) is named as such. A folder step that
// is no folder is a link unless it is a file of another kind still: one
// swapped back (or away) by the time it is looked at was a link.
std::string open_failure(int dir, const std::string& name, const std::string& step, bool last, int err) {
  if (err == ELOOP) return link_refusal(step, last);
  struct stat st;
  if (err == ENOTDIR && !(::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(st.st_mode) &&
                          !S_ISDIR(st.st_mode)))
    return link_refusal(step, last);
  return sys_text(err);
}

// A step of the walk that is not there: for a read, no file.
struct MissingStep : OSError {
  using OSError::OSError;
};

struct Walked {
  Fd dir;
  std::string last;   // the final step ("" for a folder walked whole)
  std::string where;  // the steps walked, for messages
};

// From the store folder down the steps of rel, each folder opened from the
// one before without following a link and checked to be a folder of the
// store's device. With `whole`, every step is a folder; otherwise the last
// is left for the caller. With `make`, a missing folder is made.
Walked walk(const Store& store, const sfs::path& rel, bool whole, bool make) {
  Walked w;
  w.dir = store.open();
  const dev_t dev = device_of(w.dir.get());
  std::vector<std::string> steps;
  for (const sfs::path& part : rel) steps.push_back(part.string());
  const std::size_t folders = whole ? steps.size() : steps.size() - 1;
  for (std::size_t i = 0; i < folders; ++i) {
    const std::string& name = steps[i];
    if (!w.where.empty()) w.where += '/';
    w.where += name;
    int fd = ::openat(w.dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && make) {
      if (::mkdirat(w.dir.get(), name.c_str(), 0777) != 0 && errno != EEXIST) throw OSError(sys_text(errno));
      // A new folder's entry lives in its parent.
      (void)::fsync(w.dir.get());
      fd = ::openat(w.dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
      const int e = errno;
      const std::string why = open_failure(w.dir.get(), name, w.where, false, e);
      if (e == ENOENT) throw MissingStep(why);
      throw OSError(why);
    }
    Fd next(fd);
    if (device_of(next.get()) != dev) throw OSError("its folder '" + w.where + "' lies on another device than the store");
    w.dir = std::move(next);
  }
  if (!whole) w.last = steps.back();
  return w;
}

sfs::path relative_or_throw(const Store& store, const std::string& path) {
  std::optional<sfs::path> rel = relative_inside(store.path(), path);
  if (!rel) throw OSError("it leads outside the store folder '" + store.path() + "'");
  return *rel;
}

}  // namespace

Store::Store(std::string path) : path_(std::move(path)) {
  const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) err_ = errno;
  fd_ = Fd(fd);
}

Fd Store::open() const {
  if (!fd_) {
    if (err_ == ENOENT) throw MissingStep(sys_text(ENOENT));
    throw OSError(sys_text(err_));
  }
  // A new open of the same folder, not a dup: a listing has an offset of its own.
  const int fd = ::openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw OSError(sys_text(errno));
  return Fd(fd);
}

Place place_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  Place p;
  p.dir = open_folder(parent_of(path));
  p.name = slash == std::string::npos ? path : path.substr(slash + 1);
  p.shown = path;
  return p;
}

Place place_inside(const Store& store, const std::string& path, bool make) {
  Walked w = walk(store, relative_or_throw(store, path), false, make);
  return Place{std::move(w.dir), std::move(w.last), path};
}

void make_dirs_inside(const Store& store, const std::string& dir) {
  if (std::optional<sfs::path> rel = relative_inside(store.path(), dir)) walk(store, *rel, true, true);
}

StagedFile::StagedFile(std::string target, std::string_view data) : StagedFile(place_of(target), data) {}

StagedFile::StagedFile(const Store& store, std::string target, std::string_view data)
    : StagedFile(place_inside(store, target), data) {}

StagedFile::StagedFile(Place place, std::string_view data) : place_(std::move(place)) {
  std::string tmp = temp_name(place_.name);
  const int fd = ::openat(place_.dir.get(), tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) throw OSError(sys_text(errno));
  int e = 0;
  if (write_all(fd, data, e)) e = sync_fd(fd);
  if (::close(fd) != 0 && !e) e = errno;
  if (e) {
    ::unlinkat(place_.dir.get(), tmp.c_str(), 0);
    throw OSError(sys_text(e));
  }
  tmp_ = std::move(tmp);
}

StagedFile::~StagedFile() {
  if (!tmp_.empty()) ::unlinkat(place_.dir.get(), tmp_.c_str(), 0);
}

namespace {

void sync_folder_fd(int fd) {
  const int e = sync_fd(fd);
  // Some file systems cannot flush a folder; their renames are as safe as they get.
  if (e && e != EINVAL && e != ENOTSUP) throw OSError(sys_text(e));
}

}  // namespace

void Store::sync() const { sync_folder_fd(open().get()); }

int Store::stat_at(const std::string& name, struct stat& st) const {
  if (!fd_) return err_;
  return ::fstatat(fd_.get(), name.c_str(), &st, 0) == 0 ? 0 : errno;
}

void StagedFile::commit(bool flush_folder) {
  const int dir = place_.dir.get();
  if (::renameat(dir, tmp_.c_str(), dir, place_.name.c_str()) != 0) throw OSError(sys_text(errno));
  tmp_.clear();
  if (flush_folder) sync_folder_fd(dir);
}

bool StagedFile::commit_new() {
  const int dir = place_.dir.get();
  if (::renameat2(dir, tmp_.c_str(), dir, place_.name.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) throw OSError(sys_text(errno));
    // No exclusive rename here: a hard link never replaces either.
    if (::linkat(dir, tmp_.c_str(), dir, place_.name.c_str(), 0) != 0) {
      if (errno == EEXIST) return false;
      throw OSError(sys_text(errno));
    }
    ::unlinkat(dir, tmp_.c_str(), 0);
  }
  tmp_.clear();
  sync_folder_fd(dir);
  return true;
}

StagedBatch::~StagedBatch() {
  for (const auto& f : files_) ::unlinkat(dir_.get(), f.first.c_str(), 0);
}

void StagedBatch::add(const std::string& target, std::string_view data) {
  Place p = place_inside(store_, target);
  if (!dir_) dir_ = std::move(p.dir);
  std::string tmp = temp_name(p.name);
  const int fd = ::openat(dir_.get(), tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) throw OSError(sys_text(errno));
  int e = 0;
  write_all(fd, data, e);
  if (::close(fd) != 0 && !e) e = errno;
  if (e) {
    ::unlinkat(dir_.get(), tmp.c_str(), 0);
    throw OSError(sys_text(e));
  }
  files_.emplace_back(std::move(tmp), std::move(p.name));
}

void StagedBatch::commit() {
  if (files_.empty()) return;
  const int dir = dir_.get();
  // One flush of the file system holds every file's data; a flush per file
  // costs a journal commit each (a minute for 100,000 records).
  if (::syncfs(dir) != 0)
    for (const auto& f : files_) {
      const int fd = ::openat(dir, f.first.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) throw OSError(sys_text(errno));
      const int e = sync_fd(fd);
      ::close(fd);
      if (e) throw OSError(sys_text(e));
    }
  std::size_t done = 0;
  for (; done < files_.size(); ++done)
    if (::renameat(dir, files_[done].first.c_str(), dir, files_[done].second.c_str()) != 0) {
      const int e = errno;
      files_.erase(files_.begin(), files_.begin() + std::ptrdiff_t(done));
      throw OSError(sys_text(e));
    }
  files_.clear();
  sync_folder_fd(dir);
}

namespace {

// Refused unless a regular file.
void check_regular(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) throw OSError(sys_text(errno));
  if (S_ISDIR(st.st_mode)) throw OSError(sys_text(EISDIR));
  if (!S_ISREG(st.st_mode))
    throw OSError(S_ISFIFO(st.st_mode) ? "it is a FIFO, not a regular file" : "it is not a regular file");
}

}  // namespace

FileLock::FileLock(const Store& store, const std::string& path) {
  const Place p = place_inside(store, path);
  // Never created through a link, never a FIFO waited on.
  const int fd = ::openat(p.dir.get(), p.name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) throw OSError(open_failure(p.dir.get(), p.name, p.name, true, errno));
  fd_ = Fd(fd);
  check_regular(fd);
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    throw OSError(sys_text(errno));
  }
}

FileLock::~FileLock() = default;

std::string move_aside(const Store& store, const std::string& path) {
  std::optional<Place> p;
  try {
    p.emplace(place_inside(store, path));
  } catch (const OSError&) {
    return {};
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  const int dir = p->dir.get();
  for (int k = 0; k < 1000; ++k) {
    std::string suffix = ".corrupt-" + std::to_string(ms) + "-" + std::to_string(::getpid());
    if (k) suffix += "-" + std::to_string(k);
    // The answer is made before the move: once the file is moved, nothing
    // may fail.
    std::string aside = path + suffix;
    // link fails when the name exists, so nothing is ever overwritten.
    if (::linkat(dir, p->name.c_str(), dir, (p->name + suffix).c_str(), 0) == 0) {
      ::unlinkat(dir, p->name.c_str(), 0);
      try {
        sync_folder_fd(dir);
      } catch (const OSError&) {
      }
      return aside;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

namespace {

// Where a link read from dir points: a relative target lies beside the link.
std::string link_target(const Place& p) {
  std::string to(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(p.dir.get(), p.name.c_str(), to.data(), to.size());
    if (n < 0) throw OSError(sys_text(errno));
    if (std::size_t(n) < to.size()) {
      to.resize(std::size_t(n));
      break;
    }
    to.resize(to.size() * 2);
  }
  if (to.empty() || to[0] == '/') return to;
  const std::size_t slash = p.shown.find_last_of('/');
  return slash == std::string::npos ? to : p.shown.substr(0, slash + 1) + to;
}

// Writes data into an open device or FIFO. A reader that leaves midway is
// an error of this write (EPIPE), never a SIGPIPE that ends the host.
void write_through(int fd, std::string_view data) {
  sigset_t pipe_only, old, pending;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe_only, &old);
  sigpending(&pending);
  const bool had_pipe = sigismember(&pending, SIGPIPE) == 1;
  int e = 0;
  if (write_all(fd, data, e)) {
    e = sync_fd(fd);
    // A character device or a FIFO has nothing to flush.
    if (e == EINVAL || e == ENOTSUP || e == EROFS) e = 0;
  }
  if (!had_pipe) {
    const timespec none{};
    while (::sigtimedwait(&pipe_only, nullptr, &none) == SIGPIPE) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (e) throw OSError(sys_text(e));
}

// Removes the temporary files of earlier saves to `name` in the folder dir
// whose writers are gone (killed between their write and their rename):
// nothing else would ever remove them, and each may be as large as the file.
// A live writer's, this process's included, is left alone.
void remove_dead_writers_temps(int dir, const std::string& name) noexcept {
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return;
  }
  const long self = ::getpid();
  while (const dirent* e = ::readdir(d)) {
    const std::string_view entry(e->d_name);
    if (entry.size() <= name.size() + 4 || entry.compare(0, name.size(), name) != 0) continue;
    const std::string_view rest = entry.substr(name.size());
    if (rest.rfind(".tmp", 0) != 0 || rest.rfind(".tmp") != 0) continue;
    const long pid = temp_owner(rest);
    if (pid <= 0 || pid == self) continue;
    // EPERM: the process lives under another user.
    if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat st;
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    ::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
}

}  // namespace

void write_file_atomic(const std::string& path, std::string_view data, bool create_parents) {
  if (create_parents) make_parents(path);
  std::string target = path;
  // As many links as the system follows in one path.
  for (int hops = 0; hops <= 40; ++hops) {
    Place p = place_of(target);
    struct stat st;
    if (::fstatat(p.dir.get(), p.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) throw OSError(sys_text(errno));
    } else if (S_ISLNK(st.st_mode)) {
      target = link_target(p);
      continue;
    } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode)) {
      // Open as it is: no O_CREAT, no O_TRUNC, and a FIFO waits for its reader.
      const int fd = ::openat(p.dir.get(), p.name.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) {
        // Swapped for a link or taken away meanwhile: look again.
        if (errno == ELOOP || errno == ENOENT) continue;
        if (errno == EINTR) throw Interrupted(sys_text(EINTR));
        throw OSError(sys_text(errno));
      }
      const Fd open(fd);
      if (::fstat(fd, &st) != 0) throw OSError(sys_text(errno));
      if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode)) return write_through(fd, data);
      continue;
    } else if (S_ISDIR(st.st_mode)) {
      throw OSError(sys_text(EISDIR));
    } else if (!S_ISREG(st.st_mode)) {
      throw OSError("it is a socket, not a file a save can write");
    }
    // Absent or a regular file: a whole new file takes its place, with
    // room made first from what killed saves to it left behind.
    remove_dead_writers_temps(p.dir.get(), p.name);
    StagedFile(std::move(p), data).commit();
    return;
  }
  throw OSError(sys_text(ELOOP));
}

void save_file(const std::string& path, std::string_view data, bool create_parents) {
  try {
    write_file_atomic(path, data, create_parents);
  } catch (const Interrupted&) {
    throw;
  } catch (const OSError& e) {
    throw OSError("cannot write '" + path + "': " + e.what());
  }
}

namespace {

// The folder dir of store, open; an empty Fd when it cannot be reached.
Fd folder_inside(const Store& store, const std::string& dir) {
  try {
    std::optional<sfs::path> rel = relative_inside(store.path(), dir);
    if (rel) return std::move(walk(store, *rel, true, false).dir);
    if (normal_absolute(dir) == normal_absolute(store.path())) return store.open();
  } catch (const OSError&) {
  }
  return Fd();
}

}  // namespace

std::vector<std::string> list_inside(const Store& store, const std::string& dir) {
  std::vector<std::string> names;
  Fd fd = folder_inside(store, dir);
  if (!fd) return names;
  DIR* d = ::fdopendir(fd.get());
  if (!d) return names;
  (void)fd.release();
  while (const dirent* e = ::readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  ::closedir(d);
  return names;
}

void remove_stale_temps(const Store& store, const std::string& dir) {
  Fd fd = folder_inside(store, dir);
  if (!fd) return;
  DIR* d = ::fdopendir(fd.get());
  if (!d) return;
  (void)fd.release();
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

// Why st is no file to read; "" for a regular file.
std::string not_regular(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return "";
  if (S_ISDIR(st.st_mode)) return sys_text(EISDIR);
  if (S_ISFIFO(st.st_mode)) return "it is a FIFO, not a regular file";
  if (S_ISCHR(st.st_mode)) return "it is a character device, not a regular file";
  if (S_ISBLK(st.st_mode)) return "it is a block device, not a regular file";
  if (S_ISSOCK(st.st_mode)) return "it is a socket, not a regular file";
  return "it is not a regular file";
}

std::string too_large(std::uint64_t size, std::uint64_t limit) {
  return "it holds " + std::to_string(size) + " bytes, more than the " + std::to_string(limit) +
         " bytes that are read";
}

// The rest of an open file, which is closed; a folder, and with `regular`
// anything but a regular file, is refused, and so is a file past `limit`
// bytes (one that grows past it while read too).
std::string read_fd(int fd, bool regular, std::uint64_t limit = UINT64_MAX) {
  std::string out;
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    if (S_ISDIR(st.st_mode) || (regular && !S_ISREG(st.st_mode))) {
      ::close(fd);
      throw OSError(not_regular(st));
    }
    if (std::uint64_t(st.st_size) > limit) {
      ::close(fd);
      throw OSError(too_large(std::uint64_t(st.st_size), limit));
    }
    out.reserve(std::size_t(st.st_size));
  }
  char buf[65536];
  for (;;) {
    if (out.size() > limit) {
      ::close(fd);
      throw OSError(too_large(out.size(), limit));
    }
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

Fd open_regular(const std::string& path) {
  if (path.find('\0') != std::string::npos) throw OSError("the path holds a NUL character");
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return Fd();
    throw OSError(sys_text(errno));
  }
  if (std::string why = not_regular(st); !why.empty()) throw OSError(why);
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOENT) return Fd();
    throw OSError(sys_text(errno));
  }
  if (::fstat(fd.get(), &st) != 0) throw OSError(sys_text(errno));
  if (std::string why = not_regular(st); !why.empty()) throw OSError(why);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) throw OSError(sys_text(errno));
  return fd;
}

std::string read_failure(const std::string& path, std::string_view cause) {
  std::string out = "cannot read '";
  out += path;
  out += "': ";
  out += cause;
  return out;
}

std::optional<std::string> read_regular_file(const std::string& path, std::uint64_t limit) {
  Fd fd = open_regular(path);
  if (!fd) return std::nullopt;
  return read_fd(fd.release(), true, limit);
}

std::optional<std::string> read_named_file(const std::string& path, std::uint64_t limit) {
  try {
    return reading(path, [&] { return read_regular_file(path, limit); });
  } catch (const OSError& e) {
    throw OSError(read_failure(path, e.what()));
  }
}

InsideRead read_inside(const Store& dir, const std::string& path, std::uint64_t limit) {
  InsideRead r;
  const std::optional<sfs::path> rel = relative_inside(dir.path(), path);
  if (!rel) {
    r.outside = true;
    return r;
  }
  Walked w;
  try {
    w = walk(dir, *rel, false, false);
  } catch (const MissingStep&) {
    return r;
  }
  const int fd = ::openat(w.dir.get(), w.last.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return r;
    throw OSError(open_failure(w.dir.get(), w.last, w.last, true, errno));
  }
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    if (S_ISREG(st.st_mode) && st.st_dev != device_of(w.dir.get())) {
      ::close(fd);
      throw OSError("it lies on another device than the store");
    }
    r.mtime = st.st_mtime;
  }
  r.text = read_fd(fd, true, limit);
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

std::string make_private_dir(std::string_view prefix, const std::string& base) {
  std::string tmpl = join(base, {prefix});
  tmpl += std::to_string(::getpid());
  tmpl += "-XXXXXX";
  if (!::mkdtemp(tmpl.data())) throw OSError(sys_text(errno));
  return tmpl;
}

namespace {

// The pid of "<prefix><pid>-XXXXXX", or 0 when the name is not of that form.
long private_dir_owner(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return 0;
  name.remove_prefix(prefix.size());
  const std::size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || name.size() - dash != 7) return 0;
  long pid = 0;
  for (char c : name.substr(0, dash)) {
    if (c < '0' || c > '9' || pid > 100000000) return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

}  // namespace

std::vector<std::string> dead_private_dirs(std::string_view prefix, const std::string& base) noexcept {
  std::vector<std::string> gone;
  try {
    Fd fd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return gone;
    DIR* d = ::fdopendir(fd.get());
    if (!d) return gone;
    (void)fd.release();
    const long self = ::getpid();
    const uid_t me = ::geteuid();
    while (const dirent* e = ::readdir(d)) {
      const long pid = private_dir_owner(e->d_name, prefix);
      if (pid <= 0 || pid == self) continue;
      // EPERM: the process lives under another user.
      if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
      struct stat st;
      if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != me)
        continue;
      gone.push_back(join(base, {e->d_name}));
    }
    ::closedir(d);
  } catch (...) {
    // out of memory for the names: the rest wait for the next call
  }
  return gone;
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
