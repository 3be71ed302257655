#include "services/registry/alias_registry.hpp"

#include <cstdio>
#include <random>
#include <unordered_map>
#include <vector>

#include "platform/diag.hpp"
#include "platform/errors.hpp"
#include "platform/fs.hpp"
#include "platform/json/json.hpp"
#include "platform/sync/sync.hpp"

namespace korv {

namespace {

// Hash keyed per process, so the method order is not something to rely on.
struct SeededHash {
  std::size_t seed;
  std::size_t operator()(const std::string& s) const noexcept {
    return std::hash<std::string_view>{}(s) ^ (seed + 0x9e3779b97f4a7c15ull);
  }
};

using AliasMap = std::unordered_map<std::string, std::vector<std::string>, SeededHash>;

AliasMap make_map() { return AliasMap(16, SeededHash{std::size_t(std::random_device{}())}); }

sync::PoisonMutex<AliasMap>& user_aliases() {
  static sync::PoisonMutex<AliasMap> m(make_map());
  return m;
}

// A fault while the lock was held leaves the map usable: take it anyway.
auto lock_map() { return user_aliases().lock_ignoring_poison(); }

bool holds(const std::vector<std::string>& v, std::string_view a) {
  for (const auto& x : v)
    if (x == a) return true;
  return false;
}

}  // namespace

bool alias_add(std::string_view method, std::string_view alias) {
  // The texts are made before the map changes, and each change is one
  // insertion that leaves the map as it was when it runs out of memory: an
  // add that fails leaves no empty list behind.
  std::string key(method), name(alias);
  auto g = lock_map();
  const auto it = g->find(key);
  if (it != g->end()) {
    if (holds(it->second, alias)) return false;
    it->second.push_back(std::move(name));
    return true;
  }
  std::vector<std::string> list;
  list.push_back(std::move(name));
  g->emplace(std::move(key), std::move(list));
  return true;
}

bool alias_remove(std::string_view method, std::string_view alias) {
  auto g = lock_map();
  auto it = g->find(std::string(method));
  if (it == g->end()) return false;
  auto& list = it->second;
  std::size_t before = list.size();
  std::erase(list, std::string(alias));
  return list.size() != before;
}

void alias_reset() {
  auto g = lock_map();
  g->clear();
}

std::string alias_map_json() {
  AliasMap copy = make_map();
  {
    auto g = lock_map();
    copy = *g;
  }
  std::string out;
  json::Writer w(out);
  w.begin_object();
  for (const auto& [method, aliases] : copy) {
    w.key(method).begin_array();
    for (const auto& a : aliases) w.value(a);
    w.end_array();
  }
  w.end_object();
  return out;
}

std::optional<std::string> resolve_user_alias(std::string_view name) {
  auto g = lock_map();
  for (const auto& [method, aliases] : *g)
    if (holds(aliases, name)) return method;
  return std::nullopt;
}

std::string alias_config_path() { return fs::join(fs::home_base(), {".korvanth", "config.json"}); }

std::string alias_save(const std::optional<std::string>& path) {
  std::string target = path ? *path : alias_config_path();
  fs::save_file(target, alias_map_json(), true);
  return target;
}

bool alias_load(const std::optional<std::string>& path) {
  std::string target = path ? *path : alias_config_path();
  std::optional<std::string> text = fs::read_named_file(target);
  if (!text) return false;
  if (!fs::valid_utf8(*text)) throw OSError(fs::read_failure(target, "stream did not contain valid UTF-8"));

  json::Value doc;
  std::string err;
  bool ok = json::try_parse(*text, doc, &err);
  if (ok && !doc.is_object()) ok = false, err = "not an object of alias lists";
  if (ok) {
    for (const auto& m : doc.members()) {
      if (!m.value.is_array()) { ok = false; err = "the aliases of " + json::quoted_excerpt(m.key) + " are not a list"; break; }
      for (const auto& a : m.value.items())
        if (!a.is_string()) { ok = false; err = "an alias of " + json::quoted_excerpt(m.key) + " is not a string"; break; }
      if (!ok) break;
    }
  }
  if (!ok) {
    // Answer false as callers expect, but say why, so a broken file is not
    // mistaken for an empty one and overwritten unnoticed.
    std::string line = "korvanth: alias file '" + target + "' was not loaded (" + err + ")\n";
    diag::write_line(line);
    return false;
  }

  // A key given twice counts with its last value.
  std::vector<const json::Member*> last;
  for (const auto& m : doc.members()) {
    bool replaced = false;
    for (auto*& p : last)
      if (p->key == m.key) { p = &m; replaced = true; break; }
    if (!replaced) last.push_back(&m);
  }
  // Merged into a copy that takes the map's place whole: a load that runs
  // out of memory part-way adds none of the file's aliases.
  auto g = lock_map();
  AliasMap merged = *g;
  for (const json::Member* m : last) {
    auto& list = merged[m->key];
    for (const auto& a : m->value.items())
      if (!holds(list, a.str())) list.push_back(a.str());
  }
  g->swap(merged);
  return true;
}

}  // namespace korv
