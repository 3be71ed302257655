#include "services/plot/statistical/common/page_budget.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/alloc/shortage.hpp"
#include "platform/diag.hpp"
#include "platform/json/json.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/registry/call_audit.hpp"

namespace korv::plot {

void push_tip_text(std::string& out, std::string_view text, std::size_t& left_out) {
  const std::string_view kept = cut_name(text, kTipTextCut);
  left_out += text.size() - kept.size();
  text::push_xml_escaped(out, kept);
}

void report_tip_cut(std::string_view chart, std::size_t left_out) {
  if (left_out == 0) return;
  diag::write_line("korvanth: " + std::string(chart) + " tooltip titles keep the first " +
                   std::to_string(kTipTextCut) + " bytes of each name and label (" + std::to_string(left_out) +
                   " bytes left out)\n");
}

namespace {

// Every line on what a chart kept of a list has this one form: "korvanth:
// <chart> <verb> <which> <kept><of><total> <items> (<total - kept><left><why>)",
// `of` being " of the " where the total is a list's own length, `left`
// " older left out: " where the newest are kept.
void say_kept(std::string_view chart, std::string_view verb, std::string_view which, std::size_t kept,
              std::string_view of, std::size_t total, std::string_view items, std::string_view left = " left out: ",
              std::string_view why = kPastBudget) {
  std::string line = "korvanth: ";
  line.append(chart).append(" ").append(verb).append(" ").append(which).append(" ").append(std::to_string(kept));
  line.append(of).append(std::to_string(total)).append(" ").append(items).append(" (");
  line.append(std::to_string(total - kept)).append(left).append(why).append(")\n");
  diag::write_line(line);
}

// The fewest items a list keeps: a range, a point or a colour (two to four
// numbers) is not an item list.
constexpr std::size_t kLeastKept = 4;

std::size_t svg_bytes(std::string_view page) noexcept {
  std::size_t n = 0;
  for (std::size_t at = page.find("<svg"); at != std::string_view::npos; at = page.find("<svg", at)) {
    const std::size_t end = page.find("</svg>", at);
    if (end == std::string_view::npos) return n + (page.size() - at);
    n += end + 6 - at;
    at = end + 6;
  }
  return n;
}

// A grid given as its axes and its cells in one flat list (a heatmap's row
// and column names and its values): the cells' member, and its axes' in
// the order they are given. A grid of two axes holds its cells row by row
// (the first axis slowest); one of three, as volumes do, x fastest.
struct Grid {
  std::size_t cells = 0;
  std::vector<std::size_t> axes;
  bool found() const noexcept { return !axes.empty(); }
};

bool flat_list(const json::Value& v) noexcept {
  if (!v.is_array() || v.items().size() < 2) return false;
  for (const json::Value& x : v.items())
    if (x.is_array() || x.is_object()) return false;
  return true;
}

Grid find_grid(const json::Value& v) {
  Grid g;
  if (!v.is_object()) return g;
  const json::Object& m = v.members();
  std::vector<std::size_t> flat;
  for (std::size_t i = 0; i < m.size(); ++i)
    if (flat_list(m[i].value)) flat.push_back(i);
  if (flat.size() < 3) return g;
  auto len = [&](std::size_t i) { return m[i].value.items().size(); };
  const std::size_t cells = *std::max_element(flat.begin(), flat.end(),
                                              [&](std::size_t a, std::size_t b) { return len(a) < len(b); });
  std::vector<std::size_t> others;
  for (std::size_t i : flat)
    if (i != cells) others.push_back(i);
  const std::size_t n = others.size();
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t b = a + 1; b < n; ++b)
      if (sat_mul(len(others[a]), len(others[b])) == len(cells)) return {cells, {others[a], others[b]}};
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t b = a + 1; b < n; ++b)
      for (std::size_t c = b + 1; c < n; ++c)
        if (sat_mul(sat_mul(len(others[a]), len(others[b])), len(others[c])) == len(cells))
          return {cells, {others[a], others[b], others[c]}};
  return g;
}

