#include "bindings/catalog/unread_keys.hpp"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "bindings/catalog/catalog_tables.hpp"
#include "platform/diag.hpp"
#include "platform/json/json.hpp"
#include "platform/text/nearest.hpp"
#include "services/plot/chart_input/parse/chart_data.hpp"
#include "services/plot/chart_input/parse/chart_options.hpp"
#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/registry/call_registry.hpp"

namespace korv::catalog {
namespace {

using plot::CHART_DATA_ALT_KEYS;
using plot::CHART_DATA_FIELD_COUNT;
using plot::CHART_DATA_KEYS;
using plot::CHART_OPTION_KEYS;

const ChartFamily* family_of(std::span<const ChartVariant> variants) {
  for (const reg::Node<ChartFamily>* n = chart_families.head(); n; n = n->next)
    if (n->value->variants().data() == variants.data()) return n->value;
  return nullptr;
}

const ParamNames* accepted_row(std::string_view family, std::string_view variant) {
  const std::span<const ParamNames> rows = required_params();
  auto it = std::lower_bound(rows.begin(), rows.end(), std::pair{family, variant}, [](const ParamNames& r, auto key) {
    return r.family != key.first ? r.family < key.first : r.variant < key.second;
  });
  return it != rows.end() && it->family == family && it->variant == variant ? &*it : nullptr;
}

// The registry name a family word reaches through the static alias table.
std::string_view call_of(std::string_view family) {
  const std::span<const CallAlias> rows = static_aliases();
  auto it = std::lower_bound(rows.begin(), rows.end(), family,
                             [](const CallAlias& r, std::string_view n) { return r.alias < n; });
  return it != rows.end() && it->alias == family ? it->target : family;
}

const ChartFamily* family_by_call(std::string_view resolved) {
  for (const reg::Node<ChartFamily>* n = chart_families.head(); n; n = n->next)
    if (call_of(n->value->name) == resolved) return n->value;
  return nullptr;
}

// The row of a family with a single variant whose builder chooses none (the
// 3D charts): found by the call, from a list made on first use.
const ParamNames* single_row_of(std::string_view resolved) {
  static const std::vector<const ParamNames*> singles = [] {
    std::vector<const ParamNames*> out;
    const std::span<const ParamNames> rows = required_params();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const bool alone = (i == 0 || rows[i - 1].family != rows[i].family) &&
                         (i + 1 == rows.size() || rows[i + 1].family != rows[i].family);
      if (alone) out.push_back(&rows[i]);
    }
    return out;
  }();
  for (const ParamNames* r : singles)
    if (call_of(r->family) == resolved) return r;
  return nullptr;
}

bool lists(const ParamNames& row, std::string_view key) {
  return std::find(row.names.begin(), row.names.end(), key) != row.names.end();
}

bool is_payload_key(std::string_view k) {
  return k == "title" || plot::chart_data_field_id(k) != plot::CHART_DATA_NONE ||
         plot::chart_option_field_id(k) != plot::CHART_OPTION_NONE;
}

// The key the call reads that is nearest to a key nothing reads: the row's
// own keys first, then the options every page may read; without a row, the
// data keys of a call that reads only those, else any key of the chart input.
std::string_view hint_for(std::string_view key, const ParamNames* row,
                          std::initializer_list<std::string_view> call_only) {
  text::Nearest n(key);
  if (row) {
    for (std::string_view k : row->names)
      if (is_payload_key(k)) n.offer(k);
  } else if (call_only.size() != 0) {
    n.offer("title");
    for (std::string_view k : call_only) n.offer(k);
  } else {
    n.offer("title");
    for (std::size_t i = 0; i < CHART_DATA_FIELD_COUNT; ++i) {
      n.offer(CHART_DATA_KEYS[i]);
      n.offer(CHART_DATA_ALT_KEYS[i]);
    }
  }
  for (std::string_view k : CHART_OPTION_KEYS) n.offer(k);
  return n.best();
}

// The nearest data key of the row to a data key it does not list.
std::string_view data_hint_for(std::string_view key, const ParamNames& row) {
  text::Nearest n(key);
  for (std::string_view k : row.names)
    if (plot::chart_data_field_id(k) != plot::CHART_DATA_NONE) n.offer(k);
  return n.best();
}

// The variants of `family` that read option `key` when only some of them
// do; empty when every variant reads it, or when `variant` was not measured.
std::span<const std::string_view> readers_elsewhere(std::string_view family, std::string_view variant,
                                                    std::string_view key) {
  const std::span<const VariantsProbed> probed = variants_probed();
  auto p = std::lower_bound(probed.begin(), probed.end(), family,
                            [](const VariantsProbed& r, std::string_view f) { return r.family < f; });
  if (p == probed.end() || p->family != family ||
      std::find(p->variants.begin(), p->variants.end(), variant) == p->variants.end())
    return {};
  const std::span<const VariantReaders> rows = variant_readers();
  auto it = std::lower_bound(rows.begin(), rows.end(), std::pair{family, key}, [](const VariantReaders& r, auto k) {
    return r.family != k.first ? r.family < k.first : r.key < k.second;
  });
  if (it == rows.end() || it->family != family || it->key != key) return {};
  if (std::find(it->readers.begin(), it->readers.end(), variant) != it->readers.end()) return {};
  return it->readers;
}

// The data keys of the calls that draw no family of the catalog, by call;
// `only`: the call reads no other data key, so a hint names none else.
struct CallKeys {
  std::string_view call;
  std::initializer_list<std::string_view> keys;
  bool only = false;
};
const CallKeys kCallKeys[] = {
    {"build_bar_chart", {"labels", "values"}, true},
    {"build_bubble_map", {"labels", "values"}},
    {"build_choropleth", {"labels", "values"}},
    {"build_cone_chart", {"x", "y", "z", "u", "v", "w"}},
    {"build_dbscan_chart", {"x", "y"}, true},
    {"build_dbscan_chart_3d", {"x", "y", "z"}, true},
    {"build_donut_chart", {"values"}},
    {"build_grid", {"charts"}},
    {"build_grouped_bar", {"labels", "values", "series"}, true},
    {"build_hbar", {"labels", "values"}, true},
    {"build_kmeans_chart", {"x", "y"}, true},
    {"build_line_chart", {"labels", "values"}, true},
    {"build_multiline_chart", {"x_labels", "series"}},
    {"build_pie_chart", {"values"}},
    {"build_slideshow", {"charts"}},
    {"build_stacked_bar", {"labels", "values", "series"}, true},
    {"build_surface3d_chart", {"matrix"}},
    {"build_voxels_chart", {"x", "y", "z"}},
    {"build_wireframe3d_chart", {"matrix"}},
    {"plot_chart", {"x", "y"}},
};

const CallKeys* call_keys(std::string_view resolved) {
  for (const CallKeys& c : kCallKeys)
    if (c.call == resolved) return &c;
  return nullptr;
}

// Variants that read 'labels' and 'values' without pairing them one to one,
// with the extra elements they still leave out; every other variant that
// reads both draws the smaller length, and so do the calls below.
struct Unpaired {
  std::string_view family;
  std::string_view variant;  // empty: every variant of the family
  bool drops_values;         // values past the last label are not drawn
  bool drops_labels;         // labels past the last value are not drawn
  // said of values past the last label that are read but drawn as no mark
  std::string_view values_past = {};
};
constexpr Unpaired kUnpaired[] = {
    {"area", "", true, false},        {"bar", "multicategory", true, false}, {"venn", "", true, false},
    {"bar_3d", "", false, false},     {"funnel3d", "", false, false},
    {"pie3d", "", false, false},      {"ridgeline3d", "", false, false},    {"violin3d", "", false, false},
    {"scatter", "continuous_hue", false, false}, {"pulse", "", false, false}, {"pulse", "dot", false, true},
    {"pulse", "wave", false, true},   {"facet", "", false, true},           {"line", "sparkline", false, true},
    {"pie", "kpi", false, true, "the values past the labels are counted in the total but drawn as no slice"},
    // values are the cells of a grid of labels by x labels
    {"heatmap", "", false, false},
};
constexpr std::string_view kPairingCalls[] = {"build_bar_chart", "build_hbar",        "build_line_chart",
                                              "build_bubble_map", "build_choropleth", "build_pie_chart",
                                              "build_donut_chart"};

// Labels and values of different lengths where the drawing keeps the
// smaller one: both lengths, and how many are drawn.
void append_length_mismatch(std::string& line, bool& first, std::string_view resolved, const ParamNames* row,
                            const audit::CallAudit& a) {
  const std::size_t nl = a.labels_len, nv = a.values_len;
  if (nl == nv || nl == 0 || nv == 0) return;
  bool pairs = false;
  if (row) {
    if (!lists(*row, "labels") || !lists(*row, "values")) return;
    const Unpaired* u = nullptr;
    for (const Unpaired& e : kUnpaired)
      if (e.family == row->family && (e.variant == row->variant || (e.variant.empty() && !u))) u = &e;
    pairs = !u || (nv > nl ? u->drops_values : u->drops_labels);
    if (u && nv > nl && !u->values_past.empty()) {
      if (!first) line += "; ";
      first = false;
      plot::append_list_lengths(line, {{"labels", nl}, {"values", nv}});
      line += ": ";
      line += u->values_past;
      return;
    }
  } else {
    pairs = std::find(std::begin(kPairingCalls), std::end(kPairingCalls), resolved) != std::end(kPairingCalls);
  }
  if (!pairs) return;
  if (!first) line += "; ";
  first = false;
  plot::append_list_lengths(line, {{"labels", nl}, {"values", nv}});
  line += ": the first " + std::to_string(std::min(nl, nv)) + " of each are drawn";
}

// Series and their names of different numbers, where the variant drawn
// reads both: a series past the names takes a name of its own, and a name
// past the series names nothing.
void append_series_names_mismatch(std::string& line, bool& first, const ParamNames* row, const audit::CallAudit& a) {
  const std::size_t ns = a.series_len, nn = a.series_names_len;
  if (!row || ns == nn || ns == 0 || nn == 0 || !lists(*row, "series") || !lists(*row, "series_names")) return;
  if (!first) line += "; ";
  first = false;
  plot::append_list_lengths(line, {{"series", ns}, {"series_names", nn}});
  line += ns > nn ? ": the series past the names are drawn with names of their own"
                  : ": the names past the series name nothing";
}

bool draws_chart(std::string_view resolved) {
  return call_keys(resolved) || family_by_call(resolved) || single_row_of(resolved);
}

bool given(const audit::CallAudit& a, std::string_view key) {
  const std::uint8_t id = plot::chart_data_field_id(key);
  return id != plot::CHART_DATA_NONE && (a.data_fields >> id & 1);
}

const ParamNames* true_row(std::string_view family, std::string_view variant) {
  for (const ParamNames& r : true_required_params())
    if (r.family == family && r.variant == variant) return &r;
  return nullptr;
}

// The data keys named in a catalog example text (keyword arguments), in order.
std::vector<std::string_view> example_data_keys(std::string_view family, std::string_view variant) {
  std::vector<std::string_view> out;
  for (const ParamExample& e : param_examples()) {
    if (e.family != family || e.variant != variant) continue;
    const std::string_view t = e.text;
    int depth = 0;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
      const char c = t[i];
      if (quoted) {
        if (c == '\\') ++i;
        else if (c == '"') quoted = false;
      } else if (c == '"') {
        quoted = true;
      } else if (c == '[' || c == '(' || c == '{') {
        ++depth;
      } else if (c == ']' || c == ')' || c == '}') {
        --depth;
      } else if (depth == 0 && c == '=') {
        std::string_view k = t.substr(start, i - start);
        while (!k.empty() && (k.front() == ' ' || k.front() == ',')) k.remove_prefix(1);
        while (!k.empty() && k.back() == ' ') k.remove_suffix(1);
        if (plot::chart_data_field_id(k) != plot::CHART_DATA_NONE) out.push_back(k);
      } else if (depth == 0 && c == ',') {
        start = i + 1;
      }
    }
    break;
  }
  return out;
}

