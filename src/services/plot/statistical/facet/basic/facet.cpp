// Small multiples: one chart of the family per facet value, each a whole
// page in its own iframe. Being separate documents, the cells keep their
// own ids (gradients, clip paths) without clashing.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/alloc/page_buffer.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/chart_input/parse/chart_data.hpp"
#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/facet/joint/kind_resolver.hpp"
#include "platform/alloc/shortage.hpp"

namespace korv::plot {
namespace {

// The facets a grid draws at most: each is a framed page of its own, and a
// browser opens some 64 of them in a few seconds (250 took it half a minute).
constexpr std::size_t kMostFacets = 64;
constexpr std::string_view kMostFacetsSaid = "a grid draws at most 64, each a framed page a browser opens in turn";

std::string facet_text(const json::Value& v) {
  switch (v.kind()) {
    case json::Kind::String: return v.str();
    case json::Kind::Bool: return v.as_bool() ? "true" : "false";
    case json::Kind::U64: return std::to_string(v.as_u64());
    case json::Kind::I64: return std::to_string(v.as_i64());
    case json::Kind::F64: return text::debug_float(v.as_f64());
    default: return "?";
  }
}

bool is_key_dropped(std::string_view k) {
  return k == "cols" || k == "family" || k == "layout" || k == "facet_by" || k == "cell_width" || k == "cell_height";
}

std::int64_t size_of(const json::Value* v, std::int64_t dflt) {
  if (!v) return dflt;
  if (v->kind() == json::Kind::I64) return v->as_i64();
  if (v->kind() == json::Kind::U64 && v->as_u64() <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
    return std::int64_t(v->as_u64());
  return dflt;
}

// Absurd sizes give some number, never undefined behaviour: the geometry
// is worked out in 128 bits with overflow checks and clamped to 64.
struct Sat {
  __int128 v;
  bool over = false;
  Sat operator*(Sat o) const {
    Sat r{0, over || o.over};
    r.over |= __builtin_mul_overflow(v, o.v, &r.v);
    return r;
  }
  Sat operator+(Sat o) const {
    Sat r{0, over || o.over};
    r.over |= __builtin_add_overflow(v, o.v, &r.v);
    return r;
  }
  std::int64_t clamp() const {
    if (over || v > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
    if (v < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(v);
  }
};

void push_srcdoc(std::string& out, std::string_view page) {
  std::string esc;
  esc.reserve(page.size() + 16);
  for (char c : page) {
    switch (c) {
      case '"': esc += "&quot;"; break;
      case '&': esc += "&amp;"; break;
      case '<': esc += "&lt;"; break;
      case '>': esc += "&gt;"; break;
      default: esc += c;
    }
  }
  out += esc;
}

// A cell's title: its value, after the chart's title where both fit the
// cell at the titles' 15 px (the grid's own title above the cells names
// the chart where they do not).
std::string cell_title(const std::string& title, std::string_view value, std::int64_t cell_width) {
  if (title.empty()) return std::string(value);
  std::string both = title + " \xE2\x80\x94 ";
  both.append(value);
  return label_text_width(both, 15.0) <= static_cast<double>(cell_width) - 8.0 ? both : std::string(value);
}

void build_facet_into(std::string_view json_in, std::string& out) {
  CompositeDepth depth;
  if (!depth.ok()) return;
  json::Value obj;
  if (!read_payload_object(json_in, obj)) return;
  const json::Value* fam = member(obj, "family");
  const std::string family = fam && fam->is_string() ? fam->str() : "histogram";
  CallHandler fn = build_fn_for_kind(family);
  if (!fn) return;

  std::vector<std::string> facets;
  if (const json::Value* fb = member(obj, "facet_by"); fb && fb->is_array()) {
    facets.reserve(fb->items().size());
    for (const auto& e : fb->items()) facets.push_back(facet_text(e));
  }
  if (facets.empty()) {
    fn(json_in, out);
    return;
  }
  const json::Value* t = member(obj, "title");
  const std::string title = t && t->is_string() ? t->str() : std::string();
  const bool titled = !title.empty();
  std::uint64_t k = 3;
  if (const json::Value* c = member(obj, "cols"); c && c->kind() == json::Kind::U64) k = c->as_u64();
  if (k == 0) k = 1;
  const std::int64_t cw = size_of(member(obj, "cell_width"), 320);
  const std::int64_t ch = size_of(member(obj, "cell_height"), 280);

  // A data list of another length than 'facet_by' is not split by facet:
  // every panel draws it whole, which a list one item off is seldom meant to.
  for (const auto& m : obj.members()) {
    if (is_key_dropped(m.key) || !m.value.is_array() || m.value.items().size() == facets.size() ||
        chart_data_field_id(m.key) == CHART_DATA_NONE)
      continue;
    const auto& items = m.value.items();
    if (!items.empty() && (items.front().is_array() || items.front().is_object())) continue;
    say_lengths_differ("facet", {{m.key, items.size()}, {"facet_by", facets.size()}},
                       "it is not split by facet: every panel draws all " + std::to_string(items.size()));
  }

  // The facet values in order of first appearance, each with its rows.
  std::vector<std::string_view> distinct;
  std::vector<std::vector<std::size_t>> rows_of;
  {
    std::unordered_map<std::string_view, std::size_t> index;
    for (std::size_t i = 0; i < facets.size(); ++i) {
      const auto [it, fresh] = index.try_emplace(facets[i], distinct.size());
      if (fresh) {
        distinct.push_back(facets[i]);
        rows_of.emplace_back();
      }
      rows_of[it->second].push_back(i);
    }
  }

  const std::int64_t W = (Sat{__int128(k)} * Sat{cw} + Sat{14} * Sat{__int128(k) - 1} + Sat{32}).clamp();
  const std::string escaped_title = titled ? text::escape_html(title) : std::string();
  // The head names the grid's height, known once the cells are written:
  // they are written after room for the longest head, which the head then
  // takes in place (a grid of many megabytes is not copied to be headed).
  const auto write_head = [&](std::string& o, std::int64_t H) {
    append_composite_head(o, escaped_title, W, H, "facet");
    o += ".zk-facet-grid{display:grid;grid-template-columns:repeat(";
    text::append_uint(o, k);
    o += ",minmax(";
    text::append_int(o, cw);
    o +=
        "px,1fr));gap:14px}.zk-facet-cell{display:flex;flex-direction:column;align-items:center}.zk-facet-label{"
        "margin-top:4px;font-size:12px;font-weight:500;color:#475569;text-align:center;background:#ffffff;"
        "padding:1px 8px;border-radius:6px}</style></head><body>";
    if (titled) {
      o += "<p class=\"zk-facet-title\">";
      o += escaped_title;
      o += "</p>";
    }
    o += "<div class=\"zk-facet-grid\">";
  };
  std::string cells;
  write_head(cells, std::numeric_limits<std::int64_t>::min());
  const std::size_t head_room = cells.size();

  // Each cell is a whole page: a facet value a row would make a page of
  // gigabytes, so past the budget only the leading facets are drawn; and
  // each is a frame of its own, of which a browser opens a few dozen in a
  // few seconds.
  const std::size_t room = page_budget(json_in.size());
  const std::size_t most = std::min(distinct.size(), kMostFacets);
  std::size_t drawn = 0;
  bool full = false;
  for (; drawn < most; ++drawn) {
    const std::string_view v = distinct[drawn];
    json::Value cell = json::Value::object();
    for (const auto& m : obj.members()) {
      if (is_key_dropped(m.key)) continue;
      if (m.value.is_array() && m.value.items().size() == facets.size()) {
        json::Value part = json::Value::array();
        for (std::size_t i : rows_of[drawn]) part.push(m.value.items()[i]);
        cell.members().push_back(json::Member{m.key, std::move(part)});
      } else {
        cell.members().push_back(m);
      }
    }
    set_member(cell, "width", json::Value(cw));
    set_member(cell, "height", json::Value(ch));
    set_member(cell, "title", json::Value(cell_title(title, v, cw)));
    std::string payload;
    json::write(cell, payload);
    const std::string page = run_builder(fn, payload);
    const std::size_t mark = cells.size();
    cells += "<div class=\"zk-facet-cell\" style=\"width:";
    text::append_int(cells, cw);
    cells += "px\"><iframe class=\"zk-facet-frame\" style=\"width:";
    text::append_int(cells, cw);
    cells += "px;height:";
    text::append_int(cells, ch);
    cells += "px;border:0;background:transparent\" loading=\"lazy\" srcdoc=\"";
    push_srcdoc(cells, page);
    cells += "\"></iframe><div class=\"zk-facet-label\">";
    cells += text::escape_html(v);
    cells += "</div></div>";
    if (drawn > 0 && cells.size() - head_room > room) {
      cells.resize(mark);
      full = true;
      break;
    }
    // The grid's room from its first cell, as far as the budget goes: a
    // grid grown cell by cell would hold its old and new room at once, and
    // a large one is written into the room its taker lends.
    if (drawn == 0) {
      const std::size_t cell_bytes = cells.size() - head_room;
      alloc::reserve_page(cells, sat_add(head_room + 64, std::min(sat_mul(cell_bytes, distinct.size()),
                                                                   sat_add(room, sat_mul(cell_bytes, 2)))));
    }
  }
  if (full) report_leading_drawn("facet grid", "draws", drawn, distinct.size(), "facets");
  else report_leading_drawn("facet grid", "draws", drawn, distinct.size(), "facets", kMostFacetsSaid);

  const std::uint64_t n = drawn;
  const std::int64_t rows = std::int64_t(std::max<std::uint64_t>((n + k - 1) / k, 1));
  const Sat rr{__int128(rows)};
  const std::int64_t H = (rr * Sat{__int128(ch) + 22} + Sat{14} * Sat{rr.v - 1} + Sat{titled ? 59 : 32}).clamp();
  std::string head;
  write_head(head, H);
  cells.replace(0, head_room, head);
  cells += "</div></body></html>";
  if (out.empty()) out = std::move(cells);
  else out += cells;
}

void build_facet(std::string_view json_in, std::string& out) {
  const std::size_t mark = out.size();
  try {
    build_facet_into(json_in, out);
  } catch (...) {
    out.resize(mark);
    // A shortage fails the call at its door; an empty page is no answer.
    if (alloc::handling_shortage()) alloc::note_shortage("facet chart");
  }
}

}  // namespace
}  // namespace korv::plot

KORV_REGISTER_CALL(build_facet, ::korv::plot::build_facet)
KORV_THINNING(build_facet, ::korv::kLeadingCut)
