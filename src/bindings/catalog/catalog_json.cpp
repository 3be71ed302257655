#include "bindings/catalog/catalog_json.hpp"

#include <algorithm>

#include "platform/json/json.hpp"
#include "platform/text/unicode.hpp"
#include "services/plot/statistical/_3d/scene_style.hpp"

namespace korv::catalog {
namespace {

constexpr json::WriteOptions kSorted{.sort_keys = true};

std::string written(const json::Value& v, std::size_t expect = 256) {
  std::string out;
  out.reserve(expect);
  json::write(v, out, kSorted);
  return out;
}

json::Value string_array(std::span<const std::string_view> items) {
  json::Array a;
  a.reserve(items.size());
  for (std::string_view s : items) a.emplace_back(s);
  return json::Value(std::move(a));
}

json::Value aliased(std::string_view key, std::span<const std::string_view> aliases) {
  json::Object o;
  o.reserve(2);
  o.push_back({"aliases", string_array(aliases)});
  o.push_back({"key", json::Value(key)});
  return json::Value(std::move(o));
}

json::Value list_variant_names(std::span<const ChartVariant> variants, std::string_view default_variant) {
  json::Array rows;
  rows.reserve(variants.size());
  for (const ChartVariant& v : variants) rows.push_back(aliased(v.name, v.aliases));
  json::Object o;
  o.push_back({"default", json::Value(default_variant)});
  o.push_back({"variants", json::Value(std::move(rows))});
  return json::Value(std::move(o));
}

// The scene styles as variant rows, in table order.
json::Value scene_family() {
  json::Array rows;
  for (const plot::SceneStyleRow& r : plot::scene_style_table()) rows.push_back(aliased(r.key, r.aliases));
  json::Object o;
  o.push_back({"default", json::Value("default")});
  o.push_back({"variants", json::Value(std::move(rows))});
  return json::Value(std::move(o));
}

template <class Row>
std::span<const Row> family_rows(std::span<const Row> table, std::string_view family) {
  auto lo = std::lower_bound(table.begin(), table.end(), family,
                             [](const Row& r, std::string_view f) { return r.family < f; });
  auto hi = std::upper_bound(lo, table.end(), family, [](std::string_view f, const Row& r) { return f < r.family; });
  return {lo, hi};
}

template <class Row>
const Row* find_row(std::span<const Row> rows, std::string_view variant) {
  for (const Row& r : rows)
    if (r.variant == variant) return &r;
  return nullptr;
}

json::Value row_value(const ParamExample& r) { return json::Value(r.text); }
json::Value row_value(const ParamNames& r) { return string_array(r.names); }

// {variant: value} over rows of one family.
template <class Row>
json::Value variant_map(std::span<const Row> rows) {
  json::Object o;
  o.reserve(rows.size());
  for (const Row& r : rows) o.push_back({std::string(r.variant), row_value(r)});
  return json::Value(std::move(o));
}

// {family: {variant: value}}; the rows come grouped by family.
template <class Row>
json::Value whole_table(std::span<const Row> table) {
  json::Object out;
  std::size_t i = 0;
  while (i < table.size()) {
    std::size_t j = i;
    while (j < table.size() && table[j].family == table[i].family) ++j;
    out.push_back({std::string(table[i].family), variant_map(table.subspan(i, j - i))});
    i = j;
  }
  return json::Value(std::move(out));
}

constexpr std::string_view kSceneWords[] = {"default", "classic",  "categorical", "terrain", "mountain",
                                            "dense",   "tower",    "cylinder",    "skyline", "radial",
                                            "circular", "polar",   "podium",      "stepped", "amphitheater"};

bool is_word_byte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// `keyword="` at the text start or after a byte that cannot continue a name.
bool has_keyword_argument(std::string_view text, std::string_view keyword) {
  std::string needle(keyword);
  needle += "=\"";
  for (std::size_t p = text.find(needle); p != std::string_view::npos; p = text.find(needle, p + 1))
    if (p == 0 || !is_word_byte(static_cast<unsigned char>(text[p - 1]))) return true;
  return false;
}

// The first character upper-cased by its full Unicode mapping.
std::string title_word(std::string_view w) {
  std::size_t end = 0;
  if (!w.empty()) text::next_code_point(w, end);
  std::string out = text::to_upper(w.substr(0, end));
  out += w.substr(end);
  return out;
}

}  // namespace

std::string chart_variants_json() {
  json::Value out = json::Value::object();
  for (const reg::Node<ChartFamily>* n = chart_families.head(); n; n = n->next)
    out.set(n->value->name, list_variant_names(n->value->variants(), n->value->default_variant()));
  for (std::string_view name : scene_3d_charts()) out.set(name, scene_family());
  for (std::string_view name : plain_3d_charts()) out.set(name, list_variant_names(single_3d_variant(), "default"));
  return written(out, 32 * 1024);
}

std::string chart_themes_json() {
  json::Array rows;
  for (const ThemeRow& t : chart_themes()) rows.push_back(aliased(t.key, t.aliases));
  json::Object o;
  o.push_back({"default", json::Value("none")});
  o.push_back({"themes", json::Value(std::move(rows))});
  return written(json::Value(std::move(o)));
}

std::string params_json(std::optional<std::string_view> chart, std::optional<std::string_view> variant) {
  std::span<const ParamExample> table = param_examples();
  if (!chart) return written(whole_table(table), 96 * 1024);
  std::span<const ParamExample> rows = family_rows(table, *chart);
  if (rows.empty()) return "null";
  if (!variant) return written(variant_map(rows));
  const ParamExample* r = find_row(rows, *variant);
  if (!r) return "null";
  std::string out;
  out.reserve(r->text.size() + 16);
  json::write_string(out, r->text);
  return out;
}

std::string names_json(std::span<const ParamNames> table, std::optional<std::string_view> chart,
                       std::optional<std::string_view> variant) {
  if (!chart) return written(whole_table(table), 64 * 1024);
  std::span<const ParamNames> rows = family_rows(table, *chart);
  if (!variant) return written(variant_map(rows));
  const ParamNames* r = find_row(rows, *variant);
  if (!r) r = find_row(rows, "basic");
  return r ? written(string_array(r->names)) : std::string("[]");
}

std::vector<std::string_view> demo_names() {
  std::vector<std::string_view> out;
  for (const ParamExample& r : param_examples()) out.push_back(r.family);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::optional<std::string> demo_source(std::string_view chart, std::optional<std::string_view> variant) {
  std::string_view w = variant ? *variant : std::string_view("basic");
  std::span<const ParamExample> rows = family_rows(param_examples(), chart);
  const ParamExample* row = find_row(rows, w);
  std::string_view keyword = "variant";
  if (!row && std::find(std::begin(kSceneWords), std::end(kSceneWords), w) != std::end(kSceneWords)) {
    row = find_row(rows, "basic");
    keyword = "scene";
  }
  if (!row) return std::nullopt;
  std::string out;
  out.reserve(row->text.size() + chart.size() + 96);
  out += "import korvanth as zk\n\nc = zk.";
  out += chart;
  out += "(\n    \"";
  out += title_word(w);
  out += " demo\",\n    ";
  out += row->text;
  if (w != "basic" && w != "default" && !has_keyword_argument(row->text, keyword)) {
    out += ",\n    ";
    out += keyword;
    out += "=\"";
    out += w;
    out += '"';
  }
  out += "\n)\n";
  return out;
}

}  // namespace korv::catalog