std::size_t longest_list(const json::Value& v, const Grid& grid) noexcept {
  std::size_t n = 0;
  if (v.is_array()) {
    n = v.items().size();
    for (const json::Value& x : v.items())
      if (x.is_array() || x.is_object()) n = std::max(n, longest_list(x, Grid{}));
  } else if (v.is_object()) {
    const json::Object& m = v.members();
    for (std::size_t i = 0; i < m.size(); ++i)
      if (!grid.found() || i != grid.cells) n = std::max(n, longest_list(m[i].value, Grid{}));
  }
  return n;
}

// A copy of v with every list cut to its leading (or trailing) `keep`
// items, at each depth: what is left out is never copied.
json::Value kept_copy(const json::Value& v, std::size_t keep, Kept kept) {
  if (v.is_array()) {
    const json::Array& a = v.items();
    const std::size_t n = std::min(a.size(), keep);
    const std::size_t from = kept == Kept::leading ? 0 : a.size() - n;
    json::Array out;
    out.reserve(n);
    for (std::size_t i = from; i < from + n; ++i)
      out.push_back(a[i].is_array() || a[i].is_object() ? kept_copy(a[i], keep, kept) : a[i]);
    return json::Value(std::move(out));
  }
  if (v.is_object()) {
    json::Value out = json::Value::object();
    out.members().reserve(v.members().size());
    for (const json::Member& m : v.members()) out.members().push_back({m.key, kept_copy(m.value, keep, kept)});
    return out;
  }
  return v;
}

// The cells of the grid's leading rows and columns (every axis cut to
// `keep`), from the whole request's cells.
json::Array kept_cells(const json::Value& whole, const Grid& g, std::size_t keep) {
  const json::Object& m = whole.members();
  const json::Array& cells = m[g.cells].value.items();
  std::size_t n[3] = {1, 1, 1}, k[3] = {1, 1, 1};
  for (std::size_t a = 0; a < g.axes.size(); ++a) {
    n[a] = m[g.axes[a]].value.items().size();
    k[a] = std::min(n[a], keep);
  }
  json::Array out;
  out.reserve(k[0] * k[1] * k[2]);
  if (g.axes.size() == 2) {
    for (std::size_t r = 0; r < k[0]; ++r)
      for (std::size_t c = 0; c < k[1]; ++c) out.push_back(cells[r * n[1] + c]);
  } else {
    for (std::size_t z = 0; z < k[2]; ++z)
      for (std::size_t y = 0; y < k[1]; ++y)
        for (std::size_t x = 0; x < k[0]; ++x) out.push_back(cells[x + n[0] * (y + n[1] * z)]);
  }
  return out;
}

// The request with every list cut to its leading (or trailing) `keep`
// items, a grid's cells to those of its kept rows and columns.
std::string kept_request(const json::Value& whole, const Grid& grid, std::size_t keep, Kept kept) {
  json::Value cut;
  if (grid.found()) {
    // the cells are gathered from the whole, not copied whole first
    cut = json::Value::object();
    const json::Object& m = whole.members();
    for (std::size_t i = 0; i < m.size(); ++i)
      cut.members().push_back(
          {m[i].key, i == grid.cells ? json::Value(kept_cells(whole, grid, keep)) : kept_copy(m[i].value, keep, kept)});
  } else {
    cut = kept_copy(whole, keep, kept);
  }
  std::string text;
  json::write(cut, text);
  return text;
}

// Lists of the request shorter than its longest that the cut shortened as
// well (a chart's series beside its points): one line per length, naming
// the lists of that length, for the items the line on the longest does not
// count.
void say_shorter_lists_cut(const std::string& chart, const json::Value& whole, std::size_t kept,
                           std::size_t total) {
  if (!whole.is_object()) return;
  const json::Object& m = whole.members();
  std::vector<bool> said(m.size(), false);
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (said[i] || !m[i].value.is_array()) continue;
    const std::size_t n = m[i].value.items().size();
    if (n <= kept || n >= total) continue;
    std::vector<std::size_t> same{i};
    for (std::size_t j = i + 1; j < m.size(); ++j)
      if (m[j].value.is_array() && m[j].value.items().size() == n) {
        said[j] = true;
        same.push_back(j);
      }
    std::string lists = "in ";
    for (std::size_t k = 0; k < same.size(); ++k) {
      if (k) lists += k + 1 == same.size() ? " and " : ", ";
      lists.append("'").append(m[same[k]].key).append("'");
    }
    say_kept(chart, "keeps", "the first", kept, " of the ", n, lists);
  }
}

