#include "services/ml/registry/registry.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/diag.hpp"
#include "platform/text/numtext.hpp"
#include "platform/errors.hpp"
#include "platform/fs.hpp"

namespace korv::ml {

namespace sfs = std::filesystem;

// ---- reading

namespace {

struct MetricsKind {
  using type = std::map<std::string, double>;
  static constexpr std::string_view expected = "a map";
  static constexpr bool required = true;
  static type read(const json::Value& v) {
    if (!v.is_object()) throw json::invalid_type(v, expected);
    type out;
    for (const json::Member& m : v.members()) out[m.key] = json::F64::read(m.value);
    return out;
  }
};
struct ParamsKind {
  using type = std::map<std::string, std::string>;
  static constexpr std::string_view expected = "a map";
  static constexpr bool required = true;
  static type read(const json::Value& v) {
    if (!v.is_object()) throw json::invalid_type(v, expected);
    type out;
    for (const json::Member& m : v.members()) out[m.key] = json::Text::read(m.value);
    return out;
  }
};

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

struct EntriesKind {
  using type = RegistryEntries;
  static constexpr std::string_view expected = "a map";
  static constexpr bool required = true;
  static type read(const json::Value& v) {
    if (!v.is_object()) throw json::invalid_type(v, expected);
    type out;
    for (const json::Member& m : v.members()) {
      if (!m.value.is_array()) throw json::invalid_type(m.value, "a sequence");
      std::vector<ModelRecord> list;
      list.reserve(m.value.items().size());
      for (const json::Value& r : m.value.items()) {
        ModelRecord rec;
        json::read_record(r, rec, record_spec());
        list.push_back(std::move(rec));
      }
      out[m.key] = std::move(list);  // a repeated name keeps its last list
    }
    return out;
  }
};

struct IndexRecord {
  RegistryEntries entries;
};
const json::RecordSpec<IndexRecord>& index_spec() {
  static constexpr json::Field<IndexRecord> f[] = {json::field<&IndexRecord::entries, EntriesKind>("entries")};
  static const json::RecordSpec<IndexRecord> s{"RegistryIndex", f};
  return s;
}

}  // namespace

RegistryEntries read_registry_index(std::string_view text) {
  const json::Value v = json::parse(text);
  IndexRecord r;
  json::read_record(v, r, index_spec());
  return std::move(r.entries);
}

void write_registry_index(const RegistryEntries& entries, std::string& out) {
  out += "{\"entries\":{";
  bool first = true;
  for (const auto& [name, list] : entries) {
    if (!first) out += ',';
    first = false;
    json::write_string(out, name);
    out += ":[";
    for (std::size_t i = 0; i < list.size(); ++i) {
      const ModelRecord& r = list[i];
      if (i) out += ',';
      out += "{\"name\":";
      json::write_string(out, r.name);
      out += ",\"version\":";
      text::append_uint(out, r.version);
      out += ",\"kind\":";
      json::write_string(out, r.kind);
      out += ",\"created_ms\":";
      text::append_uint(out, r.created_ms);
      out += ",\"metrics\":{";
      bool f2 = true;
      for (const auto& [k, v] : r.metrics) {
        if (!f2) out += ',';
        f2 = false;
        json::write_string(out, k);
        out += ':';
        json::write_f64(out, v);
      }
      out += "},\"params\":{";
      f2 = true;
      for (const auto& [k, v] : r.params) {
        if (!f2) out += ',';
        f2 = false;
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
    out += ']';
  }
  out += "}}";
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

struct Registry {
  std::mutex lock;
  RegistryEntries entries;
};

enum class ReadState { ok, missing, failed };

// Reads the file whole; missing is silent, anything else is reported.
ReadState read_file(const std::string& path, std::string& text, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return ReadState::missing;
    error = std::strerror(errno);
    return ReadState::failed;
  }
  text.clear();
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      ::close(fd);
      return ReadState::failed;
    }
    if (n == 0) break;
    text.append(buf, std::size_t(n));
  }
  ::close(fd);
  if (!korv::fs::valid_utf8(text)) {
    error = "stream did not contain valid UTF-8";
    return ReadState::failed;
  }
  return ReadState::ok;
}

// Moves a bad index aside under a name no other file has; "" when it failed.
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
      return aside;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

// Reads the index at path into entries. False when the file is there but
// cannot be used; it is then reported (and moved aside when it is corrupt).
bool load_index_file(const std::string& path, RegistryEntries& entries, std::string_view starting) {
  std::string text, error;
  switch (read_file(path, text, error)) {
    case ReadState::missing:
      return true;
    case ReadState::failed:
      diag::write_line("korvanth: cannot read model registry index at '" + path + "': " + error + "\n");
      return false;
    case ReadState::ok:
      break;
  }
  try {
    entries = read_registry_index(text);
    return true;
  } catch (const json::Error& e) {
    const std::string aside = move_aside(path);
    std::string line = "korvanth: model registry index at '" + path + "' is corrupted (" + e.text() + ") -- ";
    line += starting;
    line += aside.empty() ? "; the file could not be moved aside and is left in place"
                          : "; the file was moved to '" + aside + "'";
    diag::write_line(line + "\n");
    return aside.empty() ? false : true;
  }
}

Registry& registry() {
  static Registry* r = [] {
    auto* reg = new Registry;
    load_index_file(registry_dir(), reg->entries, "starting from an empty registry");
    return reg;
  }();
  return *r;
}

class FileLock {
 public:
  explicit FileLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ >= 0)
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

}  // namespace

