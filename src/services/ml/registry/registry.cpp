#include "services/ml/registry/registry.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "platform/alloc/shortage.hpp"
#include "platform/diag.hpp"
#include "platform/text/numtext.hpp"
#include "platform/errors.hpp"
#include "platform/fs.hpp"

namespace korv::ml {

namespace sfs = std::filesystem;

// ---- reading

namespace {

using MetricsKind = json::Map<json::F64, std::map<std::string, double>>;
using ParamsKind = json::Map<json::Text, std::map<std::string, std::string>>;

// An integer literal from 0 to 2^64 - 1; a minus zero reads as 0.
struct TimeKind {
  using type = std::uint64_t;
  static constexpr std::string_view expected = "u64";
  static constexpr bool required = true;
  static type read(const json::Value& v) {
    if (v.kind() == json::Kind::F64 && v.as_f64() == 0 && std::signbit(v.as_f64())) return 0;
    return json::U64::read(v);
  }
};

const json::RecordSpec<ModelRecord>& record_spec() {
  static constexpr json::Field<ModelRecord> f[] = {
      json::field<&ModelRecord::name, json::Text>("name"),
      json::field<&ModelRecord::version, json::U32>("version"),
      json::field<&ModelRecord::kind, json::Text>("kind"),
      json::field<&ModelRecord::created_ms, TimeKind>("created_ms"),
      json::field<&ModelRecord::metrics, MetricsKind>("metrics"),
      json::field<&ModelRecord::params, ParamsKind>("params"),
      json::field<&ModelRecord::payload, json::Text>("payload"),
      json::field<&ModelRecord::tags, json::List<json::Text>>("tags"),
  };
  static const json::RecordSpec<ModelRecord> s{"ModelRecord", f};
  return s;
}

// A repeated name keeps its last list.
using EntriesKind = json::Map<json::List<json::RecordBy<ModelRecord, record_spec>>, RegistryEntries>;

struct IndexRecord {
  RegistryEntries entries;
};
const json::RecordSpec<IndexRecord>& index_spec() {
  static constexpr json::Field<IndexRecord> f[] = {json::field<&IndexRecord::entries, EntriesKind>("entries")};
  static const json::RecordSpec<IndexRecord> s{"RegistryIndex", f};
  return s;
}


// One version of a name as the index lists it: the number of the file under
// "models/" that holds it, or, read from an index of the older layout, the
// record itself (file 0) until the next save gives it a file.
struct Stored {
  std::uint32_t version = 0;
  std::uint64_t file = 0;
  std::shared_ptr<const ModelRecord> record;
};
using Index = std::unordered_map<std::string, std::vector<Stored>>;

// A file number is 1 or more.
struct FileKind {
  using type = std::uint64_t;
  static constexpr std::string_view expected = "a file number";
  static constexpr bool required = true;
  static type read(const json::Value& v) {
    const std::uint64_t n = json::U64::read(v);
    if (n == 0) throw json::invalid_value(v, expected);
    return n;
  }
};

const json::RecordSpec<Stored>& stored_spec() {
  static constexpr json::Field<Stored> f[] = {
      json::field<&Stored::version, json::U32>("version"),
      json::field<&Stored::file, FileKind>("file"),
  };
  static const json::RecordSpec<Stored> s{"StoredModel", f};
  return s;
}

using ModelsKind = json::Map<json::List<json::RecordBy<Stored, stored_spec>>, Index>;

struct FileIndex {
  Index models;
};
const json::RecordSpec<FileIndex>& file_index_spec() {
  static constexpr json::Field<FileIndex> f[] = {json::field<&FileIndex::models, ModelsKind>("models")};
  static const json::RecordSpec<FileIndex> s{"RegistryIndex", f};
  return s;
}

RegistryEntries read_old_index(const json::Value& v) {
  IndexRecord r;
  json::read_record(v, r, index_spec());
  return std::move(r.entries);
}

// What an index file holds. Read from the older layout, the records come
// along (file 0), `lost` describes those that could not be read and
// `renumbered` those that shared a version with an earlier one.
struct Parsed {
  Index index;
  bool older = false;
  std::vector<std::string> lost, renumbered;
};

// A version that a name holds twice (a hand-edited index) would leave one
// of the two out of reach: each repeat after the first takes the next
// version past the name's highest (or, at the top, the lowest one free), so
// the later record is still the one a load without a version finds.
void give_distinct_versions(Parsed& out) {
  for (auto& [name, list] : out.index) {
    std::vector<std::uint32_t> taken;
    taken.reserve(list.size());
    for (const Stored& s : list) taken.push_back(s.version);
    std::sort(taken.begin(), taken.end());
    if (std::adjacent_find(taken.begin(), taken.end()) == taken.end()) continue;
    std::uint32_t top = taken.back(), low = 0;
    std::unordered_set<std::uint32_t> seen;
    for (Stored& s : list) {
      if (seen.insert(s.version).second || !s.record) continue;
      std::uint32_t fresh;
      if (top < UINT32_MAX) {
        fresh = ++top;
      } else {
        do ++low;
        while (std::binary_search(taken.begin(), taken.end(), low) || seen.contains(low));
        fresh = low;
      }
      out.renumbered.push_back("model " + json::quoted_excerpt(name) + " version " + std::to_string(s.version) +
                               " again, kept as version " + std::to_string(fresh));
      ModelRecord rec = *s.record;
      rec.version = s.version = fresh;
      s.record = std::make_shared<const ModelRecord>(std::move(rec));
      seen.insert(fresh);
    }
  }
}

void keep_records(Parsed& out, RegistryEntries entries) {
  for (auto& [name, list] : entries) {
    auto& stored = out.index[name];
    for (ModelRecord& rec : list) {
      const std::uint32_t version = rec.version;
      stored.push_back(Stored{version, 0, std::make_shared<const ModelRecord>(std::move(rec))});
    }
  }
  give_distinct_versions(out);
}

// An older index with records that cannot be read keeps the records that
// can: each record is read on its own. Only a file whose frame (the object
// or one-element array around "entries", and "entries" itself as an object)
// is sound is read this way; nullopt otherwise.
std::optional<Parsed> salvage_old_index(const json::Value& v) {
  const json::Value* entries = nullptr;
  if (v.is_object()) {
    for (const json::Member& m : v.members())
      if (m.key == "entries") {
        if (entries) return std::nullopt;
        entries = &m.value;
      }
  } else if (v.is_array() && v.items().size() == 1) {
    entries = &v.items()[0];
  }
  if (!entries || !entries->is_object()) return std::nullopt;
  Parsed out;
  out.older = true;
  // A repeated name keeps its last list, as the whole reader does; what
  // could not be read in an earlier list is told all the same.
  for (const json::Member& m : entries->members()) {
    auto& stored = out.index[m.key];
    stored.clear();
    const std::string who = "model " + json::quoted_excerpt(m.key);
    if (!m.value.is_array()) {
      out.lost.push_back(who + ": " + json::invalid_type(m.value, "a sequence").text());
      continue;
    }
    std::size_t at = 0;
    for (const json::Value& e : m.value.items()) {
      ++at;
      try {
        ModelRecord rec;
        json::read_record(e, rec, record_spec());
        const std::uint32_t version = rec.version;
        stored.push_back(Stored{version, 0, std::make_shared<const ModelRecord>(std::move(rec))});
      } catch (const json::Error& err) {
        out.lost.push_back(who + " record " + std::to_string(at) + ": " + err.text());
      }
    }
  }
  for (auto it = out.index.begin(); it != out.index.end();) it = it->second.empty() ? out.index.erase(it) : std::next(it);
  give_distinct_versions(out);
  return out;
}

// Either layout: an object with "models" and without "entries" lists files;
// anything else is read as the older layout, whose errors it then reports
// unless its records can be read one by one.
Parsed parse_index(std::string_view text) {
  const json::Value v = json::parse(text);
  Parsed out;
  if (v.is_object() && v.find("models") && !v.find("entries")) {
    FileIndex r;
    json::read_record(v, r, file_index_spec());
    out.index = std::move(r.models);
    return out;
  }
  out.older = true;
  try {
    keep_records(out, read_old_index(v));
    return out;
  } catch (const json::Error&) {
    std::optional<Parsed> kept = salvage_old_index(v);
    if (!kept || kept->lost.empty()) throw;
    return std::move(*kept);
  }
}

void write_index(const Index& index, std::string& out) {
  out += "{\"models\":{";
  bool first = true;
  for (const auto& [name, list] : index) {
    if (!first) out += ',';
    first = false;
    json::write_string(out, name);
    out += ":[";
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i) out += ',';
      out += "{\"version\":";
      text::append_uint(out, list[i].version);
      out += ",\"file\":";
      text::append_uint(out, list[i].file);
      out += '}';
    }
    out += ']';
  }
  out += "}}";
}

}  // namespace