// A list of lists as long as the longest, named list by list beside it
// ("series" and "series_names") and its lists cut as well (series of
// values along as many axes): the lists it leaves out are items of their
// own, beside those of the longest list the first line counts. (A square
// matrix's rows are the items of its labels: no names of their own.)
void say_cut_lists_of_lists(const std::string& chart, const json::Value& whole, std::size_t kept,
                            std::size_t total) {
  if (!whole.is_object() || kept >= total) return;
  auto named = [&](const std::string& key) {
    for (const json::Member& n : whole.members())
      if (n.key == key + "_names" && n.value.is_array() && n.value.items().size() > kept) return true;
    return false;
  };
  for (const json::Member& m : whole.members()) {
    if (!m.value.is_array() || m.value.items().size() != total || !named(m.key)) continue;
    const json::Array& a = m.value.items();
    const bool cut_within = std::all_of(a.begin(), a.end(), [](const json::Value& x) { return x.is_array(); }) &&
                            std::any_of(a.begin(), a.end(), [&](const json::Value& x) { return x.items().size() > kept; });
    if (!cut_within) continue;
    say_kept(chart, "keeps", "the first", kept, " of the ", total, "lists in '" + m.key + "'");
  }
}

}  // namespace

void report_leading_drawn(std::string_view chart, std::string_view verb, std::size_t drawn, std::size_t total,
                          std::string_view items, std::string_view why) {
  if (drawn >= total) return;
  say_kept(chart, verb, "its first", drawn, " of ", total, items, " left out: ", why);
}

bool within_page_budget(std::string_view page, std::size_t request_bytes) noexcept {
  const std::size_t budget = page_budget(request_bytes);
  if (page.size() <= budget) return true;
  if (page.find("<canvas") == std::string_view::npos) return false;
  return page.size() <= std::max(budget, sat_mul(request_bytes, kCanvasGrowth)) && svg_bytes(page) <= budget;
}

std::string items_request(std::span<const std::string> labels, std::span<const double> values) {
  std::string out;
  std::size_t bytes = 32 + 24 * values.size();
  for (const std::string& l : labels) bytes += l.size() + 3;
  out.reserve(bytes);
  out += "{\"labels\":[";
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i) out += ',';
    json::write_string(out, labels[i]);
  }
  out += "],\"values\":[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out += ',';
    if (std::isfinite(values[i])) json::write_f64(out, values[i], json::FloatForm::Short);
    else out += "null";
  }
  out += "]}";
  return out;
}

std::size_t items_in_request(std::string_view request, std::size_t most) {
  json::Value v;
  if (!json::try_parse(request, v)) return most;
  const json::Value* l = v.find("labels");
  return l && l->is_array() ? std::min(most, l->items().size()) : most;
}

