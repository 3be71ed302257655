#pragma once
// Files the library writes land whole and stay after a power loss: the data
// goes to a temporary file beside the target, which is flushed to disk, renamed
// over the target, and the folder is flushed so the rename itself is kept.
// Failures throw korv::OSError with the system text.
#include <optional>
#include <string>
#include <string_view>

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
// The system's text of an errno value, with its number.
std::string sys_text(int err);
// USERPROFILE, else HOME (set means set, even empty), else ".".
std::string home_base();
// base joined with the parts; an empty base gives a relative path.
std::string join(std::string_view base, std::initializer_list<std::string_view> parts);
bool valid_utf8(std::string_view s) noexcept;

}  // namespace korv::fs
