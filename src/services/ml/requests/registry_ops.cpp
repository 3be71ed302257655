// Save and load of named, versioned model records.
#include "services/registry/call_registry.hpp"
#include "platform/text/numtext.hpp"
#include "services/ml/requests/helpers.hpp"
#include "services/ml/registry/registry.hpp"

namespace korv::ml {
namespace {

// Taken whole or not at all.
template <class Map, class Ok, class Get>
Map read_map(const json::Value& request, std::string_view key, Ok&& ok, Get&& get) {
  // A missing key and a value that is not an object both give an empty map, so the caller cannot
  // tell them apart.
  const json::Value* v = request_key(request, key);
  Map out;
  if (!v || !v->is_object()) return out;
  for (const json::Member& m : v->members()) {
    // One refused value drops the entries already copied: params of {"a":"x","b":3} come back
    // empty, not as {"a":"x"}.
    if (!ok(m.value)) return Map{};
    out[m.key] = get(m.value);
  }
  return out;
}

void ml_save_model(std::string_view json, std::string& out) {
  const json::Value req = parse_request(json);
  ModelRecord r;
  r.name = opt_text(req, "name", "model");
  r.kind = opt_text(req, "kind", "unknown");
  r.payload = opt_text(req, "payload", "{}");
  r.params = read_map<std::map<std::string, std::string>>(
      req, "params", [](const json::Value& v) { return v.is_string(); }, [](const json::Value& v) { return v.str(); });
  r.metrics = read_map<std::map<std::string, double>>(
      req, "metrics", [](const json::Value& v) { return v.is_number(); },
      [](const json::Value& v) { return v.number(); });
  // Tags follow the rule of read_map: one element that is not a string empties the whole list.
  if (const json::Value* t = request_key(req, "tags"); t && t->is_array()) {
    for (const json::Value& e : t->items()) {
      if (!e.is_string()) {
        r.tags.clear();
        break;
      }
      r.tags.push_back(e.str());
    }
  }
  // Copied because r is moved into registry_save below, while the reply still needs the name.
  const std::string name = r.name;
  // The reply's room is taken before the save: once the record is on disk
  // its answer cannot fail for memory.
  out.reserve(out.size() + name.size() * 6 + 48);
  const SaveResult res = registry_save(std::move(r));
  if (!res.error.empty()) return put_error(out, res.error);
  out += "{\"name\":";
  put_string(out, name);
  out += ",\"version\":";
  text::append_uint(out, res.version);
  out += '}';
}

void ml_load_model(std::string_view json, std::string& out) {
  const json::Value req = parse_request(json);
  const std::string name = opt_text(req, "name", "");
  std::optional<std::uint32_t> version;
  const std::optional<std::uint64_t> n = whole_count(request_key(req, "version"), "version");
  // No version passes 2^32 - 1: one past it names none (cut to 32 bits it
  // would name another).
  if (n && *n > UINT32_MAX) {
    // The same reply as for a record that does not exist. Cut to 32 bits, 4294967297 would have
    // loaded version 1.
    out += "{\"found\":false}";
    return;
  }
  if (n) version = static_cast<std::uint32_t>(*n);
  const auto rec = registry_load(name, version);
  if (!rec) {
    out += "{\"found\":false}";
    return;
  }
  out += "{\"found\":true,\"name\":";
  put_string(out, rec->name);
  out += ",\"version\":";
  text::append_uint(out, rec->version);
  out += ",\"kind\":";
  put_string(out, rec->kind);
  out += ",\"payload\":";
  // The payload goes out as a JSON string, so a client parses it a second time. Saved params,
  // metrics and tags are not part of this reply.
  put_string(out, rec->payload);
  out += '}';
}

}  // namespace
}  // namespace korv::ml

KORV_REGISTER_ML_CALL(ml_save_model, korv::ml::ml_save_model)
KORV_REGISTER_ML_CALL(ml_load_model, korv::ml::ml_load_model)
