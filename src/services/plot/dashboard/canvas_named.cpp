// Canvases saved by name in the per-user folder, with their index. A named
// save holds an exclusive lock on a lock file in the folder, reads the index
// first (so a corrupt index fails before anything is written), and writes
// the document and the index to temporary files before renaming both into
// place.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/fs.hpp"
#include "platform/errors.hpp"
#include "services/plot/dashboard/pretty.hpp"
#include "services/plot/dashboard/canvas_named.hpp"

namespace korv::canvas {

namespace {

std::string sys_text(int err) { return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")"; }

CanvasIndex parse_index(std::string_view text) {
  CanvasIndex idx;
  json::Cursor c(text);
  c.skip_ws();
  if (c.at_end()) c.fail("EOF while parsing a value");
  if (c.peek() == '{') {
    c.begin_object();
    bool first = true, has_v = false, has_c = false;
    std::string scratch;
    while (c.next_member(first)) {
      std::string key(c.read_key(scratch));
      if (key == "version") {
        if (has_v) c.fail(json::duplicate_field("version").message());
        has_v = true;
        idx.version = c.read_as<json::U32>();
      } else if (key == "canvases") {
        if (has_c) c.fail(json::duplicate_field("canvases").message());
        has_c = true;
        idx.canvases = read_canvas_entries(c);
      } else {
        c.skip_value();
      }
    }
    c.end_object();
    if (!has_v) c.fail(json::missing_field("version").message());
    if (!has_c) c.fail(json::missing_field("canvases").message());
  } else if (c.peek() == '[') {
    c.begin_array();
    bool first = true;
    if (!c.next_element(first)) c.fail(json::invalid_length(0, "struct CanvasIndex with 2 elements").message());
    idx.version = c.read_as<json::U32>();
    if (!c.next_element(first)) c.fail(json::invalid_length(1, "struct CanvasIndex with 2 elements").message());
    idx.canvases = read_canvas_entries(c);
    c.end_tuple();
  } else {
    c.invalid_here("struct CanvasIndex");
  }
  c.finish();
  return idx;
}

std::string write_index(const CanvasIndex& idx) {
  std::string out;
  Pretty w(out);
  w.begin_object();
  w.key("version"), w.uint(idx.version);
  w.key("canvases");
  w.begin_object();
  std::vector<const std::pair<const std::string, CanvasIndexEntry>*> entries;
  for (const auto& kv : idx.canvases) entries.push_back(&kv);
  std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  for (const auto* kv : entries) {
    const auto& [name, e] = *kv;
    w.key(name);
    w.begin_object();
    w.key("path"), w.str(e.path);
    w.key("updated_at"), w.uint(e.updated_at);
    w.end_object();
  }
  w.end_object();
  w.end_object();
  return out;
}

// A file written beside its target and renamed over it on commit; removed
// when dropped uncommitted.
class TempFile {
 public:
  TempFile(const std::string& target, std::string_view data) : target_(target) {
    static unsigned seq = 0;
    tmp_ = target + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(seq++);
    const int fd = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      err_ = errno;
      tmp_.clear();
      return;
    }
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
      const ssize_t n = ::write(fd, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        err_ = errno;
        break;
      }
      p += n, left -= std::size_t(n);
    }
    if (::close(fd) != 0 && !err_) err_ = errno;
  }
  ~TempFile() {
    if (!tmp_.empty()) ::unlink(tmp_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  int error() const noexcept { return err_; }
  int commit() {
    if (err_) return err_;
    if (::rename(tmp_.c_str(), target_.c_str()) != 0) return errno;
    tmp_.clear();
    return 0;
  }

 private:
  std::string target_, tmp_;
  int err_ = 0;
};

class FolderLock {
 public:
  explicit FolderLock(const std::string& dir) {
    const std::string path = fs::join(dir, {".index.lock"});
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) throw OSError("cannot lock canvas folder '" + dir + "': " + sys_text(errno));
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd_);
      throw OSError("cannot lock canvas folder '" + dir + "': " + sys_text(e));
    }
  }
  ~FolderLock() {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

void make_dirs(const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
  for (std::size_t i = 1; i <= dir.size(); ++i) {
    if (i != dir.size() && dir[i] != '/') continue;
    const std::string part = dir.substr(0, i);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) throw OSError("cannot create '" + dir + "': " + sys_text(errno));
  }
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw OSError("cannot create '" + dir + "': " + sys_text(ENOTDIR));
}

}  // namespace

