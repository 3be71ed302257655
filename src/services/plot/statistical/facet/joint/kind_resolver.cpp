/*
 * Turns a chart-kind word into the handler that draws it, and holds the tools with which the
 * composite charts edit a request and open their page. A word is looked up in a sorted table for
 * its registry name, and the registry then gives the handler. Requests go through
 * read_payload_object first, which sorts the members by key; set_member relies on that order and
 * keeps it. A composite holds a CompositeDepth while it runs its panels, since a panel may itself
 * be a composite.
 */
#include "services/plot/statistical/facet/joint/kind_resolver.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/text/numtext.hpp"
#include "services/plot/chart_input/parse/sanitize.hpp"
#include "services/registry/page_thinning.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

// Word -> registry name of the builder; sorted by word for the lookup.
constexpr std::array<std::pair<SV, SV>, 60> kKinds = [] {
  // Rows may stand in any order, as the table is sorted below at compile time. The size must equal
  // the number of rows: with too few rows, the rest would be pairs with an empty word.
  std::array<std::pair<SV, SV>, 60> t{{
      {"bar", "build_bar"},
      {"grouped_bar", "build_grouped_bar"},
      {"stacked_bar", "build_stacked_bar"},
      {"line", "build_line"},
      {"lineplot", "build_line"},
      {"area", "build_area_chart"},
      {"slope", "build_slope"},
      {"scatter", "build_scatter_chart"},
      {"scatterternary", "build_scatter_ternary"},
      {"pie", "build_pie"},
      {"donut", "build_donut_chart"},
      {"funnel", "build_funnel"},
      {"hist", "build_histogram"},
      {"histogram", "build_histogram"},
      {"ridgeline", "build_ridgeline_chart"},
      {"eventplot", "build_eventplot"},
      {"box", "build_boxplot"},
      {"boxplot", "build_boxplot"},
      {"violin", "build_violin"},
      {"kde", "build_kde_chart"},
      {"density", "build_kde_chart"},
      {"heatmap", "build_heatmap"},
      {"correlogram", "build_correlogram"},
      {"bubble", "build_bubble"},
      {"hexbin", "build_hexbin"},
      {"splom", "build_splom"},
      {"dendrogram", "build_dendrogram"},
      {"circle_pack", "build_circle_pack"},
      {"icicle", "build_icicle"},
      {"treemap", "build_treemap"},
      {"sunburst", "build_sunburst"},
      {"waterfall", "build_waterfall"},
      {"arc_diagram", "build_arc_diagram"},
      {"hive", "build_hive"},
      {"chord", "build_chord"},
      {"sankey", "build_sankey"},
      {"parcats", "build_parcats"},
      {"venn", "build_venn"},
      {"radar", "build_radar_chart"},
      {"polar", "build_radar_chart"},
      {"orbita", "build_orbita"},
      {"pulse", "build_pulse"},
      {"parallel", "build_parallel"},
      {"plot_web", "build_plot_web"},
      {"gauge", "build_gauge"},
      {"bullet", "build_bullet"},
      {"dumbbell", "build_dumbbell"},
      {"lollipop", "build_lollipop_chart"},
      {"candlestick", "build_candlestick"},
      {"gantt", "build_gantt"},
      {"stackplot", "build_stackplot"},
      {"multiline", "build_multiline_chart"},
      {"wordcloud", "build_wordcloud"},
      {"facet", "build_facet"},
      {"facetgrid", "build_facet"},
      {"facet_grid", "build_facet"},
      {"small_multiples", "build_facet"},
      {"joint", "build_joint"},
      {"jointplot", "build_joint"},
      {"bivariate", "build_joint"},
  }};
  std::sort(t.begin(), t.end());
  return t;
}();

// Counted per thread, so charts built at the same time on different threads do not add to each
// other's nesting.
thread_local int g_depth = 0;

// The builder's registry name of an exact chart-kind word; empty for none.
SV call_of_kind(SV word) noexcept {
  // The table's shortest words, such as "bar", have 3 letters and its longest, "small_multiples",
  // has 15. A new word outside that range is never found until these bounds are widened.
  if (word.size() < 3 || word.size() > 15) return {};
  auto it = std::lower_bound(kKinds.begin(), kKinds.end(), word,
                             [](const std::pair<SV, SV>& e, SV w) { return e.first < w; });
  // lower_bound gives the first word not less than the one sought, so equality still has to be
  // checked: "boxen" lands on "boxplot" and is refused.
  return it == kKinds.end() || it->first != word ? SV() : it->second;
}

}  // namespace