RegistryEntries read_registry_index(std::string_view text) { return read_old_index(json::parse(text)); }

ModelRecord read_model_record(std::string_view text) {
  const json::Value v = json::parse(text);
  ModelRecord r;
  json::read_record(v, r, record_spec());
  return r;
}

void write_model_record(const ModelRecord& r, std::string& out) {
  out += "{\"name\":";
  json::write_string(out, r.name);
  out += ",\"version\":";
  text::append_uint(out, r.version);
  out += ",\"kind\":";
  json::write_string(out, r.kind);
  out += ",\"created_ms\":";
  text::append_uint(out, r.created_ms);
  out += ",\"metrics\":{";
  bool first = true;
  for (const auto& [k, v] : r.metrics) {
    if (!first) out += ',';
    first = false;
    json::write_string(out, k);
    out += ':';
    json::write_f64(out, v);
  }
  out += "},\"params\":{";
  first = true;
  for (const auto& [k, v] : r.params) {
    if (!first) out += ',';
    first = false;
    json::write_string(out, k);
    out += ':';
    json::write_string(out, v);
  }
  out += "},\"payload\":";
  json::write_string(out, r.payload);
  out += ",\"tags\":[";
  for (std::size_t t = 0; t < r.tags.size(); ++t) {
    if (t) out += ',';
    json::write_string(out, r.tags[t]);
  }
  out += "]}";
}

