/*
 * Builds the JSON answers about chart variants, themes and parameters, and the Python source of
 * small demo programs. The parameter and demo queries narrow a sorted table to one family with
 * family_rows, then pick a variant with find_row; the variant listing instead walks catalog_order,
 * which merges the family registry with the two 3D name lists. Whole tables and single families go
 * through a json::Writer over one string. Chart kinds absent from the running build are filtered
 * out on each of these paths. The merged order is the only state kept between calls.
 */
#include "bindings/catalog/catalog_json.hpp"

#include <algorithm>
#include <cstdint>

#include "platform/json/json.hpp"
#include "platform/text/unicode.hpp"
#include "services/plot/statistical/_3d/scene_style.hpp"
#include "services/registry/build_facts.hpp"

namespace korv::catalog {
namespace {

// The answers are written as they are walked, keys in byte order: every
// object below has its keys in that order by construction, and the tables
// come sorted by family then variant (a test holds them to it).
template <class Body>
std::string streamed(std::size_t expect, Body&& body) {
  // The expected size is only a reservation; longer output still fits, at the cost of a
  // reallocation.
  std::string out;
  out.reserve(expect);
  json::Writer w(out);
  body(w);
  return out;
}

void aliased(json::Writer& w, std::string_view key, std::span<const std::string_view> aliases) {
  w.begin_object().key("aliases").strings(aliases).key("key").value(key).end_object();
}

// The leading variants this build has of a family's table.
std::span<const ChartVariant> build_variants(const ChartFamily& f) {
  std::span<const ChartVariant> all = f.variants();
  // The count is cut to the table's size because first() with a larger count is undefined
  // behaviour.
  return all.first(std::min(all.size(), build::variant_count(build::this_build(), f.name)));
}

void variant_list(json::Writer& w, std::span<const ChartVariant> variants, std::string_view default_variant) {
  w.begin_object().key("default").value(default_variant).key("variants").begin_array();
  for (const ChartVariant& v : variants) aliased(w, v.name, v.aliases);
  w.end_array().end_object();
}

// The scene styles as variant rows, in table order.
void scene_family(json::Writer& w) {
  w.begin_object().key("default").value("default").key("variants").begin_array();
  for (const plot::SceneStyleRow& r : plot::scene_style_table()) aliased(w, r.key, r.aliases);
  w.end_array().end_object();
}

// The list a name came from, which decides how chart_variants_json writes its variants.
enum class Source : std::uint8_t { Family, Scene, Plain3d };

struct CatalogEntry {
  std::string_view name;
  Source source;
  // Set for Source::Family only and null for both 3D lists, so read it only after checking source.
  const ChartFamily* family;
};

// Registered families and the two 3D lists in byte order of the name, worked
// out once: the registries are complete once the module has loaded. Under a
// name given twice the later entry wins, as a map insertion would have it.
// Only the kinds this build has are listed.
const std::vector<CatalogEntry>& catalog_order() {
  static const std::vector<CatalogEntry> order = [] {
    std::vector<CatalogEntry> v;
    auto add = [&](CatalogEntry e) {
      if (build::has_chart_kind(e.name)) v.push_back(e);
    };
    // The order of these three loops settles clashes: a plain 3D name beats a scene name, and
    // either beats a registered family.
    for (const reg::Node<ChartFamily>* n = chart_families.head(); n; n = n->next)
      add({n->value->name, Source::Family, n->value});
    for (std::string_view name : scene_3d_charts()) add({name, Source::Scene, nullptr});
    for (std::string_view name : plain_3d_charts()) add({name, Source::Plain3d, nullptr});
    // The sort must be stable: equal names have to stay in the order they were added for the next
    // step to keep the right one.
    std::stable_sort(v.begin(), v.end(), [](const CatalogEntry& a, const CatalogEntry& b) { return a.name < b.name; });
    std::vector<CatalogEntry> last;
    last.reserve(v.size());
    // Keeps an entry only when the next one has a different name. With sorted names a, b, b, c the
    // entries at 0, 2 and 3 survive, so the second b wins.
    for (std::size_t i = 0; i < v.size(); ++i)
      if (i + 1 == v.size() || v[i + 1].name != v[i].name) last.push_back(v[i]);
    return last;
  }();
  return order;
}

template <class Row>
std::span<const Row> family_rows(std::span<const Row> table, std::string_view family) {
  if (!build::has_chart_kind(family)) return {};
  // Both searches need the table sorted by family in byte order; in an unsorted table they would
  // miss rows. An unknown family gives lo equal to hi, hence an empty span.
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

void row_value(json::Writer& w, const ParamExample& r) { w.value(r.text); }
void row_value(json::Writer& w, const ParamNames& r) { w.strings(r.names); }

// {variant: value} over rows of one family.
template <class Row>
void variant_map(json::Writer& w, std::span<const Row> rows) {
  w.begin_object();
  for (const Row& r : rows) {
    w.key(r.variant);
    row_value(w, r);
  }
  w.end_object();
}

// {family: {variant: value}}; the rows come grouped by family.
template <class Row>
void whole_table(json::Writer& w, std::span<const Row> table) {
  w.begin_object();
  std::size_t i = 0;
  // Each pass takes one run of equal families. For the families bar, bar, kde the first pass has i
  // = 0 and j = 2 and writes two variants, the second starts at 2. If a family's rows were split
  // up, its key would be written twice.
  while (i < table.size()) {
    std::size_t j = i;
    while (j < table.size() && table[j].family == table[i].family) ++j;
    if (build::has_chart_kind(table[i].family)) {
      w.key(table[i].family);
      variant_map(w, table.subspan(i, j - i));
    }
    i = j;
  }
  w.end_object();
}

// Words demo_source accepts as a scene when the family has no row of that name. They are searched
// one by one, so their order is free.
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
  // Goes on to the next match when one is only the tail of a longer name: for the keyword variant,
  // `my_variant="x"` is passed over because of the underscore, while `, variant="x"` counts.
  // Spaces around the equals sign would prevent a match.
  for (std::size_t p = text.find(needle); p != std::string_view::npos; p = text.find(needle, p + 1))
    if (p == 0 || !is_word_byte(static_cast<unsigned char>(text[p - 1]))) return true;
  return false;
}

// The first character upper-cased by its full Unicode mapping.
std::string title_word(std::string_view w) {
  // Stays 0 for an empty word, which then comes back empty. Cutting at a code point keeps a
  // multi-byte first character whole.
  std::size_t end = 0;
  if (!w.empty()) text::next_code_point(w, end);
  std::string out = text::to_upper(w.substr(0, end));
  out += w.substr(end);
  return out;
}

}  // namespace

std::string chart_variants_json() {
  return streamed(32 * 1024, [](json::Writer& w) {
    w.begin_object();
    for (const CatalogEntry& e : catalog_order()) {
      w.key(e.name);
      switch (e.source) {
        case Source::Family: variant_list(w, build_variants(*e.family), e.family->default_variant()); break;
        case Source::Scene: scene_family(w); break;
        case Source::Plain3d: variant_list(w, single_3d_variant(), "default"); break;
      }
    }
    w.end_object();
  });
}

std::string chart_themes_json() {
  return streamed(1024, [](json::Writer& w) {
    w.begin_object().key("default").value("none").key("themes").begin_array();
    for (const ThemeRow& t : chart_themes()) aliased(w, t.key, t.aliases);
    w.end_array().end_object();
  });
}

std::string params_json(std::optional<std::string_view> chart, std::optional<std::string_view> variant) {
  std::span<const ParamExample> table = param_examples();
  // Without a chart the whole table is written and the variant is ignored.
  if (!chart) return streamed(96 * 1024, [&](json::Writer& w) { whole_table(w, table); });
  std::span<const ParamExample> rows = family_rows(table, *chart);
  // An unknown family answers null even when no variant was asked for, unlike names_json, which
  // gives an empty object there.
  if (rows.empty()) return "null";
  if (!variant) return streamed(4096, [&](json::Writer& w) { variant_map(w, rows); });
  const ParamExample* r = find_row(rows, *variant);
  if (!r) return "null";
  std::string out;
  out.reserve(r->text.size() + 16);
  json::write_string(out, r->text);
  return out;
}

std::string names_json(std::span<const ParamNames> table, std::optional<std::string_view> chart,
                       std::optional<std::string_view> variant) {
  if (!chart) return streamed(64 * 1024, [&](json::Writer& w) { whole_table(w, table); });
  std::span<const ParamNames> rows = family_rows(table, *chart);
  if (!variant) return streamed(4096, [&](json::Writer& w) { variant_map(w, rows); });
  const ParamNames* r = find_row(rows, *variant);
  // An unknown family has no rows, so this second search fails too and the answer is an empty
  // list.
  if (!r) r = find_row(rows, "basic");
  return r ? streamed(512, [&](json::Writer& w) { w.strings(r->names); }) : std::string("[]");
}

std::vector<std::string_view> demo_names() {
  std::vector<std::string_view> out;
  for (const ParamExample& r : param_examples())
    if (build::has_chart_kind(r.family)) out.push_back(r.family);
  std::sort(out.begin(), out.end());
  // unique drops only neighbouring repeats, so the sort has to come first.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::optional<std::string> demo_source(std::string_view chart, std::optional<std::string_view> variant) {
  std::string_view w = variant ? *variant : std::string_view("basic");
  std::span<const ParamExample> rows = family_rows(param_examples(), chart);
  const ParamExample* row = find_row(rows, w);
  std::string_view keyword = "variant";
  // A row of the variant's own name takes precedence; only without one is the word tried as a
  // scene, on top of the family's basic row.
  if (!row && std::find(std::begin(kSceneWords), std::end(kSceneWords), w) != std::end(kSceneWords)) {
    row = find_row(rows, "basic");
    keyword = "scene";
  }
  if (!row) return std::nullopt;
  std::string out;
  out.reserve(row->text.size() + chart.size() + 96);
  out += "import korvanth as zk\n\nc = zk.";
  out += chart;
  // The title goes first because Python wants positional arguments before keyword ones, and the
  // row's text is all keywords.
  out += "(\n    \"";
  out += title_word(w);
  out += " demo\",\n    ";
  out += row->text;
  // Adds the choice only where the example does not make it already. Text ending in
  // variant="compact" is left alone, whereas a scene word such as radial on a basic row gains
  // scene="radial". The words basic and default add nothing.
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