// Null has two causes, a word not in the table and a name for which no call is registered; callers
// treat both as nothing to draw.
CallHandler build_fn_for_kind(std::string_view word) noexcept {
  const SV call = call_of_kind(word);
  if (call.empty()) return nullptr;
  const CallEntry* e = find_call(call);
  return e ? e->handler : nullptr;
}

// An unknown word counts as one that can only be cut to its leading items.
unsigned thinning_forms_for_kind(std::string_view word) noexcept {
  const SV call = call_of_kind(word);
  return call.empty() ? kLeadingCut : thinning_forms(call);
}

// Each run writes into a fresh string, so a handler that gives up without writing yields an empty
// page.
std::string run_builder(CallHandler fn, std::string_view payload) {
  std::string page;
  fn(payload, page);
  return page;
}

// The count goes up even when the limit is passed, and the destructor takes it back on every path,
// exceptions included. Callers therefore construct first and ask ok() afterwards; kMax itself is
// still allowed.
CompositeDepth::CompositeDepth() noexcept { ++g_depth; }
CompositeDepth::~CompositeDepth() { --g_depth; }
bool CompositeDepth::ok() const noexcept { return g_depth <= kMax; }

// On failure out is left untouched.
bool read_payload_object(std::string_view json, json::Value& out) {
  json::Value v;
  if (!json::try_parse(sanitize_json_numbers_keeping_missing(json), v) || !v.is_object()) return false;
  json::Object& m = v.members();
  // Byte order of the keys; of a repeated key the last value wins.
  std::stable_sort(m.begin(), m.end(), [](const json::Member& a, const json::Member& b) { return a.key < b.key; });
  // With equal keys side by side, a member is kept only if the next one has another key. The keys
  // b:1, a:2, b:3 sort to a:2, b:1, b:3 and leave a:2, b:3; the sort has to be stable for the
  // later b to stand last.
  json::Object unique;
  unique.reserve(m.size());
  for (std::size_t i = 0; i < m.size(); ++i)
    if (i + 1 == m.size() || m[i + 1].key != m[i].key) unique.push_back(std::move(m[i]));
  out = json::Value(std::move(unique));
  return true;
}

// The pointer goes into obj, so a later set_member or drop_member on the same object may leave it
// dangling.
const json::Value* member(const json::Value& obj, std::string_view key) noexcept {
  for (const auto& m : obj.members())
    if (m.key == key) return &m.value;
  return nullptr;
}

// Replaces the value in place, or inserts at the key's sorted position. The binary search needs
// the members sorted by key, which holds for an object that starts empty and is filled only
// through here.
void set_member(json::Value& obj, std::string_view key, json::Value v) {
  for (auto& m : obj.members())
    if (m.key == key) {
      m.value = std::move(v);
      return;
    }
  auto& ms = obj.members();
  auto at = std::lower_bound(ms.begin(), ms.end(), key, [](const json::Member& a, std::string_view k) { return a.key < k; });
  ms.insert(at, json::Member{std::string(key), std::move(v)});
}

// The other members keep their order, and an absent key changes nothing.
void drop_member(json::Value& obj, std::string_view key) {
  auto& ms = obj.members();
  ms.erase(std::remove_if(ms.begin(), ms.end(), [&](const json::Member& m) { return m.key == key; }), ms.end());
}

// Ends inside an open style element: the caller adds its own rules and must then close style and
// head. The title is written as given, so it has to be escaped beforehand.
void append_composite_head(std::string& out, std::string_view escaped_title, std::int64_t W, std::int64_t H,
                           std::string_view kind) {
  out += "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>";
  out += escaped_title;
  out += "</title><meta name=\"zk-content-size\" content=\"";
  text::append_int(out, W);
  out += 'x';
  text::append_int(out, H);
  out +=
      "\"><style>*{box-sizing:border-box}body{margin:0;padding:16px;font-family:-apple-system,BlinkMacSystemFont,"
      "'Segoe UI',Roboto,sans-serif;background:transparent}.zk-";
  // The kind completes the class name: "joint" gives .zk-joint-title, which the caller's title
  // paragraph must use.
  out += kind;
  // The page is transparent and may be shown on any host (a frame of a dark
  // notebook): its own words stand on a ground of their own, as its charts do.
  out += "-title{font-size:15px;font-weight:600;margin:0 0 12px;color:#1a202c;background:#ffffff;display:table;"
         "padding:2px 10px;border-radius:8px}";
}

}  // namespace korv::plot