// ---- the folder

std::string registry_dir() {
  sfs::path folder;
  const char* dir = std::getenv("KORVANTH_REGISTRY_DIR");
  // An empty value counts as unset.
  if (dir && *dir && korv::fs::valid_utf8(dir)) {
    folder = dir;
  } else {
    const char* base = std::getenv("USERPROFILE");
    if (!base || !*base) base = std::getenv("HOME");
    if (!base || !*base) base = std::getenv("TEMP");
    if (!base || !*base) base = std::getenv("TMPDIR");
    if (!base || !*base) base = "/tmp";
    folder = sfs::path(base) / ".korvanth" / "registry";
  }
  std::error_code ec;
  sfs::create_directories(folder, ec);
  return (folder / "index.json").string();
}

// ---- the process-wide index

namespace {

// What the index file was when the map was read from it: a change of any of
// these means another process saved (each save renames a new, longer file
// in), or the registry folder is another one now.
struct Stamp {
  std::string path;
  bool present = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  std::int64_t mtime_ns = 0;
  bool operator==(const Stamp&) const = default;
};

std::string folder_of(const std::string& index_path) { return sfs::path(index_path).parent_path().string(); }

// The registry as one call sees it: the index file, and its folder opened
// once, every step of the call taken from that descriptor.
struct Files {
  std::string path;  // the index file
  fs::Store folder;
  explicit Files(const std::string& index) : path(index), folder(folder_of(index)) {}
};

Stamp stamp_of(const Files& f) {
  Stamp s;
  s.path = f.path;
  struct stat st;
  if (const int e = f.folder.stat_at(sfs::path(f.path).filename().string(), st)) {
    // Unreachable for another reason than absence: read it to learn why.
    s.present = e != ENOENT;
    return s;
  }
  s.present = true;
  s.dev = st.st_dev, s.ino = st.st_ino, s.size = st.st_size;
  s.mtime_ns = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

struct Registry {
  std::mutex lock;
  Index index;
  std::optional<Stamp> seen;  // of the file the index was read from
  bool usable = true;         // false: the file is there but could be neither read nor mended
};

Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

std::string models_dir(const std::string& index_path) { return fs::join(folder_of(index_path), {"models"}); }
std::string model_path(const std::string& index_path, std::uint64_t file) {
  return fs::join(models_dir(index_path), {std::to_string(file) + ".json"});
}

// A regular file inside the registry folder, whole; nullopt when it does not
// exist. Throws OSError with the reason otherwise.
std::optional<std::string> read_store(const Files& f, const std::string& path) {
  fs::InsideRead r = fs::read_inside(f.folder, path);
  if (r.outside) throw OSError("it leads outside the registry folder '" + f.folder.path() + "'");
  return std::move(r.text);
}

// The same as UTF-8 text.
std::optional<std::string> read_text(const Files& f, const std::string& path) {
  std::optional<std::string> text = read_store(f, path);
  if (text && !fs::valid_utf8(*text)) throw OSError("stream did not contain valid UTF-8");
  return text;
}

// The folder the record files are written to, made when missing; refused
// when it leads outside the registry folder (a link put in its place).
std::string writable_models_dir(const Files& f) {
  const std::string models = models_dir(f.path), &folder = f.folder.path();
  try {
    fs::make_dirs_inside(f.folder, models);
  } catch (const OSError& e) {
    throw OSError("the models folder '" + models + "' cannot be written (" + e.what() +
                  "); model files are written only inside the registry folder '" + folder + "'");
  }
  return models;
}

// "<digits>.json" under models/: its number, else 0.
std::uint64_t file_number(std::string_view name) {
  if (name.size() <= 5 || name.substr(name.size() - 5) != ".json") return 0;
  std::uint64_t n = 0;
  for (char c : name.substr(0, name.size() - 5)) {
    if (c < '0' || c > '9' || n > (UINT64_MAX - 9) / 10) return 0;
    n = n * 10 + std::uint64_t(c - '0');
  }
  return n;
}

// The index of every record file that can be read, each name's versions in
// the order they were saved. `files` counts the record files seen.
Index rebuild_from_files(const Files& f, std::size_t& files) {
  std::vector<std::pair<std::uint64_t, Stored>> found;
  std::vector<std::string> names;
  files = 0;
  const std::string models = models_dir(f.path);
  for (const std::string& name : fs::list_inside(f.folder, models)) {
    const std::uint64_t n = file_number(name);
    if (n == 0) continue;
    ++files;
    try {
      const std::optional<std::string> text = read_text(f, fs::join(models, {name}));
      if (!text) continue;
      ModelRecord rec = read_model_record(*text);
      names.push_back(std::move(rec.name));
      found.push_back({n, Stored{rec.version, n, nullptr}});
    } catch (const std::exception&) {
      // Unreadable or damaged: not listed. A file that memory ran out on is
      // neither, and a rebuild without it would lose it.
      if (alloc::handling_shortage()) throw;
    }
  }
  std::vector<std::size_t> order(found.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return found[a].first < found[b].first; });
  Index out;
  for (std::size_t i : order) out[names[i]].push_back(std::move(found[i].second));
  return out;
}

std::size_t count_models(const Index& index) {
  std::size_t n = 0;
  for (const auto& kv : index) n += kv.second.size();
  return n;
}

// An index a save mends by writing its own: a missing or corrupt index is
// rebuilt in memory, and the corrupt file moved aside only once the save's
// files are written aside, so that a save that fails leaves the folder as it
// was.
struct Mend {
  bool pending = false;
  std::optional<std::string> damage;  // corrupt (else missing)
};

bool refresh(Registry& reg, const Files& f, bool locked, Mend* mend = nullptr);

// A file index that names one version of a name twice (a save that wrapped
// past the highest version once gave two version 0): each repeat that can
// be read is taken into memory, for give_distinct_versions to renumber and
// the move to write to a file of its own. True when one was.
bool take_repeated_versions(Parsed& parsed, const Files& f) {
  bool any = false;
  for (auto& [name, list] : parsed.index) {
    std::unordered_set<std::uint32_t> seen;
    for (Stored& s : list) {
      if (seen.insert(s.version).second) continue;
      try {
        const std::optional<std::string> text = read_text(f, model_path(f.path, s.file));
        if (!text) continue;
        ModelRecord rec = read_model_record(*text);
        if (rec.name != name || rec.version != s.version) continue;
        s.record = std::make_shared<const ModelRecord>(std::move(rec));
        s.file = 0;
        any = true;
      } catch (const std::exception&) {
        // Left as it is: its load reports the file.
        if (alloc::handling_shortage()) throw;
      }
    }
  }
  if (any) give_distinct_versions(parsed);
  return any;
}

// The same read again under the folder lock, when the lock can be had; none
// when it cannot, and then nothing is mended.
std::optional<bool> refresh_under_lock(Registry& reg, const Files& f) {
  std::optional<fs::FileLock> lock;
  try {
    lock.emplace(f.folder, f.path + ".lock");
  } catch (const OSError&) {
    return std::nullopt;
  }
  return refresh(reg, f, true);
}

// The highest record file number under models/, 0 when there is none.
std::uint64_t last_file_on_disk(const Files& f) {
  std::uint64_t top = 0;
  for (const std::string& name : fs::list_inside(f.folder, models_dir(f.path)))
    top = std::max(top, file_number(name));
  return top;
}

// The record files under models/ that the index names none of, by their
// text: what a move killed after its renames and before its index left.
std::unordered_map<std::string, std::uint64_t> unnamed_files(const Index& index, const Files& f) {
  std::unordered_set<std::uint64_t> named;
  for (const auto& kv : index)
    for (const Stored& s : kv.second)
      if (s.file) named.insert(s.file);
  std::unordered_map<std::string, std::uint64_t> out;
  const std::string models = models_dir(f.path);
  for (const std::string& name : fs::list_inside(f.folder, models)) {
    const std::uint64_t n = file_number(name);
    if (n == 0 || named.contains(n)) continue;
    try {
      if (std::optional<std::string> text = read_store(f, fs::join(models, {name}))) out.emplace(std::move(*text), n);
    } catch (const OSError&) {
    }
  }
  return out;
}

// Gives every record held in memory a file of its own and writes the index
// that names them. A file that an earlier, killed move left with the same
// record is taken as it is; the others are numbered past every file there,
// written all at once and flushed together. The older index stays in place
// until the record files are on disk; with `aside` it is then moved aside
// rather than replaced. Returns the aside name; throws OSError, leaving the
// records in memory and the older index untouched. Under the folder lock.
std::string move_to_record_files(Index& index, const Files& f, bool aside) {
  std::uint64_t next = last_file_on_disk(f);
  for (const auto& kv : index)
    for (const Stored& s : kv.second) next = std::max(next, s.file);
  std::vector<Stored*> moved;
  for (auto& kv : index)
    for (Stored& s : kv.second)
      if (s.record) moved.push_back(&s);
  std::string kept;
  try {
    const std::string models = writable_models_dir(f);
    f.folder.sync();
    fs::remove_stale_temps(f.folder, models);
    std::unordered_map<std::string, std::uint64_t> left = next ? unnamed_files(index, f)
                                                               : std::unordered_map<std::string, std::uint64_t>{};
    fs::StagedBatch batch(f.folder);
    std::string text;
    for (Stored* s : moved) {
      text.clear();
      write_model_record(*s->record, text);
      if (auto it = left.find(text); it != left.end()) {
        s->file = it->second;
        left.erase(it);
        continue;
      }
      s->file = ++next;
      batch.add(model_path(f.path, s->file), text);
    }
    batch.commit();
    text.clear();
    write_index(index, text);
    fs::StagedFile staged(f.folder, f.path, text);
    if (aside) {
      kept = fs::move_aside(f.folder, f.path);
      if (kept.empty()) throw OSError("the older index could not be moved aside");
    }
    try {
      staged.commit();
    } catch (const OSError& e) {
      // The record files are on disk: the next read rebuilds from them.
      if (kept.empty()) throw;
      throw OSError(std::string(e.what()) + "; the older index was moved to '" + kept + "'");
    }
  } catch (...) {
    // Memory running out included: the records stay in memory, unnumbered.
    for (Stored* s : moved) s->file = 0;
    throw;
  }
  for (Stored* s : moved) s->record.reset();
  return kept;
}

// An index of the older layout, records inside. Under the lock its records
// move to their own files at once, so every later read finds them there;
// records it holds that cannot be read are named, and the file, which the
// new index must not silently replace, is moved aside. Without the lock the
// records are read from memory and the file stays as it is.
bool take_older(Registry& reg, const Files& f, bool locked, Parsed parsed, const Stamp& now) {
  const std::string& path = f.path;
  if (!locked)
    if (std::optional<bool> r = refresh_under_lock(reg, f)) return *r;
  reg.index = std::move(parsed.index);
  reg.seen = now;
  std::string why, aside;
  if (locked) {
    try {
      aside = move_to_record_files(reg.index, f, !parsed.lost.empty());
      reg.seen = stamp_of(f);
    } catch (const OSError& e) {
      why = e.what();
    }
  } else {
    why = "the registry folder cannot be locked";
  }
  const std::string count = std::to_string(count_models(reg.index));
  if (const std::size_t n = parsed.renumbered.size()) {
    std::string line = "korvanth: model registry index at '" + path + "' holds a version twice: " + parsed.renumbered[0];
    if (n > 1) line += "; and " + std::to_string(n - 1) + " more";
    diag::write_line(line + "\n");
  }
  if (parsed.lost.empty()) {
    reg.usable = true;
    if (locked && !why.empty())
      diag::write_line("korvanth: model registry index at '" + path + "' is in the older layout and its " + count +
                       " records could not be moved to model files (" + why + ") -- read as they are\n");
    return true;
  }
  const std::size_t n = parsed.lost.size();
  std::string line = "korvanth: model registry index at '" + path + "' is corrupted (" + std::to_string(n) +
                     (n == 1 ? " record" : " records") + " could not be read: " + parsed.lost[0];
  if (n > 1) line += "; and " + std::to_string(n - 1) + " more";
  line += ") -- ";
  if (why.empty()) {
    line += "its other " + count + " records were moved to model files; the file was moved to '" + aside + "'";
  } else {
    line += "its other " + count + " records are read from it (" + why + ")";
    if (stamp_of(f).present) line += "; the file is left in place";
  }
  diag::write_line(line + "\n");
  reg.usable = why.empty();
  return reg.usable;
}

// Brings the map up to date with the file when the file changed since it
// was read. Reading needs no lock; mending does: a damaged or missing index
// beside record files is looked at again under the lock (another process may
// be saving, or have mended it), then moved aside and rebuilt from the
// record files. False when the file is there but can be neither read nor
// mended.
bool refresh(Registry& reg, const Files& f, bool locked, Mend* mend) {
  const std::string& path = f.path;
  const Stamp now = stamp_of(f);
  if (reg.seen && *reg.seen == now) return reg.usable;
  std::optional<std::string> text;
  try {
    text = read_store(f, path);
  } catch (const std::exception& e) {
    // Memory running out is the call's failure, not the index's.
    if (alloc::handling_shortage()) throw;
    diag::write_line("korvanth: cannot read model registry index at '" + path + "': " + e.what() + "\n");
    reg.seen = now;
    reg.usable = false;
    return false;
  }
  std::string damage;
  if (text && !fs::valid_utf8(*text)) {
    damage = "stream did not contain valid UTF-8";
  } else if (text) {
    try {
      Parsed parsed = parse_index(*text);
      if (parsed.older || take_repeated_versions(parsed, f)) return take_older(reg, f, locked, std::move(parsed), now);
      reg.index = std::move(parsed.index);
      reg.seen = now;
      reg.usable = true;
      return true;
    } catch (const json::Error& e) {
      damage = e.text();
    }
  }
  std::size_t files = 0;
  Index rebuilt = rebuild_from_files(f, files);
  if (!text && files == 0) {
    reg.index.clear();
    reg.seen = now;
    reg.usable = true;
    return true;
  }
  if (!locked)
    if (std::optional<bool> r = refresh_under_lock(reg, f)) return *r;
  if (mend) {
    // The file stays as it is until the save's own index replaces it.
    mend->damage = text ? std::optional<std::string>(damage) : std::nullopt;
    reg.index = std::move(rebuilt);
    reg.seen.reset();
    reg.usable = true;
    mend->pending = true;
    return true;
  }
  reg.index = std::move(rebuilt);
  reg.seen = now;
  const std::string count = std::to_string(count_models(reg.index));
  if (!text) {
    reg.usable = true;
    if (!locked) return true;
    diag::write_line("korvanth: model registry index at '" + path + "' is missing -- rebuilt from the " + count +
                     " model files that could be read\n");
  } else {
    const std::string aside = locked ? fs::move_aside(f.folder, path) : std::string();
    std::string line = "korvanth: model registry index at '" + path + "' is corrupted (" + damage +
                       ") -- rebuilt from the " + count + " model files that could be read";
    line += aside.empty() ? "; the file could not be moved aside and is left in place"
                          : "; the file was moved to '" + aside + "'";
    diag::write_line(line + "\n");
    reg.usable = !aside.empty();
    if (!reg.usable) return false;
  }
  // Written back at once, so the next process reads it instead of mending again.
  std::string out;
  write_index(reg.index, out);
  try {
    fs::StagedFile(f.folder, path, out).commit();
  } catch (const OSError& e) {
    diag::write_line("korvanth: failed to write model registry index: " + std::string(e.what()) + "\n");
  }
  reg.seen = stamp_of(f);
  return true;
}

// The corrupt index of a mend moved aside, and the line that says the index
// was rebuilt, made before the rename it comes after: nothing between the
// move and the save's renames allocates. Empty when the corrupt file could
// not be moved aside (its own line is said then).
std::string mend_line(const Files& f, const Mend& mend, const std::string& count) {
  const std::string& path = f.path;
  std::string line;
  line.reserve(2 * path.size() + (mend.damage ? mend.damage->size() : 0) + count.size() + 200);
  if (!mend.damage) {
    line.append("korvanth: model registry index at '").append(path).append("' is missing -- rebuilt from the ");
    line.append(count).append(" model files that could be read\n");
    return line;
  }
  const std::string aside = fs::move_aside(f.folder, path);
  line.append("korvanth: model registry index at '").append(path).append("' is corrupted (").append(*mend.damage);
  line.append(") -- rebuilt from the ").append(count).append(" model files that could be read");
  if (aside.empty()) {
    line.append("; the file could not be moved aside and is left in place\n");
    diag::write_line(line);
    return {};
  }
  line.append("; the file was moved to '").append(aside).append("'\n");
  return line;
}

}  // namespace

