#pragma once
// Files the library writes land whole and stay after a power loss: the data
// goes to a temporary file beside the target, which is flushed to disk, renamed
// over the target, and the folder is flushed so the rename itself is kept. Only
// a regular file (or nothing) is ever renamed over; see write_file_atomic.
// Failures throw korv::OSError with the system text.
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors.hpp"

namespace korv::fs {

// An open file descriptor, closed with the object.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) noexcept : fd_(fd) {}
  ~Fd();
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const noexcept { return fd_; }
  // Hands the descriptor over (to a folder stream that closes it).
  int release() noexcept { return std::exchange(fd_, -1); }
  explicit operator bool() const noexcept { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// What a store (the canvas folder, the model registry) reads and writes:
// regular files inside its own folder only. Anyone who can write the folder
// can write its index, and can swap a folder of it for a link while a call
// runs, so nothing is opened by its path: each step is opened from the
// folder before it, with no link followed (a link met on the way is refused,
// wherever it leads), and the file reached must be a regular file on the
// store folder's own device. The store folder itself is opened by its path,
// links and all (a folder reached through a linked home is still itself),
// once per call: every step of the call starts from that descriptor, so a
// folder swapped meanwhile moves the whole call or none of it.
//
// A path names a place inside the store when it lies under the store folder
// once "." and ".." are taken out of both (and, failing that, under the
// folder's resolved place); the folder itself and anything else is outside.
class Store {
 public:
  // Never throws: a folder that cannot be opened fails the first step taken
  // from it (one that is not there yet reads as no file).
  explicit Store(std::string path);
  const std::string& path() const noexcept { return path_; }
  // A descriptor of the folder (opened from the one held, never by the
  // path again); throws OSError.
  Fd open() const;
  // Flushes the folder's entries.
  void sync() const;
  // stat of the entry `name` of the folder, links followed: 0 or the errno.
  int stat_at(const std::string& name, struct stat& st) const;

 private:
  std::string path_;
  Fd fd_;
  int err_ = 0;
};

// A file reached from a store: its folder, open, and its name in it.
struct Place {
  Fd dir;
  std::string name;
  std::string shown;  // the path as the caller gave it, for messages
};
// The folder of path, opened by its path (a file the user named).
Place place_of(const std::string& path);
// The place of path inside store. With `make`, the folders on the way that
// are missing are made; otherwise a missing one is ENOENT. Throws OSError
// for a path outside the store, a link on the way, or a folder that is none.
Place place_inside(const Store& store, const std::string& path, bool make = false);

class StagedFile {
 public:
  StagedFile(std::string target, std::string_view data);
  // A file of a store (see Place): the target's folder is reached from it.
  StagedFile(const Store& store, std::string target, std::string_view data);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  // Renames over the target, then flushes the folder (unless the caller
  // flushes it once after several renames).
  void commit(bool flush_folder = true);
  // Like commit, but fails with false when the target exists; nothing is replaced.
  bool commit_new();
  // A file at a place already open.
  StagedFile(Place place, std::string_view data);
  const std::string& target() const noexcept { return place_.shown; }

 private:
  Place place_;
  std::string tmp_;
};

// Many files of one store folder written at once (the records of a store
// moved out of its index): each goes to a temporary file beside its target,
// named as StagedFile names them, unflushed; commit() flushes them all with
// one flush of their file system, renames them into place and flushes their
// folder once. Dropped uncommitted, the temporary files are removed; those
// of a process killed on the way are stale temporary files
// (remove_stale_temps). All targets lie in one folder.
class StagedBatch {
 public:
  explicit StagedBatch(const Store& store) : store_(store) {}
  ~StagedBatch();
  StagedBatch(const StagedBatch&) = delete;
  StagedBatch& operator=(const StagedBatch&) = delete;
  void add(const std::string& target, std::string_view data);
  void commit();

 private:
  const Store& store_;
  Fd dir_;
  std::vector<std::pair<std::string, std::string>> files_;  // (temporary, target) names, not yet renamed
};

// Writes data to a path the caller named. An absent path or a regular file
// gets the data atomically (a temporary file beside it renamed over it); a
// device or a FIFO is written through, never replaced (a FIFO waits for its
// reader); a symbolic link is followed and its target written so, the link
// left a link (a dangling one gets its target made). A folder, a socket and
// a loop of links are refused. With create_parents, the missing folders of
// path are made first. The temporary files that earlier saves to the same
// path left when killed are removed, once their processes are gone.
void write_file_atomic(const std::string& path, std::string_view data, bool create_parents = true);
// write_file_atomic for a save a caller asked for: its failure names the
// path, "cannot write '<path>': <cause>" (an interrupted wait stays
// Interrupted, for the caller to try again).
void save_file(const std::string& path, std::string_view data, bool create_parents = false);
// The folder and its missing ancestors.
void make_dirs(const std::string& dir);
// The same for a folder inside a store (which is there already), made step
// by step from the store folder, none of the steps a link.
void make_dirs_inside(const Store& store, const std::string& dir);
// Flushes a folder's entries (after a rename or an unlink in it).
void sync_dir(const std::string& dir);
// Removes the temporary files in dir, a folder of store, that a process
// which is gone left behind (a save killed between its write and its
// rename). Call it under the lock that the folder's writers take, so no
// live save loses its file.
void remove_stale_temps(const Store& store, const std::string& dir);
// The names in dir, a folder of store; none when it cannot be read.
std::vector<std::string> list_inside(const Store& store, const std::string& dir);
// An exclusive lock on the file at path inside store (created when missing,
// never through a link, and refused unless a regular file), held while the
// object lives. The writers of one folder all take the same file.
class FileLock {
 public:
  FileLock(const Store& store, const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  Fd fd_;
};
// Moves a damaged file of store out of the way to
// "<path>.corrupt-<ms>-<pid>", a name no other file has, and returns that
// name; "" when it could not be moved.
std::string move_aside(const Store& store, const std::string& path);
// Every file a caller names to be read is opened by this one rule: a
// regular file (links followed), anything else refused at once, before it
// is read. A device reads without end and a FIFO with no writer blocks the
// open, so the kind is looked at before the open, the open does not wait,
// and the kind is looked at again on the descriptor (a name swapped between
// the two); the descriptor then reads blocking and is not inherited. An
// empty Fd when nothing is there; any other failure throws OSError with the
// cause alone (a folder "Is a directory (os error 21)", a FIFO "it is a
// FIFO, not a regular file"), which the caller says with read_failure.
Fd open_regular(const std::string& path);
// How a failure reading a file the caller named is said, whatever the
// reader: "cannot read '<path>': <cause>".
std::string read_failure(const std::string& path, std::string_view cause);
// Whole regular file (open_regular) of at most `limit` bytes; nullopt when
// it does not exist. A larger file is refused too; OSError with the cause.
std::optional<std::string> read_regular_file(const std::string& path, std::uint64_t limit = UINT64_MAX);
// The same, every failure naming the path (read_failure): an OSError, or a
// MemoryError when memory runs out on the way.
std::optional<std::string> read_named_file(const std::string& path, std::uint64_t limit = UINT64_MAX);
// Runs read() (a load of the file at path), memory running out on the way
// said as a MemoryError naming the path (read_failure).
template <class F>
decltype(auto) reading(const std::string& path, F&& read) {
  try {
    return read();
  } catch (const MemoryError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw MemoryError(read_failure(path, "memory ran out"));
  }
}

struct InsideRead {
  std::optional<std::string> text;  // nullopt: no file there, or outside
  bool outside = false;             // path leads out of dir: nothing was read
  std::int64_t mtime = 0;           // of the file read, in seconds
};
// The file at path inside store, read whole from its place (see Place),
// without waiting on a FIFO or a device; a link on the way or anything but
// a regular file of the store's device is refused with an OSError.
// A file past `limit` bytes is refused too.
InsideRead read_inside(const Store& store, const std::string& path, std::uint64_t limit = UINT64_MAX);
// The system's text of an errno value, with its number.
std::string sys_text(int err);
// USERPROFILE, else HOME (set means set, even empty), else ".".
std::string home_base();
// TEMP, else TMPDIR, else /tmp.
std::string temp_base();
// A new folder "<base>/<prefix><pid>-XXXXXX" only this user can enter
// (mode 0700), its path, base being temp_base() unless given; throws
// OSError. The pid names its owner, so that the folders of a process killed
// on the way can be found (dead_private_dirs).
std::string make_private_dir(std::string_view prefix, const std::string& base = temp_base());
// The folders make_private_dir made with prefix in base for processes that
// are gone, this user's folders only (never a link); never throws.
std::vector<std::string> dead_private_dirs(std::string_view prefix, const std::string& base = temp_base()) noexcept;
// A new file (never one already there, never through a link) that only this
// user can read, holding data; throws OSError.
void write_new_private_file(const std::string& path, std::string_view data);
// Removes a folder and what it holds, links as links; never throws.
void remove_tree(const std::string& path) noexcept;
// base joined with the parts; an empty base gives a relative path.
std::string join(std::string_view base, std::initializer_list<std::string_view> parts);
bool valid_utf8(std::string_view s) noexcept;

}  // namespace korv::fs