void check_canvas_name(std::string_view name) {
  const char* why = nullptr;
  if (name.empty()) why = "it is empty";
  else if (name.find('\0') != std::string_view::npos) why = "it holds a NUL character";
  else if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
    why = "it holds a path separator";
  else if (name == "..") why = "it names the parent folder";
  else if (name == ".") why = "it names the folder itself";
  else if (name.find_first_of("\r\n") != std::string_view::npos) why = "it holds a line break";
  if (why) throw ValueError("invalid canvas name '" + std::string(name) + "': " + why);
}

CanvasIndex read_canvas_index() {
  const std::string path = fs::join(canvas_dir(), {"index.json"});
  std::optional<std::string> text;
  try {
    text = fs::read_file(path);
  } catch (const OSError& e) {
    throw OSError("cannot read canvas index at '" + path + "': " + e.what());
  }
  if (!text) return CanvasIndex{};
  try {
    return parse_index(*text);
  } catch (const json::Error& e) {
    throw ValueError("canvas index at '" + path + "' is corrupted: " + e.text());
  }
}

std::string canvas_save_named(const Canvas& c, std::string_view name) {
  check_canvas_name(name);
  const std::string dir = canvas_dir();
  const std::string file = fs::join(dir, {std::string(name) + ".json"});
  const std::string doc = write_canvas_state(c);  // a non-finite number fails here, before any write
  make_dirs(dir);
  FolderLock lock(dir);
  CanvasIndex idx = read_canvas_index();
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  idx.canvases.insert_or_assign(std::string(name), CanvasIndexEntry{file, secs > 0 ? std::uint64_t(secs) : 0});
  const std::string index_path = fs::join(dir, {"index.json"});
  TempFile doc_tmp(file, doc);
  if (doc_tmp.error()) throw OSError("cannot write '" + file + "': " + sys_text(doc_tmp.error()));
  TempFile idx_tmp(index_path, write_index(idx));
  if (idx_tmp.error()) throw OSError("cannot write canvas index: " + sys_text(idx_tmp.error()));
  if (const int e = doc_tmp.commit()) throw OSError("cannot write '" + file + "': " + sys_text(e));
  if (const int e = idx_tmp.commit()) throw OSError("cannot write canvas index: " + sys_text(e));
  return file;
}

Canvas canvas_load_path(const std::string& path) {
  std::optional<std::string> text;
  try {
    text = fs::read_file(path);
  } catch (const OSError& e) {
    throw OSError("cannot read '" + path + "': " + e.what());
  }
  if (!text) throw OSError("cannot read '" + path + "': " + sys_text(ENOENT));
  try {
    return parse_canvas_state(*text);
  } catch (const json::Error& e) {
    throw ValueError(e.text());
  }
}

Canvas canvas_load_named(std::string_view name) {
  CanvasIndex idx = read_canvas_index();
  auto it = idx.canvases.find(std::string(name));
  if (it == idx.canvases.end()) throw KeyError("no saved canvas named '" + std::string(name) + "'");
  return canvas_load_path(it->second.path);
}

void save_canvas_state(const Canvas& c, const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    const std::string dir = path.substr(0, slash);
    for (std::size_t i = 1; i <= dir.size(); ++i) {
      if (i != dir.size() && dir[i] != '/') continue;
      const std::string part = dir.substr(0, i);
      if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
        throw OSError("cannot create directory for '" + path + "': " + sys_text(errno));
    }
  }
  const std::string doc = write_canvas_state(c);
  try {
    fs::write_file_atomic(path, doc, false);
  } catch (const OSError& e) {
    throw OSError("cannot write '" + path + "': " + e.what());
  }
}

}  // namespace korv::canvas
