#pragma once
// Files the library writes land whole and stay after a power loss: the data
// goes to a temporary file beside the target, which is flushed to disk, renamed
// over the target, and the folder is flushed so the rename itself is kept.
// Failures throw korv::OSError with the system text.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korv::fs {

// A temporary file "<target>.tmp<pid>.<n>" holding data, flushed to disk.
// commit() puts it in the target's place; dropped uncommitted it is removed.
// Several of them committed one after the other reach the disk in that order.
class StagedFile {
 public:
  StagedFile(std::string target, std::string_view data);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  // Renames over the target, then flushes the folder (unless the caller
  // flushes it once after several renames).
  void commit(bool flush_folder = true);
  // Like commit, but fails with false when the target exists; nothing is replaced.
  bool commit_new();
  const std::string& target() const noexcept { return target_; }

 private:
  std::string target_, tmp_;
};

// Many files written at once (the records of a store moved out of its
// index): each goes to a temporary file beside its target, named as
// StagedFile names them, unflushed; commit() flushes them all with one flush
// of their file system, renames them into place and flushes their folder
// once. Dropped uncommitted, the temporary files are removed; those of a
// process killed on the way are stale temporary files (remove_stale_temps).
// All targets lie in one folder.
class StagedBatch {
 public:
  StagedBatch() = default;
  ~StagedBatch();
  StagedBatch(const StagedBatch&) = delete;
  StagedBatch& operator=(const StagedBatch&) = delete;
  void add(const std::string& target, std::string_view data);
  void commit();

 private:
  std::vector<std::pair<std::string, std::string>> files_;  // (temporary, target), not yet renamed
};

// Creates the parent folders of path as needed (unless told not to), then
// writes data atomically.
void write_file_atomic(const std::string& path, std::string_view data, bool create_parents = true);
// The folder and its missing ancestors.
void make_dirs(const std::string& dir);
// Flushes a folder's entries (after a rename or an unlink in it).
void sync_dir(const std::string& dir);
// Removes the temporary files in dir that a process which is gone left behind
// (a save killed between its write and its rename). Call it under the lock
// that the folder's writers take, so no live save loses its file.
void remove_stale_temps(const std::string& dir);
// An exclusive lock on the file at path (created when missing), held while
// the object lives. The writers of one folder all take the same file.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};
// Moves a damaged file out of the way to "<path>.corrupt-<ms>-<pid>", a name
// no other file has, and returns that name; "" when it could not be moved.
std::string move_aside(const std::string& path);
// Whole file; nullopt when it does not exist.
std::optional<std::string> read_file(const std::string& path);

// What a store (the canvas folder, the model registry) reads and writes:
// regular files inside its own folder only: anyone who can write the folder
// can write its index, and a link or a FIFO put there must neither lead the
// store out nor hang it.
// The place path leads to once its links are resolved, when that is inside
// dir (resolved as well, so a folder reached through a linked home is still
// itself); nullopt when it is dir itself or anywhere else. Throws OSError
// when path cannot be resolved.
std::optional<std::string> resolve_inside(const std::string& dir, const std::string& path);
struct InsideRead {
  std::optional<std::string> text;  // nullopt: no file there, or outside
  bool outside = false;             // path leads out of dir: nothing was read
};
// The file at path, when it leads inside dir, read whole: opened without
// following a link at its last step and without waiting on a FIFO or a
// device, then refused with an OSError unless it is a regular file.
InsideRead read_inside(const std::string& dir, const std::string& path);
// The system's text of an errno value, with its number.
std::string sys_text(int err);
// USERPROFILE, else HOME (set means set, even empty), else ".".
std::string home_base();
// TEMP, else TMPDIR, else /tmp.
std::string temp_base();
// A new folder "<temp_base>/<prefix>XXXXXX" only this user can enter
// (mode 0700), its path; throws OSError.
std::string make_private_dir(std::string_view prefix);
// A new file (never one already there, never through a link) that only this
// user can read, holding data; throws OSError.
void write_new_private_file(const std::string& path, std::string_view data);
// Removes a folder and what it holds, links as links; never throws.
void remove_tree(const std::string& path) noexcept;
// base joined with the parts; an empty base gives a relative path.
std::string join(std::string_view base, std::initializer_list<std::string_view> parts);
bool valid_utf8(std::string_view s) noexcept;

}  // namespace korv::fs
