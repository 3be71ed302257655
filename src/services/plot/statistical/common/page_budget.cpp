#include "services/plot/statistical/common/page_budget.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "platform/alloc/shortage.hpp"
#include "platform/diag.hpp"
#include "platform/json/json.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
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
// " older left out: " where the newest are kept; a thinned list has no
// `which` ("treemap draws 41685 of 100000 tiles (58315 folded into 'Other':
// ...)").
void say_kept(std::string_view chart, std::string_view verb, std::string_view which, std::size_t kept,
              std::string_view of, std::size_t total, std::string_view items, std::string_view left = " left out: ",
              std::string_view why = kPastBudget) {
  std::string line = "korvanth: ";
  line.append(chart).append(" ").append(verb).append(" ");
  if (!which.empty()) line.append(which).append(" ");
  line.append(std::to_string(kept));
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

// A top-level member as the grid reads it: a flat list (of two or more
// numbers or names) and its length.
struct ListShape {
  bool flat = false;
  std::size_t len = 0;
};

Grid grid_of(std::span<const ListShape> m) {
  Grid g;
  std::vector<std::size_t> flat;
  for (std::size_t i = 0; i < m.size(); ++i)
    if (m[i].flat) flat.push_back(i);
  if (flat.size() < 3) return g;
  auto len = [&](std::size_t i) { return m[i].len; };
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

std::size_t longest_list(const json::Value& v) noexcept {
  std::size_t n = 0;
  if (v.is_array()) {
    n = v.items().size();
    for (const json::Value& x : v.items())
      if (x.is_array() || x.is_object()) n = std::max(n, longest_list(x));
  } else if (v.is_object()) {
    for (const json::Member& m : v.members()) n = std::max(n, longest_list(m.value));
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

// The request with every list cut to its leading (or trailing) `keep`
// items.
std::string kept_request(const json::Value& whole, std::size_t keep, Kept kept) {
  std::string text;
  json::write(kept_copy(whole, keep, kept), text);
  return text;
}

// The request's text read for its lists without building it: no number is
// read and nothing is allocated an item, so a request whose page is drawn
// whole after all costs the weighing a scan, not a second parse. A chart's
// cut is written from the text too, its numbers and words as given: a bare
// NaN or Infinity, which the chart's reader takes as a missing number and
// the tree's parse refuses, is weighed and kept as any number.
namespace text_lists {

constexpr std::size_t kNone = std::string_view::npos;
// As deep as the tree's parse reads.
constexpr int kDeepest = json::kMaxDepth;

std::size_t space(std::string_view t, std::size_t i) noexcept {
  while (i < t.size() && (t[i] == ' ' || t[i] == '\n' || t[i] == '\r' || t[i] == '\t')) ++i;
  return i;
}

std::size_t string_end(std::string_view t, std::size_t i) noexcept {
  for (++i; i < t.size(); ++i) {
    if (t[i] == '\\') ++i;
    else if (t[i] == '"') return i + 1;
  }
  return kNone;
}

// A number or a word (true, null, NaN, -Infinity): up to what ends it.
std::size_t word_end(std::string_view t, std::size_t i) noexcept {
  const std::size_t from = i;
  while (i < t.size() && t[i] != ',' && t[i] != ']' && t[i] != '}' && t[i] != ':' && t[i] != ' ' && t[i] != '\n' &&
         t[i] != '\r' && t[i] != '\t' && t[i] != '"' && t[i] != '[' && t[i] != '{')
    ++i;
  return i == from ? kNone : i;
}

struct Read {
  std::size_t end = kNone;  // past the value
  std::size_t longest = 0;  // the longest list in it, itself too
  ListShape shape;          // itself, where it is a list
  // where it is a list: whether each of its items is a list, and the
  // longest of them
  bool lists = false;
  std::size_t longest_item = 0;
};

// The value at i (space before it allowed).
Read value(std::string_view t, std::size_t i, int depth) noexcept {
  Read r;
  i = space(t, i);
  if (i >= t.size() || depth > kDeepest) return r;
  const char c = t[i];
  if (c == '"') {
    r.end = string_end(t, i);
    return r;
  }
  if (c == '[' || c == '{') {
    const bool list = c == '[';
    const char close = list ? ']' : '}';
    std::size_t n = 0;
    bool nested = false, lists = true;
    i = space(t, i + 1);
    if (i < t.size() && t[i] == close) {
      r.end = i + 1;
      return r;
    }
    for (;;) {
      if (!list) {
        i = space(t, i);
        if (i >= t.size() || t[i] != '"' || (i = string_end(t, i)) == kNone) return r;
        i = space(t, i);
        if (i >= t.size() || t[i] != ':') return r;
        ++i;
      }
      const std::size_t at = space(t, i);
      const Read item = value(t, at, depth + 1);
      if (item.end == kNone) return r;
      nested = nested || t[at] == '[' || t[at] == '{';
      lists = lists && t[at] == '[';
      r.longest_item = std::max(r.longest_item, item.shape.len);
      r.longest = std::max(r.longest, item.longest);
      ++n;
      i = space(t, item.end);
      if (i < t.size() && t[i] == ',') {
        ++i;
        continue;
      }
      if (i < t.size() && t[i] == close) break;
      return r;
    }
    if (list) {
      r.longest = std::max(r.longest, n);
      r.shape = {n >= 2 && !nested, n};
      r.lists = lists;
    }
    r.end = i + 1;
    return r;
  }
  r.end = word_end(t, i);
  return r;
}

// A request read for its lists: its top-level members (where it is an
// object), each with its value's place and shape.
struct Member {
  std::size_t key = 0, value = 0, end = 0;  // key's quote, value's first byte, past the value
  std::size_t longest = 0;
  ListShape shape;
  bool list = false, lists = false;  // a list; a list of lists
  std::size_t longest_item = 0;
};
struct Lists {
  bool object = false;
  std::size_t longest = 0;  // where the request is no object
  std::vector<Member> members;
};

// A member's key, read from its quoted text (escapes and all).
std::string key(std::string_view t, const Member& m) {
  const std::string_view quoted = t.substr(m.key, string_end(t, m.key) - m.key);
  if (quoted.find('\\') == std::string_view::npos) return std::string(quoted.substr(1, quoted.size() - 2));
  json::Value v;
  return json::try_parse(quoted, v) && v.is_string() ? v.str() : std::string(quoted.substr(1, quoted.size() - 2));
}

bool read(std::string_view t, Lists& out) {
  std::size_t i = space(t, 0);
  if (i < t.size() && t[i] == '{') {
    out.object = true;
    i = space(t, i + 1);
    if (i < t.size() && t[i] == '}') return space(t, i + 1) == t.size();
    for (;;) {
      Member m;
      i = space(t, i);
      m.key = i;
      if (i >= t.size() || t[i] != '"' || (i = string_end(t, i)) == kNone) return false;
      i = space(t, i);
      if (i >= t.size() || t[i] != ':') return false;
      m.value = space(t, i + 1);
      const Read v = value(t, m.value, 1);
      if (v.end == kNone) return false;
      m.end = v.end;
      m.longest = v.longest;
      m.shape = v.shape;
      m.list = t[m.value] == '[';
      m.lists = m.list && v.lists;
      m.longest_item = v.longest_item;
      out.members.push_back(m);
      i = space(t, v.end);
      if (i < t.size() && t[i] == ',') {
        ++i;
        continue;
      }
      if (i < t.size() && t[i] == '}') return space(t, i + 1) == t.size();
      return false;
    }
  }
  const Read v = value(t, i, 0);
  out.longest = v.longest;
  return v.end != kNone && space(t, v.end) == t.size();
}

Grid grid(const Lists& l) {
  if (!l.object) return {};
  std::vector<ListShape> shapes;
  shapes.reserve(l.members.size());
  for (const Member& m : l.members) shapes.push_back(m.shape);
  return grid_of(shapes);
}

std::size_t longest(const Lists& l, const Grid& grid) noexcept {
  if (!l.object) return l.longest;
  std::size_t n = 0;
  for (std::size_t i = 0; i < l.members.size(); ++i)
    if (!grid.found() || i != grid.cells) n = std::max(n, l.members[i].longest);
  return n;
}

// From an item of a list, the place of the list's closing bracket: the
// items past those kept are passed over, not read.
std::size_t close_of(std::string_view t, std::size_t i) noexcept {
  for (int depth = 0;; ++i) {
    const char c = t[i];
    if (c == '"') {
      i = string_end(t, i) - 1;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      if (depth == 0) return i;
      --depth;
    }
  }
}

// The value at i copied with every list cut to its leading `keep` items,
// at each depth (the text was read whole before: it is well formed);
// `closed_at`, where known, the place of its closing bracket.
std::size_t copy_kept(std::string_view t, std::size_t i, std::size_t keep, std::string& out,
                      std::size_t closed_at = kNone) {
  i = space(t, i);
  const char c = t[i];
  if (c != '[' && c != '{') {
    const std::size_t end = c == '"' ? string_end(t, i) : word_end(t, i);
    out.append(t.substr(i, end - i));
    return end;
  }
  const bool list = c == '[';
  const char close = list ? ']' : '}';
  out.push_back(c);
  i = space(t, i + 1);
  for (std::size_t n = 0; t[i] != close; ++n) {
    if (!list) {
      const std::size_t key_end = string_end(t, i);
      if (n) out.push_back(',');
      out.append(t.substr(i, key_end - i)).push_back(':');
      i = copy_kept(t, space(t, key_end) + 1, keep, out);
    } else if (n < keep) {
      if (n) out.push_back(',');
      i = copy_kept(t, i, keep, out);
    } else {
      i = closed_at != kNone ? closed_at : close_of(t, i);
      break;
    }
    i = space(t, i);
    if (t[i] == ',') i = space(t, i + 1);
  }
  out.push_back(close);
  return i + 1;
}

// The grid's cells of its leading rows and columns (every axis cut to
// `keep`), in their order, read from the text of the cells' list.
void copy_kept_cells(std::string_view t, const Lists& l, const Grid& g, std::size_t keep, std::string& out) {
  std::size_t n[3] = {1, 1, 1}, k[3] = {1, 1, 1};
  for (std::size_t a = 0; a < g.axes.size(); ++a) {
    n[a] = l.members[g.axes[a]].shape.len;
    k[a] = std::min(n[a], keep);
  }
  const Member& cells = l.members[g.cells];
  out.push_back('[');
  std::size_t i = space(t, cells.value + 1), written = 0;
  for (std::size_t idx = 0; idx < cells.shape.len; ++idx) {
    bool kept = false, past = false;
    if (g.axes.size() == 2) {
      const std::size_t r = idx / n[1], c = idx % n[1];
      kept = r < k[0] && c < k[1];
      past = r >= k[0];
    } else {
      const std::size_t x = idx % n[0], y = (idx / n[0]) % n[1], z = idx / (n[0] * n[1]);
      kept = x < k[0] && y < k[1] && z < k[2];
      past = z >= k[2];
    }
    if (past) break;
    const std::size_t end = value(t, i, 0).end;
    if (kept) {
      if (written++) out.push_back(',');
      out.append(t.substr(i, end - i));
    }
    i = space(t, end);
    if (t[i] == ',') i = space(t, i + 1);
  }
  out.push_back(']');
}

// The request with every list cut to its leading `keep` items, a grid's
// cells to those of its kept rows and columns, its numbers and names as
// given.
std::string kept_text(std::string_view t, const Lists& l, const Grid& grid, std::size_t keep) {
  std::string out;
  if (!l.object) {
    copy_kept(t, 0, keep, out);
    return out;
  }
  out.reserve(std::min(t.size(), std::size_t(1) << 16));
  out.push_back('{');
  for (std::size_t i = 0; i < l.members.size(); ++i) {
    const Member& m = l.members[i];
    if (i) out.push_back(',');
    out.append(t.substr(m.key, string_end(t, m.key) - m.key)).push_back(':');
    if (grid.found() && i == grid.cells) copy_kept_cells(t, l, grid, keep, out);
    else copy_kept(t, m.value, keep, out, t[m.value] == '[' ? m.end - 1 : kNone);
  }
  out.push_back('}');
  return out;
}

}  // namespace text_lists

// Lists of the request shorter than its longest that the cut shortened as
// well (a chart's series beside its points): one line per length, naming
// the lists of that length, for the items the line on the longest does not
// count.
void say_shorter_lists_cut(const std::string& chart, std::string_view t, const text_lists::Lists& l,
                           std::size_t kept, std::size_t total) {
  if (!l.object) return;
  const std::vector<text_lists::Member>& m = l.members;
  std::vector<bool> said(m.size(), false);
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (said[i] || !m[i].list) continue;
    const std::size_t n = m[i].shape.len;
    if (n <= kept || n >= total) continue;
    std::vector<std::size_t> same{i};
    for (std::size_t j = i + 1; j < m.size(); ++j)
      if (m[j].list && m[j].shape.len == n) {
        said[j] = true;
        same.push_back(j);
      }
    std::string lists = "in ";
    for (std::size_t k = 0; k < same.size(); ++k) {
      if (k) lists += k + 1 == same.size() ? " and " : ", ";
      lists.append("'").append(text_lists::key(t, m[same[k]])).append("'");
    }
    say_kept(chart, "keeps", "the first", kept, " of the ", n, lists);
  }
}

// A list of lists as long as the longest, named list by list beside it
// ("series" and "series_names") and its lists cut as well (series of
// values along as many axes): the lists it leaves out are items of their
// own, beside those of the longest list the first line counts. (A square
// matrix's rows are the items of its labels: no names of their own.)
void say_cut_lists_of_lists(const std::string& chart, std::string_view t, const text_lists::Lists& l,
                            std::size_t kept, std::size_t total) {
  if (!l.object || kept >= total) return;
  auto named = [&](const std::string& key) {
    for (const text_lists::Member& n : l.members)
      if (n.list && n.shape.len > kept && text_lists::key(t, n) == key + "_names") return true;
    return false;
  };
  for (const text_lists::Member& m : l.members) {
    if (!m.list || m.shape.len != total || !m.lists || m.longest_item <= kept) continue;
    const std::string key = text_lists::key(t, m);
    if (named(key)) say_kept(chart, "keeps", "the first", kept, " of the ", total, "lists in '" + key + "'");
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

// A chart's name as its lines write it: "arc diagram", not "arc_diagram".
std::string chart_name(std::string_view chart) {
  std::string name(chart);
  std::replace(name.begin(), name.end(), '_', ' ');
  return name;
}

// The requests a cut draws: a chart's, its leading items, written from the
// request's text as given; a stream's, its newest, from its tree (a
// stream's request is its own, its numbers written finite).
struct Cuts {
  std::string_view request;
  Kept kept = Kept::leading;
  text_lists::Lists read;  // leading
  json::Value whole;       // trailing
  Grid grid;
  std::size_t total = 0;  // items of its longest list (a grid's cells aside)

  // Whether the request is one it cuts, read for its lists (its words
  // numbers, as the chart's reader takes them).
  bool take(std::string_view text, Kept k) {
    request = text, kept = k;
    if (kept == Kept::leading) {
      if (!text_lists::read(request, read)) return false;
      grid = text_lists::grid(read);
      total = text_lists::longest(read, grid);
    } else {
      if (!json::try_parse(request, whole)) return false;
      total = longest_list(whole);
    }
    return true;
  }
  std::string text(std::size_t keep) const {
    return kept == Kept::leading ? text_lists::kept_text(request, read, grid, keep)
                                 : kept_request(whole, keep, kept);
  }
};

// From a page past its budget drawn from the leading `keep` of the
// request's `total` items, its lists are cut further, fewer each turn until
// the page fits, and the lines say what was kept.
void cut_to_budget(std::string_view chart, const Cuts& cuts, std::string& page, std::size_t keep, double growth,
                   PageDraw draw, void* self, void (*drop_lines)(void*), void* lines) {
  const std::string_view request = cuts.request;
  const std::size_t total = cuts.total;
  const Kept kept = cuts.kept;
  const double budget = double(page_budget(request.size()));
  std::size_t drawn = keep;
  // the fewest items drawn past the budget, and their page
  std::size_t over_keep = 0;
  double over_page = 0;
  // How fast the page grows with its lists: at least as they do, faster
  // where it draws a mark a pair (a matrix of names); read from each draw.
  for (int turn = 0; turn < 12 && keep > kLeastKept && !within_page_budget(page, request.size()); ++turn) {
    const double was_page = double(page.size()), was_keep = double(keep);
    over_keep = keep, over_page = was_page;
    keep = std::clamp(std::size_t(was_keep * std::pow(0.9 * budget / was_page, 1.0 / growth)), kLeastKept, keep - 1);
    const std::string text = cuts.text(keep);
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
  // A cut that lands far short of the budget (its growth read too slow from
  // a draw far past it: a grid of three axes grows as their cube, or
  // faster) steps back up toward it, between the items it keeps and the
  // fewest past it: first by the growth read from those two, then halving.
  if (drawn < total && over_keep > drawn + 1 && !page.empty() && within_page_budget(page, request.size())) {
    double in_page = double(page.size());
    const double room = 0.9 * budget;
    bool stale = false;  // the page drawn last is past the budget
    for (int turn = 0; turn < 4 && over_keep > drawn + 1 && in_page < room / 2; ++turn) {
      const double in_keep = double(drawn);
      const double g = std::clamp(std::log(over_page / in_page) / std::log(double(over_keep) / in_keep), 1.0, 6.0);
      const std::size_t up = stale ? drawn + (over_keep - drawn) / 2
                                   : std::clamp(std::size_t(in_keep * std::pow(room / in_page, 1.0 / g)), drawn + 1,
                                                over_keep - 1);
      std::string().swap(page);
      drop_lines(lines);
      draw(self, cuts.text(up), page);
      if (page.empty()) {
        stale = true;
        break;
      }
      // (within the budget itself: a canvas page's room for its numbers is
      // its request's, and a step past the budget would be cut again drawn
      // from its kept request)
      if (double(page.size()) <= budget) {
        drawn = keep = up;
        in_page = double(page.size());
        stale = false;
      } else {
        over_keep = up, over_page = double(page.size());
        stale = true;
      }
    }
    if (stale) {
      // past it after all: the items kept before, drawn again
      std::string().swap(page);
      drop_lines(lines);
      draw(self, cuts.text(drawn), page);
    }
  }
  if (drawn < total && keep <= kLeastKept && !within_page_budget(page, request.size())) {
    // Its fewest items still pass the budget: the page's own parts do (a
    // map's land), and fewer items cannot help. It is drawn whole.
    std::string().swap(page);
    drop_lines(lines);
    draw(self, request, page);
    drawn = total;
  }
  const std::string name = chart_name(chart);
  if (kept == Kept::leading) {
    report_leading_drawn(name, "draws", drawn, total, "items");
    if (drawn < total) {
      // a grid's shorter axes are cut to their leading rows too (its cells,
      // longer than any axis, are not counted)
      say_shorter_lists_cut(name, request, cuts.read, drawn, total);
      if (!cuts.grid.found()) say_cut_lists_of_lists(name, request, cuts.read, drawn, total);
    }
  } else if (drawn < total) {
    say_kept(name, "draws", "its last", drawn, " of ", total, "items", " older left out: ");
  }
  // and the page says it
  if (drawn < total) write_page_note(page, cut_note(drawn, total, kept != Kept::leading), std::nullopt);
}

// The first share of a request weighed: its leading items, at most this
// many (a page of a few megabytes where a mark is a few hundred bytes).
constexpr std::size_t kFirstShare = 4096;
// A page estimated past its budget by this factor is cut without being
// drawn whole; nearer, the estimate could be its own error. A page whose
// family thins its marks is drawn in its form from nearer (its draw under
// the allowance is the whole page where its lists fit it).
constexpr double kClearlyPast = 4.0;
constexpr double kNearlyPast = 1.5;

double growth_between(double page1, double keep1, double page2, double keep2) noexcept {
  if (page2 <= page1 || keep2 <= keep1) return 1.0;
  return std::clamp(std::log(page2 / page1) / std::log(keep2 / keep1), 1.0, 3.0);
}

// What the stderr line says became of a thinned list's other items.
std::string_view left_of(ThinForm form) noexcept {
  switch (form) {
    case kFoldForm: return " folded into 'Other': ";
    case kDecimateForm: return " left out between each pixel column's first, last, least and greatest: ";
    case kSampleForm: return " left out of a sample, every statistic of all of them: ";
    case kBlockForm: return " drawn in blocks: ";
    case kStepForm: return " merged into steps that keep the running total: ";
    default: return " left out: ";
  }
}

// One line a thinned list: "treemap draws 41685 of 100000 tiles (58315
// folded into 'Other': the page would pass its size budget)".
void say_thinned(std::string_view chart, std::span<const Thinned> thinned) {
  const std::string name = chart_name(chart);
  for (const Thinned& t : thinned) say_kept(name, "draws", "", t.drawn, " of ", t.total, t.items, left_of(t.form));
}

// The allowance a draw of `keep` items whose page took `page` bytes (past
// the budget or within it) is estimated to hold within the budget at.
std::size_t allowance_for(std::string_view request, std::size_t keep, double page, double own, double growth) {
  const double room = 0.9 * double(page_budget(request.size()));
  const double items = std::max(page - own, 1.0);
  const double ratio = std::pow(std::max(room - own, 0.05 * room) / items, 1.0 / std::max(growth, 1.0));
  return std::max(std::size_t(std::min(double(keep) * ratio, 1e15)), kLeastKept);
}

// Whether a page thinned to `page` bytes may hold its budget whole: each
// thinned list grown back to its whole length at the page's growth.
bool whole_may_fit(std::span<const Thinned> thinned, double page, double own, double growth,
                   std::size_t request_bytes) {
  double ratio = 1.0;
  for (const Thinned& t : thinned)
    if (t.drawn > 0) ratio = std::max(ratio, double(t.total) / double(t.drawn));
  const double whole = own + std::max(page - own, 0.0) * std::pow(ratio, std::max(growth, 1.0));
  return whole <= double(page_budget(request_bytes));
}

// A call that thins its marks: its whole request drawn under an allowance
// of `keep` items a list, fewer each turn while its page passes the budget
// (`own` the page's part that no item takes, `growth` how fast the rest
// grows with them). A draw that held every list whole within the budget is
// the whole page. False where the family thinned nothing, or passed the
// budget at the fewest: nothing of it is left, and the page is cut to its
// leading items instead.
bool draw_thinned(std::string_view chart, std::string_view request, std::string& page, PageDraw draw, void* self,
                  void (*drop_lines)(void*), void* lines, std::size_t keep, double own, double growth) {
  keep = std::max(keep, kLeastKept);
  // (each turn sorts the same whole values: once is enough)
  const WholeMemo memo;
  // (a draw that thinned nothing holds lists shorter than its allowance,
  // of items the request's lists make: it is given a smaller one, but one
  // that draws the same page again is not thinned by the family at all)
  std::size_t unthinned = 0, last_keep = 0, fits = 0;
  double last_items = 0;
  // (ten turns: a page whose bulk is a list the allowance thins only below
  // its length, a violin of each of 8,334 groups, shrinks little a turn
  // until then, and six left it to the leading cut)
  for (int turn = 0; turn < 10; ++turn) {
    std::string().swap(page);
    drop_lines(lines);
    DrawAllowance allowance(keep);
    draw(self, request, page);
    if (page.empty() || page.front() != '<') break;
    if (allowance.thinned().empty()) {
      // every list held whole: the whole page, where it is within the budget
      if (within_page_budget(page, request.size())) return true;
      if (allowance.longest() != 0 && allowance.longest() < keep) {
        // the family's own lists are shorter than the request's: an
        // allowance short of them, where the budget holds the page
        keep = std::clamp(allowance_for(request, allowance.longest(), double(page.size()), own, growth), kLeastKept,
                          std::max(allowance.longest(), kLeastKept + 1) - 1);
        unthinned = page.size();
        continue;
      }
      if (page.size() == unthinned) break;
      unthinned = page.size();
    } else {
      const std::string note = thinned_note(allowance.thinned());
      if (within_page_budget(page, request.size()) && write_page_note(page, note, allowance.whole(), allowance.pairs()) &&
          within_page_budget(page, request.size())) {
        // A page far short of its budget whose lists the allowance held
        // (not the family's own form: pixel columns) is drawn once more
        // under the allowance it estimates, and back at this one where
        // that passes the budget.
        const bool held = std::any_of(allowance.thinned().begin(), allowance.thinned().end(),
                                      [&](const Thinned& t) { return t.drawn + t.drawn / 8 >= keep; });
        const std::size_t more = allowance_for(request, keep, double(page.size()), own, growth);
        if (fits == 0 && held && double(page.size()) < 0.45 * double(page_budget(request.size())) &&
            more > keep + keep / 8) {
          fits = keep;
          keep = more;
          last_keep = 0;
          continue;
        }
        // An allowance read from an estimate can thin a page that holds its
        // budget whole: where the thinned lists' growth says the whole fits,
        // it is drawn whole, and kept where it does.
        if (fits == 0 && whole_may_fit(allowance.thinned(), double(page.size()), own, growth, request.size())) {
          std::string().swap(page);
          drop_lines(lines);
          {
            const DrawAllowance unlimited(kNoAllowance);
            draw(self, request, page);
          }
          if (!page.empty() && page.front() == '<' && within_page_budget(page, request.size())) return true;
          std::string().swap(page);
          drop_lines(lines);
          const DrawAllowance again(keep);
          draw(self, request, page);
          if (page.empty() || page.front() != '<' || again.thinned().empty() ||
              !write_page_note(page, thinned_note(again.thinned()), again.whole(), again.pairs()))
            break;
          say_thinned(chart, again.thinned());
          return true;
        }
        say_thinned(chart, allowance.thinned());
        return true;
      }
    }
    if (fits != 0 && keep > fits) {
      // stepped up past the budget: the allowance that fitted, again
      keep = fits;
      continue;
    }
    if (keep <= kLeastKept) break;
    // how fast the page grows with its allowance, read from the draws past it
    const double items = std::max(double(page.size()) - own, 1.0);
    if (last_keep > keep && last_items > items)
      growth = std::clamp(std::log(last_items / items) / std::log(double(last_keep) / double(keep)), 1.0, 3.0);
    last_keep = keep;
    last_items = items;
    const std::size_t fewer = std::size_t(0.95 * double(keep));
    keep = std::clamp(std::min(allowance_for(request, keep, double(page.size()), own, growth), fewer), kLeastKept,
                      keep - 1);
  }
  std::string().swap(page);
  drop_lines(lines);
  return false;
}

}  // namespace

namespace {
std::atomic<bool> g_whole_pages{false};
}  // namespace

void draw_pages_whole(bool on) noexcept { g_whole_pages.store(on, std::memory_order_relaxed); }
bool pages_drawn_whole() noexcept { return g_whole_pages.load(std::memory_order_relaxed); }

void hold_page_budget_past(std::string_view chart, std::string_view request, std::string& page, PageDraw draw,
                           void* self, void (*drop_lines)(void*), void* lines, Kept kept, unsigned forms) {
  // Only pages: an answer of numbers or records is what was asked for.
  if (page.empty() || page.front() != '<' || within_page_budget(page, request.size()) || pages_drawn_whole()) return;
  Cuts cuts;
  if (!cuts.take(request, kept) || cuts.total <= kLeastKept) return;
  if (forms != kLeadingCut && kept == Kept::leading) {
    const std::size_t items = cuts.total;
    const std::size_t keep = std::min(allowance_for(request, items, double(page.size()), 0.0, 1.0), items - 1);
    if (draw_thinned(chart, request, page, draw, self, drop_lines, lines, keep, 0.0, 1.0)) return;
    // not thinned after all: the whole page again, for the leading cut
    draw(self, request, page);
  }
  cut_to_budget(chart, cuts, page, cuts.total, 1.0, draw, self, drop_lines, lines);
}


std::optional<std::string> leading_request_text(std::string_view request, std::size_t keep) {
  text_lists::Lists read;
  if (!text_lists::read(request, read)) return std::nullopt;
  return text_lists::kept_text(request, read, text_lists::grid(read), keep);
}

namespace {

// The weighing: whether it drew the page (false: it is drawn whole).
bool weigh_page(std::string_view chart, std::string_view request, std::string& page, PageDraw draw, void* self,
                void (*drop_lines)(void*), void* lines, Kept kept, unsigned forms) {
  Cuts cuts;
  if (!cuts.take(request, kept)) return false;
  const std::size_t total = cuts.total;
  if (total < kWeighedItems) return false;
  const double budget = double(page_budget(request.size()));
  // The shares' pages are dropped: they take no page ids from the page the
  // caller gets, the cut's below do.
  std::optional<ScratchPageIds> scratch;
  scratch.emplace();
  // What a share's page is weighed against: a page that holds its marks on
  // a canvas may hold their numbers, a few bytes a request byte.
  double limit = budget;
  auto share = [&](std::size_t keep) {
    std::string().swap(page);
    drop_lines(lines);
    draw(self, cuts.text(keep), page);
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
  // A call that thins its marks is drawn in its form; the cut goes on from
  // a share past the budget.
  const bool thins = kept == Kept::leading && forms != kLeadingCut;
  auto cut_from = [&](std::size_t keep, double growth) {
    // (its share may lie within the budget: a call that thins its marks is
    // cut from an estimate, and its leading cut goes on from its whole page)
    const bool past = !within_page_budget(page, request.size());
    std::size_t allowance = 0;
    if (thins) {
      // What an item takes in the family's own form, read from the share
      // drawn in it under a smaller allowance (a fold keeps the largest
      // items, whose names fit their marks): the allowance the whole
      // request's page holds within the budget at, short of its longest
      // list (at which nothing is thinned).
      allowance = allowance_for(request, keep, double(page.size()), own, growth);
      const std::size_t smaller = std::max(keep / 4, kLeastKept);
      const std::string text = cuts.text(keep);
      std::string().swap(page);
      drop_lines(lines);
      DrawAllowance in_form(smaller);
      draw(self, text, page);
      if (!in_form.thinned().empty() && !page.empty() && page.front() == '<')
        allowance = allowance_for(request, smaller, double(page.size()), own, growth);
      allowance = std::min(allowance, std::max(total, kLeastKept + 1) - 1);
    }
    scratch.reset();
    if (thins) {
      // A call that thins its marks is drawn whole once, under that
      // allowance; cut to its leading items only where that draw did not thin.
      if (draw_thinned(chart, request, page, draw, self, drop_lines, lines, allowance, own, growth)) return true;
      // the page the leading cut goes on from: the share past the budget,
      // else the whole
      const std::string share = past ? cuts.text(keep) : std::string();
      draw(self, past ? std::string_view(share) : request, page);
      if (!past) keep = total, growth = 1.0;
    }
    cut_to_budget(chart, cuts, page, keep, growth, draw, self, drop_lines, lines);
    return true;
  };
  if (!within_page_budget(page, request.size())) return cut_from(k1, 1.0);
  // A page no larger for its items than for the fewest (a chart that bins
  // or samples them, a surface of its own resolution) is drawn whole: were
  // it to pass the budget after all, the door cuts it then.
  if (p1 <= own) return false;
  if (!share(k2)) return false;
  const double p2 = double(page.size());
  if (!within_page_budget(page, request.size())) return cut_from(k2, growth_between(p1, double(k1), p2, double(k2)));
  // A page whose items' part grows slower than they do (a chart that
  // samples its marks or caps them itself) reads as a power below one.
  const double items1 = p1 - own, items2 = p2 - own;
  if (items1 <= 0 || items2 <= items1) return false;
  const double power = std::min(std::log(items2 / items1) / std::log(double(k2) / double(k1)), 3.0);
  const double whole_page = own + items2 * std::pow(double(total) / double(k2), power);
  // A call that thins its marks needs no share past the budget to bear the
  // estimate out, nor a whole page drawn first where it is nearer: its page
  // drawn whole under the allowance does, and is the whole page where it
  // holds its lists whole.
  if (power < 0.5 || whole_page < (thins ? kNearlyPast : kClearlyPast) * limit) return false;
  if (thins) return cut_from(k2, growth_between(p1, double(k1), p2, double(k2)));
  // The estimate is borne out by a share past the budget (the one estimated
  // at twice it) before the cut goes on from there: a chart that holds its
  // own page small keeps the page it draws whole.
  const double twice = double(k2) * std::pow((2 * limit - own) / items2, 1.0 / power);
  if (twice >= double(total)) return false;
  const std::size_t keep = std::max(std::size_t(twice), k2 + 1);
  if (!share(keep) || within_page_budget(page, request.size())) return false;
  return cut_from(keep, growth_between(p2, double(k2), double(page.size()), double(keep)));
}

}  // namespace

bool draw_page_weighed(std::string_view chart, std::string_view request, std::string& page, PageDraw draw,
                       void* self, void (*drop_lines)(void*), void* lines, Kept kept, unsigned forms) {
  // Short of this the budget still grows with the request, and its page is
  // quick to draw whole.
  if (request.size() < kPageCeiling / kPageGrowth || alloc::shortage_noted() || pages_drawn_whole()) return false;
  // What the shares' draws noted and said is forgotten when the page is
  // drawn whole after all: it then says all of it itself.
  // A weighing short of memory ends the call as its whole draw would: the
  // weighing reads the request's text and draws shares of it, less than the
  // whole page takes.
  const audit::DrawNotes notes = audit::take_draw_notes();
  if (weigh_page(chart, request, page, draw, self, drop_lines, lines, kept, forms)) return true;
  std::string().swap(page);
  drop_lines(lines);
  audit::put_back_draw_notes(notes);
  return false;
}

void report_page_past(std::string_view chart, std::string_view request, const std::string& page) {
  if (page.empty() || page.front() != '<' || within_page_budget(page, request.size())) return;
  // A frame a browser draws in a few seconds all the same (a map's land,
  // 1.4 MB beside a small request's 1 MB) is no page to warn of.
  if (page.size() <= kPageCeiling) return;
  diag::write_line("korvanth: " + chart_name(chart) + " writes its page whole past its size budget (" +
                   std::to_string(page.size()) + " of " + std::to_string(page_budget(request.size())) +
                   " bytes): what passes it is no list of items but its texts and frame, written as given\n");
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