SaveResult registry_save(ModelRecord record) {
  Registry& reg = registry();
  std::lock_guard<std::mutex> guard(reg.lock);
  const Files f(registry_dir());
  const std::string& path = f.path;
  SaveResult res;
  auto fail = [&](const std::string& why) {
    res.error = "failed to write model registry index: " + why;
    diag::write_line("korvanth: " + res.error + "\n");
    return res;
  };
  std::optional<fs::FileLock> file_lock;
  try {
    file_lock.emplace(f.folder, path + ".lock");
  } catch (const OSError& e) {
    return fail(e.what());
  }
  fs::remove_stale_temps(f.folder, f.folder.path());
  // Saves of other processes since the last read are in the file.
  Mend mend;
  if (!refresh(reg, f, true, &mend)) {
    res.error = "failed to write model registry index: the index at '" + path + "' cannot be read or moved aside";
    return res;
  }
  std::string models;
  try {
    models = writable_models_dir(f);
    fs::remove_stale_temps(f.folder, models);
    // Records of an index of the older layout that its read could not move
    // get their own files first.
    bool in_memory = false;
    for (const auto& kv : reg.index)
      for (const Stored& s : kv.second) in_memory = in_memory || s.record;
    if (in_memory) {
      move_to_record_files(reg.index, f, false);
      reg.seen = stamp_of(f);
    }
  } catch (const OSError& e) {
    return fail(e.what());
  }
  std::uint32_t top = 0;
  std::uint64_t next_file = 1;
  for (const auto& [name, list] : reg.index)
    for (const Stored& s : list) {
      next_file = std::max(next_file, s.file + 1);
      if (name == record.name) top = std::max(top, s.version);
    }
  // Past the highest version the number would wrap to 0 and the save be
  // out of reach behind the highest.
  if (top == UINT32_MAX) {
    res.error = "model " + json::quoted_excerpt(record.name) + " is at version " + std::to_string(top) +
                ", the highest a version can be: save it under another name";
    return res;
  }
  record.version = top + 1;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  record.created_ms = ms > 0 ? std::uint64_t(ms) : 0;
  res.version = record.version;

  const std::string rebuilt_count = mend.pending ? std::to_string(count_models(reg.index)) : std::string();
  const bool is_new = !reg.index.contains(record.name);
  auto& list = reg.index[record.name];
  // Nothing is kept that the file does not hold, whatever ended the write.
  const auto forget = [&] {
    list.pop_back();
    if (is_new) reg.index.erase(record.name);
  };
  list.push_back(Stored{record.version, next_file++, nullptr});
  try {
    // Both files are written aside first, then renamed in, the record's
    // first: the index names only files already on disk, and nothing
    // between the renames can run out of memory (a record file left alone
    // would come back with the next rebuild).
    std::string text, index_text;
    write_model_record(record, text);
    write_index(reg.index, index_text);
    fs::StagedFile record_file(f.folder, model_path(path, list.back().file), text);
    fs::StagedFile index_file(f.folder, path, index_text);
    std::string mended;
    if (mend.pending) {
      mended = mend_line(f, mend, rebuilt_count);
      if (mended.empty()) {
        forget();
        reg.usable = false;
        res.error = "failed to write model registry index: the index at '" + path + "' cannot be read or moved aside";
        return res;
      }
    }
    record_file.commit();
    index_file.commit();
    if (!mended.empty()) diag::write_line(mended);
  } catch (const OSError& e) {
    forget();
    return fail(e.what());
  } catch (...) {
    forget();
    throw;
  }
  // The save is on disk: a stamp that cannot be taken now only makes the
  // next call read the index again.
  try {
    reg.seen = stamp_of(f);
  } catch (...) {
    reg.seen.reset();
  }
  return res;
}

