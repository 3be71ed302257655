// Canvases saved by name in the per-user folder, with their index. A named
// save holds an exclusive lock on a lock file in the folder, reads the index
// first, and writes the document and the index to temporary files flushed to
// disk before renaming them into place, the document first: a crash at any
// point leaves an index whose every entry names a whole document. An index
// that cannot be parsed is moved aside and rebuilt from the documents. A
// load by name reads only a regular file inside the folder.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>

#include "platform/alloc/shortage.hpp"
#include "platform/diag.hpp"
#include "platform/fs.hpp"
#include "platform/errors.hpp"
#include "services/plot/dashboard/pretty.hpp"
#include "services/plot/dashboard/canvas_named.hpp"

namespace korv::canvas {

namespace {

using fs::sys_text;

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

const char* const kIndexName = "index.json";

fs::FileLock lock_folder(const fs::Store& dir) {
  try {
    return fs::FileLock(dir, fs::join(dir.path(), {".index.lock"}));
  } catch (const OSError& e) {
    throw OSError("cannot lock canvas folder '" + dir.path() + "': " + e.what());
  }
}

std::string index_path_of(const std::string& dir) { return fs::join(dir, {kIndexName}); }

// The index file's text; nullopt when there is none.
std::optional<std::string> read_index_text(const fs::Store& dir, const std::string& path) {
  fs::InsideRead r;
  try {
    r = fs::read_inside(dir, path, kMaxCanvasReadBytes);
  } catch (const OSError& e) {
    throw OSError("cannot read canvas index at '" + path + "': " + e.what());
  }
  if (r.outside) throw OSError("cannot read canvas index at '" + path + "': it leads outside the canvas folder");
  return std::move(r.text);
}

std::uint64_t now_seconds() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  return secs > 0 ? std::uint64_t(secs) : 0;
}

// An index of the documents in the folder that can be read, each dated by
// its file's time. Other files are left alone.
CanvasIndex rebuild_index(const fs::Store& dir) {
  CanvasIndex idx;
  for (const std::string& file : fs::list_inside(dir, dir.path())) {
    if (file.size() <= 5 || file.compare(file.size() - 5, 5, ".json") != 0) continue;
    const std::string name = file.substr(0, file.size() - 5);
    try {
      check_canvas_name(name);
      const std::string path = fs::join(dir.path(), {file});
      const fs::InsideRead r = fs::read_inside(dir, path, kMaxCanvasReadBytes);
      if (!r.text) continue;
      parse_canvas_state(*r.text);
      const std::uint64_t when = r.mtime > 0 ? std::uint64_t(r.mtime) : 0;
      idx.canvases.insert_or_assign(name, CanvasIndexEntry{path, when});
    } catch (const std::exception&) {
      // Not a document this store wrote, or a damaged one: no entry. One
      // that memory ran out on is neither: the rebuild fails instead of
      // losing it.
      if (alloc::handling_shortage()) throw;
    }
  }
  return idx;
}

// The index read under the folder lock; a corrupt one is rebuilt from the
// documents, in memory only, and `corrupt` says what was wrong with it.
struct LockedIndex {
  CanvasIndex idx;
  std::optional<std::string> corrupt;
};

LockedIndex read_index_under_lock(const fs::Store& dir) {
  const std::string path = index_path_of(dir.path());
  const std::optional<std::string> text = read_index_text(dir, path);
  if (!text) return {};
  try {
    return {parse_index(*text), std::nullopt};
  } catch (const json::Error& e) {
    return {rebuild_index(dir), e.text()};
  }
}

// Moves a corrupt index aside, once its replacement is written aside
// (the caller renames that in next): the line that says so, for after the
// rename. When it cannot be moved, the corruption is the caller's error.
std::string move_corrupt_index(const fs::Store& dir, const LockedIndex& li, std::size_t rebuilt) {
  const std::string path = index_path_of(dir.path());
  const std::string count = std::to_string(rebuilt);
  std::string line;
  line.reserve(2 * path.size() + li.corrupt->size() + count.size() + 160);
  const std::string aside = fs::move_aside(dir, path);
  if (aside.empty()) throw ValueError("canvas index at '" + path + "' is corrupted: " + *li.corrupt);
  // Into the room taken before the move: nothing after it allocates.
  line.append("korvanth: canvas index at '").append(path).append("' was corrupted (").append(*li.corrupt);
  line.append("); it was moved to '").append(aside).append("' and rebuilt from the ").append(count);
  line.append(" documents in the folder\n");
  return line;
}

// Under the folder lock: the index, with a corrupt one moved aside and
// rebuilt from the documents (and written back).
CanvasIndex read_index_locked(const fs::Store& dir) {
  LockedIndex li = read_index_under_lock(dir);
  if (!li.corrupt) return std::move(li.idx);
  std::optional<fs::StagedFile> staged;
  try {
    staged.emplace(dir, index_path_of(dir.path()), write_index(li.idx));
  } catch (const OSError& w) {
    throw OSError("cannot write canvas index: " + std::string(w.what()));
  }
  const std::string line = move_corrupt_index(dir, li, li.idx.canvases.size());
  try {
    staged->commit();
  } catch (const OSError& w) {
    throw OSError("cannot write canvas index: " + std::string(w.what()));
  }
  diag::write_line(line);
  return std::move(li.idx);
}

std::string create_folder(const std::string& dir) {
  try {
    fs::make_dirs(dir);
  } catch (const OSError& e) {
    throw OSError("cannot create '" + dir + "': " + e.what());
  }
  return dir;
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
  // "<name>.json" must never be the index, on a file system that ignores case too.
  if (name.size() == 5 && std::equal(name.begin(), name.end(), "index", [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
      }))
    throw ValueError("invalid canvas name '" + std::string(name) + "': it is the name of the canvas index");
}

CanvasIndex read_canvas_index(const fs::Store& dir) {
  const std::string path = index_path_of(dir.path());
  const std::optional<std::string> text = read_index_text(dir, path);
  if (!text) return CanvasIndex{};
  try {
    return parse_index(*text);
  } catch (const json::Error&) {
    // Mended under the lock, where another process may have mended it first.
    fs::FileLock lock = lock_folder(dir);
    return read_index_locked(dir);
  }
}

std::string canvas_save_named(const Canvas& c, std::string_view name) {
  check_canvas_name(name);
  const std::string folder = canvas_dir();
  const std::string file = fs::join(folder, {std::string(name) + ".json"});
  const std::string doc = write_canvas_state(c);  // a non-finite number fails here, before any write
  const fs::Store dir(create_folder(folder));
  fs::FileLock lock = lock_folder(dir);
  fs::remove_stale_temps(dir, folder);
  // A corrupt index is mended by this save's own index, so that a save that
  // fails on the way leaves the folder as it was.
  LockedIndex li = read_index_under_lock(dir);
  CanvasIndex& idx = li.idx;
  const std::size_t rebuilt = idx.canvases.size();
  idx.canvases.insert_or_assign(std::string(name), CanvasIndexEntry{file, now_seconds()});
  std::optional<fs::StagedFile> doc_tmp, idx_tmp;
  try {
    doc_tmp.emplace(dir, file, doc);
  } catch (const OSError& e) {
    throw OSError("cannot write '" + file + "': " + e.what());
  }
  try {
    idx_tmp.emplace(dir, index_path_of(folder), write_index(idx));
  } catch (const OSError& e) {
    throw OSError("cannot write canvas index: " + std::string(e.what()));
  }
  const std::string mended = li.corrupt ? move_corrupt_index(dir, li, rebuilt) : std::string();
  try {
    doc_tmp->commit();
  } catch (const OSError& e) {
    throw OSError("cannot write '" + file + "': " + e.what());
  }
  try {
    idx_tmp->commit();
  } catch (const OSError& e) {
    throw OSError("cannot write canvas index: " + std::string(e.what()));
  }
  if (!mended.empty()) diag::write_line(mended);
  return file;
}

namespace {

Canvas parse_document(const std::optional<std::string>& text, const std::string& shown) {
  if (!text) throw OSError("cannot read '" + shown + "': " + sys_text(ENOENT));
  try {
    return parse_canvas_state(*text);
  } catch (const json::Error& e) {
    throw ValueError(e.text());
  }
}

}  // namespace

Canvas canvas_load_path(const std::string& path) {
  std::optional<std::string> text;
  try {
    text = read_canvas_file(path);
  } catch (const OSError& e) {
    throw OSError("cannot read '" + path + "': " + e.what());
  }
  return parse_document(text, path);
}

// Anyone who can write the folder can write the index, so the paths it
// holds are not trusted to stay there: "..", an absolute path and a link
// that leads out are all refused, and only a regular file is read.
Canvas canvas_load_named(std::string_view name) {
  const fs::Store dir(canvas_dir());
  CanvasIndex idx = read_canvas_index(dir);
  auto it = idx.canvases.find(std::string(name));
  if (it == idx.canvases.end()) throw KeyError("no saved canvas named '" + std::string(name) + "'");
  const std::string& path = it->second.path;
  fs::InsideRead r;
  try {
    r = fs::read_inside(dir, path, kMaxCanvasReadBytes);
  } catch (const OSError& e) {
    throw OSError("cannot read '" + path + "': " + e.what());
  }
  if (r.outside)
    throw ValueError("saved canvas '" + std::string(name) + "' points to '" + path +
                     "', which is not inside the canvas folder '" + dir.path() + "'; only documents inside it are loaded");
  return parse_document(r.text, path);
}

void save_canvas_state(const Canvas& c, const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    try {
      fs::make_dirs(path.substr(0, slash));
    } catch (const OSError& e) {
      throw OSError("cannot create directory for '" + path + "': " + e.what());
    }
  }
  const std::string doc = write_canvas_state(c);
  fs::save_file(path, doc);
}

}  // namespace korv::canvas