template <class Keys>
void append_key_list(std::string& line, const Keys& keys, std::string_view last = " and ") {
  std::size_t i = 0;
  const std::size_t n = keys.size();
  for (std::string_view k : keys) {
    if (i) line += i + 1 == n ? last : ", ";
    line += '\'';
    line += k;
    line += '\'';
    ++i;
  }
}

// "no chart drawn" and what would draw: the keys the variant drawn (or the
// call) draws from, the ones the payload lacks, and another variant of the
// family whose keys the payload gives.
void append_no_chart(std::string& line, std::string_view resolved, const ChartFamily* family, std::string_view name,
                     std::string_view variant, const audit::CallAudit& a) {
  line += "no chart drawn";
  std::vector<std::string_view> keys;
  const ParamNames* row = name.empty() ? nullptr : true_row(name, variant);
  if (row) {
    keys.assign(row->names.begin(), row->names.end());
  } else if (!name.empty()) {
    keys = example_data_keys(name, variant);
  }
  if (keys.empty()) {
    if (const CallKeys* c = call_keys(resolved)) keys.assign(c->keys.begin(), c->keys.end());
  }
  const bool variants = family && family->variants().size() > 1;
  if (!keys.empty()) {
    line += variants ? ": variant '" + std::string(variant) + "' draws from " : ": it draws from ";
    append_key_list(line, keys);
    std::vector<std::string_view> lacking;
    for (std::string_view k : keys)
      if (!given(a, k)) lacking.push_back(k);
    if (lacking.empty()) {
      line += ", which hold nothing it can draw";
    } else {
      line += ", and the payload has no ";
      append_key_list(line, lacking, " or ");
    }
  }
  if (!variants) return;
  // The first other variant, in the family's order, that reads a key the
  // payload gives and the variant drawn does not.
  const ParamNames* pick = nullptr;
  for (const ChartVariant& v : family->variants()) {
    if (v.name == variant) continue;
    const ParamNames* r = true_row(family->name, v.name);
    if (!r) continue;
    for (std::string_view k : r->names)
      if (given(a, k) && std::find(keys.begin(), keys.end(), k) == keys.end()) pick = r;
    if (pick) break;
  }
  if (!pick) return;
  line += "; variant '";
  line += pick->variant;
  line += "' draws ";
  std::vector<std::string_view> has, lacks;
  for (std::string_view k : pick->names) (given(a, k) ? has : lacks).push_back(k);
  append_key_list(line, has);
  if (!lacks.empty()) {
    line += " with ";
    append_key_list(line, lacks);
  }
}