SaveResult registry_save(ModelRecord record) {
  Registry& reg = registry();
  std::lock_guard<std::mutex> guard(reg.lock);
  const std::string path = registry_dir();
  FileLock file_lock(path + ".lock");
  // Saves of other processes since the load are in the file.
  RegistryEntries fresh;
  bool usable = load_index_file(path, fresh, "keeping the records in memory");
  SaveResult res;
  if (!usable) {
    res.error = "failed to write model registry index: the index at '" + path + "' cannot be read or moved aside";
    return res;
  }
  for (auto& [name, list] : fresh) reg.entries[name] = std::move(list);
  std::uint32_t top = 0;
  auto it = reg.entries.find(record.name);
  const bool is_new = it == reg.entries.end();
  if (!is_new)
    for (const ModelRecord& r : it->second) top = std::max(top, r.version);
  record.version = top + 1;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  record.created_ms = ms > 0 ? std::uint64_t(ms) : 0;
  res.version = record.version;
  const std::string name = record.name;
  auto& list = reg.entries[name];
  list.push_back(std::move(record));
  std::string text;
  write_registry_index(reg.entries, text);
  std::string error;
  try {
    fs::write_file_atomic(path, text, false);
  } catch (const OSError& e) {
    error = e.what();
  }
  if (!error.empty()) {
    // Nothing is kept that the file does not hold.
    list.pop_back();
    if (is_new) reg.entries.erase(name);
    res.error = "failed to write model registry index: " + error;
    diag::write_line("korvanth: " + res.error + "\n");
  }
  return res;
}

std::optional<ModelRecord> registry_load(std::string_view name, std::optional<std::uint32_t> version) {
  Registry& reg = registry();
  std::lock_guard<std::mutex> guard(reg.lock);
  auto it = reg.entries.find(std::string(name));
  if (it == reg.entries.end() || it->second.empty()) return std::nullopt;
  const auto& list = it->second;
  if (version) {
    for (const ModelRecord& r : list)
      if (r.version == *version) return r;
    return std::nullopt;
  }
  const ModelRecord* best = &list[0];
  for (const ModelRecord& r : list)
    if (r.version >= best->version) best = &r;
  return *best;
}

}  // namespace korv::ml