namespace {

// From a page past its budget drawn from the leading `keep` of the
// request's `total` items, its lists are cut further, fewer each turn until
// the page fits, and the lines say what was kept.
void cut_to_budget(std::string_view chart, std::string_view request, const json::Value& whole, const Grid& grid,
                   std::size_t total, std::string& page, std::size_t keep, double growth, PageDraw draw, void* self,
                   void (*drop_lines)(void*), void* lines, Kept kept) {
  const double budget = double(page_budget(request.size()));
  std::size_t drawn = keep;
  // How fast the page grows with its lists: at least as they do, faster
  // where it draws a mark a pair (a matrix of names); read from each draw.
  for (int turn = 0; turn < 12 && keep > kLeastKept && !within_page_budget(page, request.size()); ++turn) {
    const double was_page = double(page.size()), was_keep = double(keep);
    keep = std::clamp(std::size_t(was_keep * std::pow(0.9 * budget / was_page, 1.0 / growth)), kLeastKept, keep - 1);
    const std::string text = kept_request(whole, grid, keep, kept);
    // the page past its budget goes before the next is drawn: a draw's
    // memory is a few times its page
    std::string().swap(page);
    drop_lines(lines);
    draw(self, text, page);
    if (page.empty()) {
      // a draw of less that writes nothing: the whole page, as it was
      drop_lines(lines);
      draw(self, request, page);
      drawn = total;
      break;
    }
    drawn = keep;
    if (page.size() < was_page && keep < was_keep)
      growth = std::clamp(std::log(was_page / double(page.size())) / std::log(was_keep / double(keep)), 1.0, 3.0);
  }
  if (drawn < total && keep <= kLeastKept && !within_page_budget(page, request.size())) {
    // Its fewest items still pass the budget: the page's own parts do (a
    // map's land), and fewer items cannot help. It is drawn whole.
    std::string().swap(page);
    drop_lines(lines);
    draw(self, request, page);
    drawn = total;
  }
  std::string name(chart);
  std::replace(name.begin(), name.end(), '_', ' ');
  if (kept == Kept::leading) {
    report_leading_drawn(name, "draws", drawn, total, "items");
    if (drawn < total) {
      // a grid's shorter axes are cut to their leading rows too (its cells,
      // longer than any axis, are not counted)
      say_shorter_lists_cut(name, whole, drawn, total);
      if (!grid.found()) say_cut_lists_of_lists(name, whole, drawn, total);
    }
  } else if (drawn < total) {
    say_kept(name, "draws", "its last", drawn, " of ", total, "items", " older left out: ");
  }
}

// The first share of a request weighed: its leading items, at most this
// many (a page of a few megabytes where a mark is a few hundred bytes).
constexpr std::size_t kFirstShare = 4096;
// A page estimated past its budget by this factor is cut without being
// drawn whole; nearer, the estimate could be its own error.
constexpr double kClearlyPast = 4.0;

double growth_between(double page1, double keep1, double page2, double keep2) noexcept {
  if (page2 <= page1 || keep2 <= keep1) return 1.0;
  return std::clamp(std::log(page2 / page1) / std::log(keep2 / keep1), 1.0, 3.0);
}

}  // namespace

void hold_page_budget_past(std::string_view chart, std::string_view request, std::string& page, PageDraw draw,
                           void* self, void (*drop_lines)(void*), void* lines, Kept kept) {
  // Only pages: an answer of numbers or records is what was asked for.
  if (page.empty() || page.front() != '<' || within_page_budget(page, request.size())) return;
  json::Value whole;
  if (!json::try_parse(request, whole)) return;
  // a stream's samples are no grid: its newest rows of a grid would be
  // another chart
  const Grid grid = kept == Kept::leading ? find_grid(whole) : Grid{};
  const std::size_t total = longest_list(whole, grid);
  if (total <= kLeastKept) return;
  cut_to_budget(chart, request, whole, grid, total, page, total, 1.0, draw, self, drop_lines, lines, kept);
}

