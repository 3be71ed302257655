#pragma once
// The model registry: named, versioned records in the registry folder. Each
// record is a file of its own under "models/"; index.json lists, per name,
// the versions and the files that hold them, so a save writes its own record
// and a small index. Every save takes a lock file beside the index, re-reads
// the index when it changed on disk (so saves of other processes are kept),
// writes the record, then the index, each through a temporary file flushed to
// disk and a rename. A load re-reads the index when it changed on disk. An
// index that cannot be parsed is moved aside and rebuilt from the record
// files; an index of the older layout, records inside it, has its records
// moved to their own files at its first read, written together and flushed
// once (the old index stays until they are on disk), and a record in it that
// cannot be read costs only itself. A version is never held twice, and never
// passes the highest. Only regular files inside the folder are read.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/json/json.hpp"

namespace korv::ml {

struct ModelRecord {
  std::string name;
  std::uint32_t version = 0;
  std::string kind;
  std::uint64_t created_ms = 0;
  std::map<std::string, double> metrics;
  std::map<std::string, std::string> params;
  std::string payload;
  std::vector<std::string> tags;
};

using RegistryEntries = std::unordered_map<std::string, std::vector<ModelRecord>>;

// The index file inside the registry folder, which is created when missing.
std::string registry_dir();

// The index of the older layout, records inside; throws json::Error.
RegistryEntries read_registry_index(std::string_view text);
// One record as its file holds it (compact JSON, keys in field order).
void write_model_record(const ModelRecord& r, std::string& out);
// Throws json::Error.
ModelRecord read_model_record(std::string_view text);

struct SaveResult {
  std::uint32_t version = 0;
  std::string error;  // empty on success
};
// Stores the record (its name, kind, metrics, params, payload and tags are
// the caller's) with the next version of its name.
SaveResult registry_save(ModelRecord record);
// The record of that name and version, or the highest version.
std::optional<ModelRecord> registry_load(std::string_view name, std::optional<std::uint32_t> version);

}  // namespace korv::ml