bool any_option(const audit::CallAudit& a) {
  for (std::uint64_t w : a.option_fields)
    if (w) return true;
  return false;
}

}  // namespace

void report_chart_call(std::string_view called, std::string_view resolved, audit::CallAudit& a, std::string_view page,
                       bool handler_spoke) {
  if (a.parse_failed) {
    a.parse_failed = false;
    if (page.empty()) a.parse_line += "; no chart drawn";
    a.parse_line += '\n';
    diag::write_line(a.parse_line);
    return;
  }
  // The handler's own line says why nothing was drawn (memory that ran out,
  // say); a note of the variant drawn and the keys it reads would contradict it.
  if (a.draw_failed && page.empty()) return;
  const bool unknown_variant = a.variant_noted && a.variant_row < 0 && a.variant_word_resolved;
  const bool noted = a.chart_read && (a.unknown.size() != 0 || a.data_fields != 0 || any_option(a) || unknown_variant);
  // An empty chart page is always explained, unless the handler said why
  // itself; a call that draws no chart (a page edit) is left to itself.
  const bool explain = page.empty() && !handler_spoke && (a.chart_read || draws_chart(resolved));
  if (!noted && !explain) return;

  // The family and variant drawn: the call's own resolution of its family's
  // variant word, else the default of the family the call draws, else the
  // one row of a family without variants.
  const ChartFamily* family = a.variant_noted ? family_of(a.variants) : nullptr;
  if (family && call_of(family->name) != resolved) family = nullptr;
  const bool resolved_here = family != nullptr;
  std::string_view variant;
  if (family) {
    variant = a.variant_row >= 0 ? a.variants[std::size_t(a.variant_row)].name : family->default_variant();
  } else if ((family = family_by_call(resolved))) {
    variant = family->default_variant();
  }
  const ParamNames* row = family ? accepted_row(family->name, variant) : single_row_of(resolved);
  if (row) variant = row->variant;

  std::string line;
  bool first = true;
  if (noted) {
    const CallKeys* own = row ? nullptr : call_keys(resolved);
    const std::initializer_list<std::string_view> only = own && own->only ? own->keys : std::initializer_list<std::string_view>{};
    for (std::size_t i = 0; i < a.unknown.size(); ++i) {
      if (line.empty()) line.reserve(160);
      audit::append_unread(line, first, a.unknown[i], {}, hint_for(a.unknown[i], row, only), a.unknown.whole_size(i));
    }
    std::string by;
    if (row) {
      for (std::size_t i = 0; i < CHART_DATA_FIELD_COUNT; ++i) {
        if (!(a.data_fields >> i & 1)) continue;
        if (lists(*row, CHART_DATA_KEYS[i]) ||
            (!CHART_DATA_ALT_KEYS[i].empty() && lists(*row, CHART_DATA_ALT_KEYS[i])))
          continue;
        if (by.empty()) by = "variant '" + std::string(variant) + "'";
        const std::string_view key = a.data_alt_keys >> i & 1 ? CHART_DATA_ALT_KEYS[i] : CHART_DATA_KEYS[i];
        audit::append_unread(line, first, key, by, data_hint_for(key, *row));
      }
    }
    // Options that another variant of the family reads, with the first of them.
    if (family && row) {
      for (std::size_t i = 0; i < plot::CHART_OPTION_COUNT; ++i) {
        if (!(a.option_fields[i / 64] >> (i % 64) & 1)) continue;
        const std::span<const std::string_view> readers =
            readers_elsewhere(family->name, variant, CHART_OPTION_KEYS[i]);
        if (readers.empty()) continue;
        if (by.empty()) by = "variant '" + std::string(variant) + "'";
        audit::append_unread(line, first, CHART_OPTION_KEYS[i], by, {});
        line += " (variant '";
        line += readers[0];
        line += "' reads it)";
      }
    }
    for (std::size_t i = 0; i + 1 < a.route_unread.size(); i += 2) {
      audit::append_unread(line, first, a.route_unread[i], "the chart drawn without a variant", {});
      line += " (variant '";
      line += a.route_unread[i + 1];
      line += "' reads it)";
    }
    for (std::size_t i = 0; i + 1 < a.drawn_instead.size(); i += 2) {
      audit::append_unread(line, first, a.drawn_instead[i], {}, {});
      line += " ('";
      line += a.drawn_instead[i + 1];
      line += "' is drawn instead)";
    }
    append_length_mismatch(line, first, resolved, row, a);
    append_series_names_mismatch(line, first, row, a);
    if (resolved_here && unknown_variant && a.variant_word.whole_size(0) != 0) {
      if (!first) line += "; ";
      first = false;
      line += "unknown variant ";
      json::append_quoted_excerpt(line, a.variant_word[0], '\'', a.variant_word.whole_size(0));
      line += ", drawing '";
      line += family->default_variant();
      line += '\'';
    }
  }
  if (page.empty() && (explain || !first)) {
    if (!first) line += "; ";
    first = false;
    // The family drawn, or the one row of a family without variants.
    if (family && !row) family = nullptr;
    append_no_chart(line, resolved, family, row ? row->family : std::string_view(), variant, a);
  }
  if (first) return;
  std::string out;
  out.reserve(line.size() + called.size() + 16);
  out += "korvanth: ";
  out += called;
  out += ": ";
  out += line;
  out += '\n';
  diag::write_line(out);
}

}  // namespace korv::catalog