namespace {

// The weighing: whether it drew the page (false: it is drawn whole).
bool weigh_page(std::string_view chart, std::string_view request, std::string& page, PageDraw draw, void* self,
                void (*drop_lines)(void*), void* lines, Kept kept) {
  json::Value whole;
  if (!json::try_parse(request, whole)) return false;
  const Grid grid = kept == Kept::leading ? find_grid(whole) : Grid{};
  const std::size_t total = longest_list(whole, grid);
  if (total < kWeighedItems) return false;
  const double budget = double(page_budget(request.size()));
  // What a share's page is weighed against: a page that holds its marks on
  // a canvas may hold their numbers, a few bytes a request byte.
  double limit = budget;
  auto share = [&](std::size_t keep) {
    std::string().swap(page);
    drop_lines(lines);
    const std::string text = kept_request(whole, grid, keep, kept);
    draw(self, text, page);
    if (page.find("<canvas") != std::string::npos)
      limit = std::max(budget, double(sat_mul(request.size(), kCanvasGrowth)));
    return !page.empty() && page.front() == '<';
  };
  // The page of the fewest items is the page's own parts (its frame and
  // script, a map's land), which every share holds once; the items' part is
  // read as a power of their count from two shares.
  // (A chart that draws nothing of so few, a surface of 4^3 samples, has
  // none to count.)
  const double own = share(kLeastKept) ? double(page.size()) : 0.0;
  const std::size_t k1 = std::clamp(total / 64, 2 * kLeastKept, kFirstShare), k2 = 4 * k1;
  if (!share(k1)) return false;
  const double p1 = double(page.size());
  if (!within_page_budget(page, request.size())) {
    cut_to_budget(chart, request, whole, grid, total, page, k1, 1.0, draw, self, drop_lines, lines, kept);
    return true;
  }
  if (!share(k2)) return false;
  const double p2 = double(page.size());
  if (!within_page_budget(page, request.size())) {
    cut_to_budget(chart, request, whole, grid, total, page, k2, growth_between(p1, double(k1), p2, double(k2)), draw,
                  self, drop_lines, lines, kept);
    return true;
  }
  // A page whose items' part grows slower than they do (a chart that
  // samples its marks or caps them itself) reads as a power below one.
  const double items1 = p1 - own, items2 = p2 - own;
  if (items1 <= 0 || items2 <= items1) return false;
  const double power = std::min(std::log(items2 / items1) / std::log(double(k2) / double(k1)), 3.0);
  const double whole_page = own + items2 * std::pow(double(total) / double(k2), power);
  if (power < 0.5 || whole_page < kClearlyPast * limit) return false;
  // The estimate is borne out by a share past the budget (the one estimated
  // at twice it) before the cut goes on from there: a chart that holds its
  // own page small keeps the page it draws whole.
  const double twice = double(k2) * std::pow((2 * limit - own) / items2, 1.0 / power);
  if (twice >= double(total)) return false;
  const std::size_t keep = std::max(std::size_t(twice), k2 + 1);
  if (!share(keep) || within_page_budget(page, request.size())) return false;
  cut_to_budget(chart, request, whole, grid, total, page, keep,
                growth_between(p2, double(k2), double(page.size()), double(keep)), draw, self, drop_lines, lines, kept);
  return true;
}

}  // namespace

bool draw_page_weighed(std::string_view chart, std::string_view request, std::string& page, PageDraw draw,
                       void* self, void (*drop_lines)(void*), void* lines, Kept kept) {
  // Short of this the budget still grows with the request, and its page is
  // quick to draw whole.
  if (request.size() < kPageCeiling / kPageGrowth || alloc::shortage_noted()) return false;
  // What the shares' draws noted and said is forgotten when the page is
  // drawn whole after all: it then says all of it itself.
  const audit::DrawNotes notes = audit::take_draw_notes();
  try {
    if (weigh_page(chart, request, page, draw, self, drop_lines, lines, kept)) return true;
  } catch (...) {
    // Memory the weighing ran out of (the request read whole, a share's
    // draw) is no answer of the call's: the page drawn whole says its own.
    if (!alloc::handling_shortage()) throw;
  }
  // (none was noted before it)
  alloc::forget_shortage();
  std::string().swap(page);
  drop_lines(lines);
  audit::put_back_draw_notes(notes);
  return false;
}

void report_whole_page(std::string_view surface, std::string_view page) {
  if (page.size() <= kPageCeiling) return;
  // a canvas page holds its marks as numbers: only its svg is laid out
  if (page.find("<canvas") != std::string_view::npos && svg_bytes(page) <= kPageCeiling) return;
  diag::write_line("korvanth: " + std::string(surface) + " writes its page whole past its size budget (" +
                   std::to_string(page.size()) + " of " + std::to_string(kPageCeiling) +
                   " bytes): its marks are the caller's own, not cut\n");
}

}  // namespace korv::plot