std::optional<ModelRecord> registry_load(std::string_view name, std::optional<std::uint32_t> version) {
  Registry& reg = registry();
  std::lock_guard<std::mutex> guard(reg.lock);
  const Files f(registry_dir());
  const std::string& path = f.path;
  refresh(reg, f, false);
  auto it = reg.index.find(std::string(name));
  if (it == reg.index.end() || it->second.empty()) return std::nullopt;
  const auto& list = it->second;
  const Stored* hit = nullptr;
  if (version) {
    for (const Stored& s : list)
      if (s.version == *version) {
        hit = &s;
        break;
      }
    if (!hit) return std::nullopt;
  } else {
    hit = &list[0];
    for (const Stored& s : list)
      if (s.version >= hit->version) hit = &s;
  }
  if (hit->record) return *hit->record;
  const std::string file = model_path(path, hit->file);
  std::string why;
  try {
    const std::optional<std::string> text = read_text(f, file);
    if (!text) throw OSError(fs::sys_text(ENOENT));
    ModelRecord rec = read_model_record(*text);
    if (rec.name == name && rec.version == hit->version) return rec;
    why = "it holds another record";
  } catch (const json::Error& e) {
    why = e.text();
  } catch (const std::exception& e) {
    // Memory running out is the call's failure, not the record's.
    if (alloc::handling_shortage()) throw;
    why = e.what();
  }
  diag::write_line("korvanth: cannot read model " + json::quoted_excerpt(name, '\'') + " version " + std::to_string(hit->version) +
                   " at '" + file + "': " + why + "\n");
  return std::nullopt;
}

}  // namespace korv::ml
