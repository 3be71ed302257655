#pragma once
// The model registry: named, versioned records kept in index.json of the
// registry folder. Loaded once per process; every save takes a lock file
// beside the index, re-reads it (so saves of other processes are kept),
// appends, and replaces the file through a temporary file and a rename. A
// corrupt or unreadable index is reported and moved aside, never replaced.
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

// Parses an index text; throws json::Error.
RegistryEntries read_registry_index(std::string_view text);
void write_registry_index(const RegistryEntries& entries, std::string& out);

struct SaveResult {
  std::uint32_t version = 0;
  std::string error;  // empty on success
};
// Appends the record (its name, kind, metrics, params, payload and tags are
// the caller's) with the next version and rewrites the file.
SaveResult registry_save(ModelRecord record);
// The record of that name and version, or the highest version.
std::optional<ModelRecord> registry_load(std::string_view name, std::optional<std::uint32_t> version);

}  // namespace korv::ml
