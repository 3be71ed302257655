#include "services/plot/statistical/theme/theme_groups.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

namespace korv::plot::theme {
namespace {

using SV = std::string_view;
constexpr std::size_t npos = SV::npos;
constexpr std::uint32_t kNone = UINT32_MAX;
// Elements nested deeper than this are kept whole, as one shape.
constexpr std::size_t kMaxDepth = 96;
// A run whose marks change kind more often than this (a bar, a milestone, a
// bar ...) takes one group, with the filter of its more numerous kind.
constexpr std::size_t kMaxGroupsInRun = 8;
// The shapes drawn before a run that tell which of the shapes between its
// marks lie under them.
constexpr std::size_t kLeadTags = 16;
// The most cells of the grid that tells which marks' filters meet.
constexpr double kMostCells = 1 << 16;

// What a child is to the runs of its parent.
enum class Role : std::uint8_t {
  Other,  // drawn in its place: in a run, inside the group
  Text,   // drawn after the run's group
  Bar,    // a mark (or an element holding marks of one kind only)
  Shape,
  Mixed,  // holds marks and texts, or both kinds: has runs of its own
  Fixed,  // a script or style: stays where it is and ends a run
};

bool is_space(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool name_char(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == ':' || c == '.';
}
char lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool same_ci(SV a, SV b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

SV name_at(SV page, std::size_t at) noexcept {
  std::size_t e = at;
  while (e < page.size() && name_char(page[e])) ++e;
  return page.substr(at, e - at);
}

// The '>' that ends the tag opened at `lt`, past quoted values; npos when
// the page ends first.
std::size_t tag_end(SV page, std::size_t lt) noexcept {
  char quote = 0;
  for (std::size_t i = lt + 1; i < page.size(); ++i) {
    const char c = page[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return npos;
}

// Where the attribute `name` of a tag starts, npos when absent.
std::size_t attr_at(SV tag, SV name) noexcept {
  for (std::size_t at = tag.find(name); at != npos; at = tag.find(name, at + 1)) {
    if (at == 0 || !is_space(tag[at - 1])) continue;
    const std::size_t e = at + name.size();
    if (e >= tag.size()) continue;
    const char c = tag[e];
    if (c == '=' || is_space(c) || c == '/' || c == '>') return at;
  }
  return npos;
}
bool has_attr(SV tag, SV name) noexcept { return attr_at(tag, name) != npos; }

// The double-quoted value of an attribute, empty when absent.
SV attr_value(SV tag, SV name) noexcept {
  const std::size_t at = attr_at(tag, name);
  if (at == npos) return {};
  std::size_t v = at + name.size();
  if (v + 1 >= tag.size() || tag[v] != '=' || tag[v + 1] != '"') return {};
  v += 2;
  const std::size_t q = tag.find('"', v);
  return q == npos ? SV{} : tag.substr(v, q - v);
}

// The end of a comment, CDATA section or declaration opened at `lt`.
std::size_t skip_markup(SV page, std::size_t lt) noexcept {
  SV close = ">";
  if (page.substr(lt, 4) == "<!--") close = "-->";
  else if (page.substr(lt, 9) == "<![CDATA[") close = "]]>";
  const std::size_t e = page.find(close, lt + 2);
  return e == npos ? page.size() : e + close.size();
}

// Past the close tag that matches an element `name` whose content starts at
// `from`, counting elements of the same name inside it.
std::size_t skip_element(SV page, SV name, std::size_t from) noexcept {
  std::size_t depth = 1;
  for (std::size_t lt = page.find('<', from); lt != npos; lt = page.find('<', lt + 1)) {
    const char c = lt + 1 < page.size() ? page[lt + 1] : 0;
    if (c == '!' || c == '?') {
      lt = skip_markup(page, lt) - 1;
      continue;
    }
    const bool close = c == '/';
    if (name_at(page, lt + 1 + (close ? 1 : 0)) != name) continue;
    const std::size_t gt = tag_end(page, lt);
    if (gt == npos) return page.size();
    if (close) {
      if (--depth == 0) return gt + 1;
    } else if (page[gt - 1] != '/') {
      ++depth;
    }
    lt = gt;
  }
  return page.size();
}

// Past the close tag of a script or style whose content starts at `from`.
std::size_t skip_raw(SV page, SV name, std::size_t from) noexcept {
  for (std::size_t lt = page.find("</", from); lt != npos; lt = page.find("</", lt + 2)) {
    if (!same_ci(page.substr(lt + 2, name.size()), name)) continue;
    const std::size_t gt = page.find('>', lt);
    return gt == npos ? page.size() : gt + 1;
  }
  return page.size();
}

// Elements that paint only where something refers to them.
constexpr std::array<SV, 12> kUnpainted{"defs",   "clipPath",       "mask",           "pattern",
                                         "marker", "symbol",         "linearGradient", "radialGradient",
                                         "filter", "title",          "desc",           "metadata"};
bool unpainted(SV name) noexcept {
  for (SV n : kUnpainted)
    if (n == name) return true;
  return false;
}

// The mark a tag is to the theme's rules (see count()), else Other.
Role mark_role(SV name, SV tag, bool in_series) noexcept {
  const bool idx = has_attr(tag, "data-idx");
  if (name == "rect") return idx ? Role::Bar : Role::Other;
  const bool shape = name == "circle" || name == "ellipse" || name == "path" || name == "polygon" || name == "polyline";
  if (!shape) return Role::Other;
  if (idx) return Role::Shape;
  if ((name == "circle" || name == "path") && has_attr(tag, "data-series")) return Role::Shape;
  if ((name == "circle" || name == "path" || name == "polygon") && in_series) return Role::Shape;
  return Role::Other;
}

struct Node {
  std::size_t begin = 0, end = 0;  // the element's bytes
  std::uint32_t first = kNone, last = kNone, next = kNone;
  std::uint32_t bars = 0, shapes = 0, texts = 0;  // in the subtree
  Role own = Role::Other;
  bool container = false;
  bool series = false;   // a g with data-series
  bool indexed = false;  // it or an element in it has data-idx
};

// A length clipped to its svg's (0 where unknown).
double clipped(double v, double to) noexcept { return to > 0 ? std::min(v, to) : v; }

std::uint32_t sat_add(std::uint32_t a, std::uint32_t b) noexcept { return a > UINT32_MAX - b ? UINT32_MAX : a + b; }

// The number at `p` past the separators before it; false at a letter or the end.
bool next_number(SV s, std::size_t& p, double& v) noexcept {
  while (p < s.size() && (is_space(s[p]) || s[p] == ',')) ++p;
  if (p < s.size() && s[p] == '+') ++p;
  if (p >= s.size()) return false;
  const char c = s[p];
  if (c != '-' && c != '.' && (c < '0' || c > '9')) return false;
  const auto [end, ec] = std::from_chars(s.data() + p, s.data() + s.size(), v);
  if (ec != std::errc() || !std::isfinite(v)) return false;
  p = static_cast<std::size_t>(end - s.data());
  return true;
}

double number_attr(SV tag, SV name) noexcept {
  const SV v = attr_value(tag, name);
  std::size_t p = 0;
  double x = 0;
  return next_number(v, p, x) ? x : 0;
}

struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool any = false;
  void add(double x, double y) noexcept {
    if (!any) {
      x0 = x1 = x, y0 = y1 = y, any = true;
      return;
    }
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  void add(const Box& b) noexcept {
    if (b.any) add(b.x0, b.y0), add(b.x1, b.y1);
  }
  double w() const noexcept { return any ? x1 - x0 : 0; }
  double h() const noexcept { return any ? y1 - y0 : 0; }
};

// The box of a path's points and control points (it holds the curve); an arc
// adds its ends, and its radii where it is the larger arc.
void path_box(SV d, Box& b) noexcept {
  std::size_t p = 0;
  char cmd = 0;
  double cx = 0, cy = 0, sx = 0, sy = 0, a[7];
  while (p < d.size()) {
    while (p < d.size() && (is_space(d[p]) || d[p] == ',')) ++p;
    if (p >= d.size()) break;
    const char c = d[p];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      cmd = c;
      ++p;
      if (c == 'z' || c == 'Z') cx = sx, cy = sy;
      continue;
    }
    const char u = static_cast<char>(cmd & ~0x20);
    const int n = u == 'H' || u == 'V' ? 1 : u == 'C' ? 6 : u == 'S' || u == 'Q' ? 4 : u == 'A' ? 7 : 2;
    if (!cmd || u == 'Z') break;
    int k = 0;
    while (k < n && next_number(d, p, a[k])) ++k;
    if (k < n) break;
    const double ox = cmd >= 'a' ? cx : 0, oy = cmd >= 'a' ? cy : 0;
    switch (u) {
      case 'M':
        cx = sx = ox + a[0], cy = sy = oy + a[1];
        cmd = cmd >= 'a' ? 'l' : 'L';
        break;
      case 'H': cx = ox + a[0]; break;
      case 'V': cy = oy + a[0]; break;
      case 'C':
        b.add(ox + a[0], oy + a[1]), b.add(ox + a[2], oy + a[3]);
        cx = ox + a[4], cy = oy + a[5];
        break;
      case 'S':
      case 'Q':
        b.add(ox + a[0], oy + a[1]);
        cx = ox + a[2], cy = oy + a[3];
        break;
      case 'A':
        if (a[3] != 0) b.add(cx - std::fabs(a[0]), cy - std::fabs(a[1])), b.add(cx + std::fabs(a[0]), cy + std::fabs(a[1]));
        cx = ox + a[5], cy = oy + a[6];
        break;
      default: cx = ox + a[0], cy = oy + a[1]; break;  // L, T
    }
    b.add(cx, cy);
  }
}

// The box of a mark's geometry, in its own units.
Box mark_box(SV name, SV tag) noexcept {
  Box b;
  if (name == "rect") {
    const double x = number_attr(tag, "x"), y = number_attr(tag, "y");
    b.add(x, y), b.add(x + std::fabs(number_attr(tag, "width")), y + std::fabs(number_attr(tag, "height")));
  } else if (name == "circle" || name == "ellipse") {
    const double x = number_attr(tag, "cx"), y = number_attr(tag, "cy");
    const double rx = std::fabs(number_attr(tag, name == "circle" ? "r" : "rx"));
    const double ry = name == "circle" ? rx : std::fabs(number_attr(tag, "ry"));
    b.add(x - rx, y - ry), b.add(x + rx, y + ry);
  } else if (name == "path") {
    path_box(attr_value(tag, "d"), b);
  } else {
    const SV pts = attr_value(tag, "points");
    std::size_t p = 0;
    double x = 0, y = 0;
    while (next_number(pts, p, x) && next_number(pts, p, y)) b.add(x, y);
  }
  return b;
}

// An svg's size: its width and height, else its viewBox's; 0 where unknown.
std::pair<double, double> svg_size(SV tag) noexcept {
  double w = number_attr(tag, "width"), h = number_attr(tag, "height");
  const SV vb = attr_value(tag, "viewBox");
  std::size_t p = 0;
  double x = 0, y = 0, vw = 0, vh = 0;
  if ((w <= 0 || h <= 0) && next_number(vb, p, x) && next_number(vb, p, y) && next_number(vb, p, vw) &&
      next_number(vb, p, vh))
    w = w > 0 ? w : vw, h = h > 0 ? h : vh;
  return {w, h};
}

}  // namespace

struct ThemedMarks::Tree {
  SV page;
  std::vector<Node> nodes;
  std::vector<Box> boxes;  // each node's marks' box, in its own units
  std::vector<std::uint32_t> roots;  // the outer svgs inside the wrapper
  std::size_t marks = 0;
  bool first_bar = false;
  MarkPaint paint;
  double svg_w = 0, svg_h = 0;  // the size of the outer svg the marks are in
  // the least box of a group's marks, as grouped() last wrote them
  mutable double least_group_w = 0, least_group_h = 0;

  void adopt(std::uint32_t parent, std::uint32_t child) {
    Node& p = nodes[parent];
    if (p.last == kNone) p.first = child;
    else nodes[p.last].next = child;
    p.last = child;
  }
  void add_counts(std::uint32_t parent, std::uint32_t child) {
    boxes[parent].add(boxes[child]);
    const Node& c = nodes[child];
    Node& p = nodes[parent];
    p.indexed = p.indexed || c.indexed;
    p.bars = sat_add(p.bars, c.bars);
    p.shapes = sat_add(p.shapes, c.shapes);
    p.texts = sat_add(p.texts, c.texts);
  }

  void build(SV wrapper_id);

  Role role(const Node& n) const noexcept {
    if (!n.container) return n.own;
    if (n.texts) return n.bars || n.shapes ? Role::Mixed : Role::Text;
    if (n.bars && n.shapes) return Role::Mixed;
    if (n.bars) return Role::Bar;
    return n.shapes ? Role::Shape : Role::Other;
  }
  static bool mark_like(Role r) noexcept { return r == Role::Bar || r == Role::Shape; }
  // What a child is to its parent's runs where the parent's groups merge:
  // an element holding marks and texts is one mark of its more numerous kind.
  Role piece_role(const Node& n, bool merge) const noexcept {
    const Role r = role(n);
    if (!merge || r != Role::Mixed) return r;
    return n.bars > n.shapes ? Role::Bar : Role::Shape;
  }

  // What a run's children are drawn as: under the group, in it, over it,
  // and the texts after all.
  enum class Layer : std::uint8_t { Under, Mark, Over, Text };
  struct Piece {
    std::size_t begin, end;  // the child with the bytes before it
    std::uint32_t node;
    Layer layer;
  };
  using Scratch = std::vector<Piece>;

  SV tag_name(std::uint32_t k) const noexcept { return name_at(page, nodes[k].begin + 1); }
  void write(std::string& out, std::uint32_t at, Scratch& run) const;
  // Whether a mark holding marks also holds painted shapes no rule matches
  // (a curve's stroke), and that mark written with runs of its own, from
  // inside a run.
  bool holds_strays(std::uint32_t at) const noexcept;
  bool stray(std::uint32_t at) const noexcept;
  void write_inside(std::string& out, std::uint32_t at) const;
  void write_run(std::string& out, std::uint32_t lead, std::uint32_t from, std::uint32_t to, std::size_t gap,
                 Scratch& run, bool merge) const;
  // What each element's groups paint, as written and where its own children
  // merge, and the elements whose children merge so that the groups paint
  // within the budget.
  double group_area(const Box& b, bool any) const noexcept;
  // An element's bytes from `pos` on without its texts (`pos` left past the
  // last one), and its texts alone in copies of the elements that hold them
  // (their presentation kept, their data and ids not), for an element that
  // joins a run.
  void append_untexted(std::string& out, std::uint32_t at, std::size_t& pos) const;
  // (or, `strays` 1 or 2, its painted shapes no rule matches before or
  // after its marks, for a mark that holds them in a group of several)
  void append_text_shell(std::string& out, std::uint32_t at, int strays = 0) const;
  void plan_costs(const FilterCost& cost) const;
  void plan_merges(std::uint32_t at, double left) const;
  mutable std::vector<double> as_is, own, merged;
  mutable std::vector<std::uint8_t> merges;
  mutable double share_x = 0, share_y = 0;  // the groups' regions past each side, a share of their box
  void place_gap(Scratch& run, std::size_t first, std::span<const SV> lead) const;
  void group_starts(const Scratch& run, std::span<const std::uint32_t> marks, std::vector<std::uint8_t>& starts) const;
  // the share of what splitting every stretch as a filter a mark would
  // paint that the splits may (1: all of it), and, while `measuring`, what
  // that would paint (px past one group a stretch), read in a first pass
  mutable double split_share = 0, split_whole = 0;
  mutable bool measuring = false;
  // a stretch's marks and where they start groups, kept from run to run
  mutable std::vector<std::uint32_t> stretch;
  mutable std::vector<std::uint8_t> stretch_starts;
  double reach = 0;  // how far past a mark's box its filter paints
};

void ThemedMarks::Tree::build(SV wrapper_id) {
  if (wrapper_id.empty()) return;
  SV wrapper_name;
  std::size_t wrapper_depth = 0;  // open elements of the wrapper's name, the wrapper among them
  std::vector<std::uint32_t> open;
  open.reserve(kMaxDepth + 1);
  // an element takes some 100 bytes of a page; the estimate is capped and the
  // list grows past it
  nodes.reserve(std::min<std::size_t>(page.size() / 100, std::size_t{1} << 16));
  boxes.reserve(nodes.capacity());
  paint.reserve(nodes.capacity() / 2);
  Box mark_at;  // the box of the mark leaf() adds next
  std::size_t series_open = 0;
  const auto leaf = [&](std::size_t begin, std::size_t end, Role r, bool indexed = false) {
    Node n;
    n.begin = begin;
    n.end = end;
    n.own = r;
    n.indexed = indexed || r == Role::Bar || r == Role::Shape;
    if (r == Role::Bar) n.bars = 1;
    if (r == Role::Shape) n.shapes = 1;
    if (r == Role::Text) n.texts = 1;
    if ((r == Role::Bar || r == Role::Shape) && marks++ == 0) first_bar = r == Role::Bar;
    const auto id = static_cast<std::uint32_t>(nodes.size());
    nodes.push_back(n);
    boxes.push_back(r == Role::Bar || r == Role::Shape ? mark_at : Box{});
    adopt(open.back(), id);
    add_counts(open.back(), id);
  };
  const auto close_top = [&](std::size_t end) {
    const std::uint32_t id = open.back();
    open.pop_back();
    nodes[id].end = end;
    if (nodes[id].series) --series_open;
    if (!open.empty()) add_counts(open.back(), id);
  };
  for (std::size_t lt = page.find('<'); lt != npos && nodes.size() < kNone - 1; lt = page.find('<', lt)) {
    const char c = lt + 1 < page.size() ? page[lt + 1] : 0;
    if (c == '!' || c == '?') {
      const std::size_t e = skip_markup(page, lt);
      if (!open.empty()) leaf(lt, e, Role::Other);
      lt = e;
      continue;
    }
    const bool closing = c == '/';
    const SV name = name_at(page, lt + 1 + (closing ? 1 : 0));
    if (name.empty()) {
      ++lt;
      continue;
    }
    const std::size_t gt = tag_end(page, lt);
    if (gt == npos) break;
    const std::size_t after = gt + 1;
    if (closing) {
      if (!open.empty()) {
        // the element it closes, and any left open inside it
        std::size_t k = open.size();
        while (k > 0 && name_at(page, nodes[open[k - 1]].begin + 1) != name) --k;
        if (k > 0)
          while (open.size() >= k) close_top(open.size() == k ? after : lt);
      } else if (wrapper_depth && name == wrapper_name) {
        --wrapper_depth;
      }
      lt = after;
      continue;
    }
    const SV tag = page.substr(lt, after - lt);
    const bool empty = page[gt - 1] == '/';
    if (same_ci(name, "script") || same_ci(name, "style")) {
      const std::size_t e = empty ? after : skip_raw(page, name, after);
      if (!open.empty()) leaf(lt, e, Role::Fixed);
      lt = e;
      continue;
    }
    if (open.empty()) {
      if (!wrapper_depth) {
        if (!empty && attr_value(tag, "id") == wrapper_id) {
          wrapper_name = name;
          wrapper_depth = 1;
        }
      } else if (!empty && name == "svg") {
        std::tie(svg_w, svg_h) = svg_size(tag);
        Node root;
        root.begin = lt;
        root.container = true;
        roots.push_back(static_cast<std::uint32_t>(nodes.size()));
        open.push_back(static_cast<std::uint32_t>(nodes.size()));
        nodes.push_back(root);
        boxes.emplace_back();
      } else if (!empty && name == wrapper_name) {
        ++wrapper_depth;
      }
      lt = after;
      continue;
    }
    if (name == "text" || name == "foreignObject") {
      const std::size_t e = empty ? after : skip_element(page, name, after);
      leaf(lt, e, Role::Text, has_attr(tag, "data-idx"));
      lt = e;
      continue;
    }
    const Role mark = mark_role(name, tag, series_open > 0);
    mark_at = mark != Role::Other ? mark_box(name, tag) : Box{};
    if (mark != Role::Other) paint.add(mark_at.w(), mark_at.h(), svg_w, svg_h);
    if (empty || mark != Role::Other || unpainted(name) || open.size() >= kMaxDepth) {
      // a mark with content (a title, an animation) is one mark
      const std::size_t e = empty ? after : skip_element(page, name, after);
      leaf(lt, e, unpainted(name) ? Role::Other : mark, !unpainted(name) && has_attr(tag, "data-idx"));
      lt = e;
      continue;
    }
    Node n;
    n.begin = lt;
    n.container = true;
    n.series = name == "g" && has_attr(tag, "data-series");
    n.indexed = has_attr(tag, "data-idx");
    if (n.series) ++series_open;
    const auto id = static_cast<std::uint32_t>(nodes.size());
    nodes.push_back(n);
    boxes.emplace_back();
    adopt(open.back(), id);
    open.push_back(id);
    lt = after;
  }
  // a page cut short: what is open ends with it
  while (!open.empty()) close_top(page.size());
}

namespace {

// `from` to `to` of the page, without the filter attributes of its tags.
void append_unfiltered(std::string& out, SV page, std::size_t from, std::size_t to) {
  constexpr SV key = "filter=\"url(";
  const SV part = page.substr(from, to - from);
  std::size_t p = 0;
  for (std::size_t at = part.find(key); at != npos; at = part.find(key, at + key.size())) {
    if (at <= p || !is_space(part[at - 1])) continue;
    const std::size_t q = part.find('"', at + key.size());
    if (q == npos) break;
    out.append(part.substr(p, at - 1 - p));
    p = q + 1;
  }
  out.append(part.substr(p));
}

// A group, with the opacity its marks share: a mark's opacity applies over
// what its own filter paints, so in a group it applies over the group's.
void open_group(std::string& out, Role kind, SV opacity) {
  out.append("<g class=\"").append(kind == Role::Bar ? kBarGroupClass : kShapeGroupClass);
  if (!opacity.empty()) out.append("\" opacity=\"").append(opacity);
  out.append("\">");
}

}  // namespace

// The shapes between two marks (run[first...]): each is drawn under the
// group or over it. A renderer draws what lies under a mark before it and
// what lies over it after it, and a mark's texts after both: the shapes
// before a text are the last mark's, those after it the next one's. Without
// a text, the shapes that repeat the tags drawn before the first mark (the
// `lead` ... `from` siblings) are the next mark's.
void ThemedMarks::Tree::place_gap(Scratch& run, std::size_t first, std::span<const SV> lead) const {
  std::size_t first_text = run.size(), last_text = run.size();
  for (std::size_t i = first; i < run.size(); ++i)
    if (run[i].layer == Layer::Text) {
      if (first_text == run.size()) first_text = i;
      last_text = i;
    }
  if (first_text < run.size()) {
    for (std::size_t i = first; i < run.size(); ++i)
      if (run[i].layer != Layer::Text) run[i].layer = i > last_text ? Layer::Under : Layer::Over;
    return;
  }
  // the longest tail of the gap that is a tail of the lead
  std::size_t best = std::min(lead.size(), run.size() - first);
  for (; best > 0; --best) {
    bool same = true;
    for (std::size_t j = 0; j < best && same; ++j)
      same = tag_name(run[run.size() - best + j].node) == lead[lead.size() - best + j];
    if (same) break;
  }
  for (std::size_t i = first; i < run.size(); ++i)
    run[i].layer = i >= run.size() - best ? Layer::Under : Layer::Over;
}

// The children `from` ... `to` (a run: `from` and `to` hold marks, no child
// between them is Mixed or Fixed), `gap` where the bytes before `from` start,
// `lead` the first of the shapes right before `from` (or `from`).
void ThemedMarks::Tree::write_run(std::string& out, std::uint32_t lead, std::uint32_t from, std::uint32_t to,
                                  std::size_t gap, Scratch& run, bool merge) const {
  run.clear();
  // the tags of the last shapes before the run
  std::array<SV, kLeadTags> tags{};
  std::size_t leads = 0;
  for (std::uint32_t k = lead; k != from; k = nodes[k].next) {
    if (leads == tags.size()) std::move(tags.begin() + 1, tags.end(), tags.begin()), --leads;
    tags[leads++] = tag_name(k);
  }
  const std::span<const SV> lead_tags(tags.data(), leads);
  std::size_t bars = 0, shapes = 0, groups = 0, gap_at = 0;
  Role kind = Role::Other;
  for (std::uint32_t k = from;; k = nodes[k].next) {
    const Node& n = nodes[k];
    const Role r = piece_role(n, merge);
    if (mark_like(r)) {
      (r == Role::Bar ? bars : shapes) += 1;
      if (r != kind) ++groups;
      kind = r;
      if (gap_at < run.size()) place_gap(run, gap_at, lead_tags);
      run.push_back({gap, n.end, k, Layer::Mark});
      gap_at = run.size();
    } else if (r == Role::Other && n.indexed) {
      // a shape that holds data (a candle's wick) keeps its place among
      // the marks, so that the page's data elements keep their order
      if (gap_at < run.size()) place_gap(run, gap_at, lead_tags);
      run.push_back({gap, n.end, k, Layer::Mark});
      gap_at = run.size();
    } else {
      run.push_back({gap, n.end, k, r == Role::Text ? Layer::Text : Layer::Over});
    }
    gap = n.end;
    if (k == to) break;
  }
  const auto put = [&](Layer layer) {
    for (const Piece& p : run)
      if (p.layer == layer) append_unfiltered(out, page, p.begin, p.end);
  };
  put(Layer::Under);
  // the box of each group's marks, for the region of the group filter
  Box group;
  const auto close_group = [&] {
    if (group.w() > 0 && (least_group_w == 0 || group.w() < least_group_w)) least_group_w = group.w();
    if (group.h() > 0 && (least_group_h == 0 || group.h() < least_group_h)) least_group_h = group.h();
    group = Box{};
  };
  const bool one = groups > kMaxGroupsInRun;
  kind = one ? (bars >= shapes ? Role::Bar : Role::Shape) : piece_role(nodes[from], merge);
  // Each stretch of one kind is drawn as groups in turn: a mark whose filter
  // reaches a mark of the group before it opens a group of its own, so that
  // its shadows and glows fall over the marks before it, as a filter a mark
  // draws them.
  std::vector<std::uint32_t>& marks = stretch;
  std::vector<std::uint8_t>& starts = stretch_starts;
  marks.clear();
  // a group of a run of both kinds takes the filter of its more numerous
  // kind: a group split off for one milestone is a shape's
  const auto group_kind = [&](std::size_t first) {
    if (!one) return kind;
    std::size_t b = 0, sh = 0;
    for (std::size_t i = first; i < marks.size() && (i == first || !starts[i]); ++i) {
      const Role r = piece_role(nodes[run[marks[i]].node], merge);
      b += r == Role::Bar, sh += r == Role::Shape;
    }
    return b + sh == 0 ? kind : b >= sh ? Role::Bar : Role::Shape;
  };
  // the opacity attribute of a piece's own tag, empty where it has none (or
  // is an element merged whole, its texts drawn apart)
  const auto own_opacity = [&](const Piece& p) -> SV {
    if (merge && role(nodes[p.node]) == Role::Mixed) return {};
    const std::size_t gt = tag_end(page, nodes[p.node].begin);
    return gt == npos ? SV{} : attr_value(page.substr(nodes[p.node].begin, gt - nodes[p.node].begin), "opacity");
  };
  // the opacity every mark of marks[first...last) shares
  const auto shared_opacity = [&](std::size_t first, std::size_t last) {
    const SV o = own_opacity(run[marks[first]]);
    for (std::size_t i = first + 1; i < last && !o.empty(); ++i)
      if (own_opacity(run[marks[i]]) != o) return SV{};
    return o;
  };
  // a mark of a group whose opacity (if any) the group holds
  const auto put_mark = [&](const Piece& p, SV opacity) {
    group.add(boxes[p.node]);
    if (merge && role(nodes[p.node]) == Role::Mixed) {
      // its texts are drawn after the group, as a run's own texts are
      append_unfiltered(out, page, p.begin, nodes[p.node].begin);
      std::size_t pos = nodes[p.node].begin;
      append_untexted(out, p.node, pos);
      append_unfiltered(out, page, pos, nodes[p.node].end);
    } else {
      std::size_t from = p.begin;
      if (!opacity.empty()) {
        // the group holds the mark's opacity
        const std::size_t begin = nodes[p.node].begin;
        const std::size_t at = begin + attr_at(page.substr(begin, tag_end(page, begin) - begin), "opacity");
        append_unfiltered(out, page, from, at - 1);
        from = page.find('"', page.find('"', at) + 1) + 1;
      }
      // its strays are drawn beside the group, in copies of it
      if (holds_strays(p.node))
        for (std::uint32_t c = nodes[p.node].first; c != kNone; c = nodes[c].next)
          if (stray(c)) append_unfiltered(out, page, from, nodes[c].begin), from = nodes[c].end;
      append_unfiltered(out, page, from, p.end);
    }
  };
  const auto put_strays = [&](std::size_t first, std::size_t last, int which) {
    for (std::size_t i = first; i < last; ++i)
      if (holds_strays(run[marks[i]].node)) append_text_shell(out, run[marks[i]].node, which);
  };
  const auto put_stretch = [&] {
    if (marks.empty()) return;
    group_starts(run, marks, starts);
    for (std::size_t a = 0; a < marks.size();) {
      std::size_t b = a + 1;
      while (b < marks.size() && !starts[b]) ++b;
      // A group of one mark leaves the shapes that hold data beside it (a
      // lollipop's stem) out of its filter, as a filter a mark leaves them;
      // in a group of several they keep their place among its marks.
      std::size_t first = a, last = b, held = 0;
      for (std::size_t i = a; i < b; ++i)
        if (mark_like(piece_role(nodes[run[marks[i]].node], merge))) first = i, ++held;
      if (held == 1) last = first + 1;
      else first = a;
      for (std::size_t i = a; i < first; ++i) append_unfiltered(out, page, run[marks[i]].begin, run[marks[i]].end);
      if (held == 1 && holds_strays(run[marks[first]].node)) {
        // a curve's g: its area and its stroke, a shape no rule matches,
        // that a filter a mark leaves unfiltered: the g has runs of its own
        const Piece& p = run[marks[first]];
        append_unfiltered(out, page, p.begin, nodes[p.node].begin);
        write_inside(out, p.node);
        for (std::size_t i = last; i < b; ++i) append_unfiltered(out, page, run[marks[i]].begin, run[marks[i]].end);
        a = b;
        continue;
      }
      const SV opacity = shared_opacity(first, last);
      put_strays(first, last, 1);
      open_group(out, group_kind(first), opacity);
      for (std::size_t i = first; i < last; ++i) put_mark(run[marks[i]], opacity);
      out.append("</g>");
      close_group();
      put_strays(first, last, 2);
      for (std::size_t i = last; i < b; ++i) append_unfiltered(out, page, run[marks[i]].begin, run[marks[i]].end);
      a = b;
    }
    marks.clear();
  };
  for (std::uint32_t i = 0; i < run.size(); ++i) {
    const Piece& p = run[i];
    if (p.layer != Layer::Mark) continue;
    const Role r = piece_role(nodes[p.node], merge);
    if (!one && mark_like(r) && r != kind) {
      put_stretch();
      kind = r;
    }
    marks.push_back(i);
  }
  put_stretch();
  put(Layer::Over);
  for (const Piece& p : run)
    if (p.layer == Layer::Text) out.append(page.substr(p.begin, p.end - p.begin));
    else if (merge && p.layer == Layer::Mark && role(nodes[p.node]) == Role::Mixed) append_text_shell(out, p.node);
}

// Where a stretch's marks (run[marks[i]]) start a new group, read from the
// last mark down: a mark whose box, grown by the filter's reach, meets the
// grown box of a mark of the group above it closes that group, so that its
// shadows and glows fall over the marks before it, as a filter a mark draws
// them. Where the groups that split the stretch so would paint past its
// share of the page's splits, a group closes only once it holds at least
// `least` marks, the least count that brings them within it: the stretch
// gives up the same share of what its later marks paint over its earlier
// ones throughout, rather than its first marks sharing one group under a
// crowd of groups above them (a seam where the budget ran out), and every
// stretch of the page about the same share. Read on a grid of cells, each
// listing the marks of the open group whose grown boxes fall on it. A piece
// without a box (a wick) meets none.
void ThemedMarks::Tree::group_starts(const Scratch& run, std::span<const std::uint32_t> marks,
                                     std::vector<std::uint8_t>& starts) const {
  starts.assign(marks.size(), 0);
  if (marks.size() < 2 || (!measuring && split_share <= 0)) return;
  Box all;
  for (std::uint32_t m : marks) all.add(boxes[run[m].node]);
  if (!all.any) return;
  const double grow = reach;
  const double ox = all.x0 - grow, oy = all.y0 - grow;
  const double w = all.w() + 2 * grow, h = all.h() + 2 * grow;
  // marks spread past what a double spans (a box from -1e308 to 1e308) have
  // no grid to read: they stay one group
  if (!std::isfinite(w) || !std::isfinite(h)) return;
  double cell = std::max(2 * grow, 8.0);
  if ((w / cell + 1) * (h / cell + 1) > kMostCells) cell = std::sqrt(w * h / kMostCells) + 1;
  const auto nx = static_cast<std::size_t>(w / cell) + 1, ny = static_cast<std::size_t>(h / cell) + 1;
  struct Link {
    std::uint32_t mark, next;
  };
  // a cell's list holds the open group's marks where its stamp is the
  // group's (stamps run on from one reading to the next)
  std::vector<std::uint32_t> heads(nx * ny, kNone), stamps(nx * ny, 0);
  std::vector<Link> links;
  links.reserve(marks.size() * 4);
  const auto at = [&](double v, double lo, std::size_t n) {
    const double c = std::floor((v - lo) / cell);
    return static_cast<std::size_t>(std::clamp(c, 0.0, static_cast<double>(n - 1)));
  };
  std::uint32_t stamp = 0;
  // The groups closed with at least `least` marks each, written into
  // `starts` where `write`: what they paint on top of the stretch's lowest
  // group.
  const auto read = [&](std::size_t least, bool write) {
    double closed = 0;
    Box open;
    // what the open group's marks paint each in a group of its own, and its
    // lowest and highest mark: marks of a group that meet none of its
    // others may as well be drawn apart, where that paints less than their
    // shared box (marks spread over the plot)
    double apart = 0;
    std::size_t open_low = marks.size(), open_top = marks.size(), held = 0;
    links.clear();
    ++stamp;
    for (std::size_t i = marks.size(); i-- > 0;) {
      // a mark of no extent paints nothing to fall over another
      const Box& b = boxes[run[marks[i]].node];
      if (!b.any || (b.w() <= 0 && b.h() <= 0)) continue;
      const std::size_t x0 = at(b.x0 - grow, ox, nx), x1 = at(b.x1 + grow, ox, nx);
      const std::size_t y0 = at(b.y0 - grow, oy, ny), y1 = at(b.y1 + grow, oy, ny);
      bool meets = false;
      if (held >= least)
        for (std::size_t y = y0; y <= y1 && !meets; ++y)
          for (std::size_t x = x0; x <= x1 && !meets; ++x) {
            const std::size_t c = y * nx + x;
            if (stamps[c] != stamp) continue;
            for (std::uint32_t l = heads[c]; l != kNone && !meets; l = links[l].next) {
              const Box& o = boxes[run[marks[links[l].mark]].node];
              meets = o.x0 <= b.x1 + 2 * grow && b.x0 <= o.x1 + 2 * grow && o.y0 <= b.y1 + 2 * grow &&
                      b.y0 <= o.y1 + 2 * grow;
            }
          }
      if (meets) {
        const double together = group_area(open, true);
        // a group whose marks meet one another is drawn apart only where
        // that paints less: each mark then keeps its own group
        if (write) {
          // (a piece of no extent, a wick, stays in the group of the mark
          // before it)
          if (apart < together)
            for (std::size_t k = open_low; k <= open_top; ++k) {
              const Box& o = boxes[run[marks[k]].node];
              starts[k] = o.any && (o.w() > 0 || o.h() > 0);
            }
          starts[open_low] = 1;
        }
        open_top = i;
        ++stamp;
        closed += std::min(together, apart);
        open = Box{};
        apart = 0;
        held = 0;
      }
      open.add(b);
      apart += group_area(b, true);
      open_low = i;
      ++held;
      if (open_top == marks.size()) open_top = i;
      for (std::size_t y = y0; y <= y1; ++y)
        for (std::size_t x = x0; x <= x1; ++x) {
          const std::size_t c = y * nx + x;
          if (stamps[c] != stamp) stamps[c] = stamp, heads[c] = kNone;
          links.push_back({static_cast<std::uint32_t>(i), heads[c]});
          heads[c] = static_cast<std::uint32_t>(links.size() - 1);
        }
    }
    return closed;
  };
  // Each stretch of the page may paint the same share of what its groups a
  // mark would, so that every stretch gives up alike. The least count a
  // group that meets the next mark down holds: one (a filter a mark's
  // picture) where the share is whole, else about as many as the share is
  // short, and then a quarter more at a time until it pays (fewer groups
  // paint less, though not always: the last group closed grows with the
  // count).
  const double each = read(1, false);
  if (measuring) {
    split_whole += each;
    return;
  }
  const double left = each * split_share;
  std::size_t least = 1;
  if (each > left) {
    const double want = std::ceil(each / left);
    least = want < static_cast<double>(marks.size()) ? std::max<std::size_t>(2, static_cast<std::size_t>(want))
                                                     : marks.size();
    while (least < marks.size() && read(least, false) > left) least = std::max(least + 1, least + least / 4);
    least = std::min(least, marks.size());
  }
  read(least, true);
}

bool ThemedMarks::Tree::holds_strays(std::uint32_t at) const noexcept {
  const Node& n = nodes[at];
  // (an element merged whole into its parent's run keeps its place)
  if (n.first == kNone || !mark_like(role(n))) return false;
  for (std::uint32_t c = n.first; c != kNone; c = nodes[c].next)
    if (stray(c)) return true;
  return false;
}

bool ThemedMarks::Tree::stray(std::uint32_t at) const noexcept {
  if (role(nodes[at]) != Role::Other) return false;
  const SV name = tag_name(at);
  return !name.empty() && !unpainted(name);
}

void ThemedMarks::Tree::write_inside(std::string& out, std::uint32_t at) const {
  // the run being written keeps its stretch
  std::vector<std::uint32_t> marks;
  std::vector<std::uint8_t> starts;
  std::swap(marks, stretch);
  std::swap(starts, stretch_starts);
  Scratch run;
  write(out, at, run);
  std::swap(marks, stretch);
  std::swap(starts, stretch_starts);
}

void ThemedMarks::Tree::write(std::string& out, std::uint32_t at, Scratch& run) const {
  const Node& n = nodes[at];
  if (n.first == kNone) {
    out.append(page.substr(n.begin, n.end - n.begin));
    return;
  }
  std::size_t gap = n.begin;  // what is written up to
  out.append(page.substr(gap, nodes[n.first].begin - gap));
  gap = nodes[n.first].begin;
  std::uint32_t lead = kNone;  // the first of the shapes since the last child of another role
  const bool merge = !merges.empty() && merges[at];
  for (std::uint32_t c = n.first; c != kNone;) {
    const Role r = piece_role(nodes[c], merge);
    if (mark_like(r)) {
      std::uint32_t last = c;
      for (std::uint32_t k = c; k != kNone; k = nodes[k].next) {
        const Role q = piece_role(nodes[k], merge);
        if (q == Role::Mixed || q == Role::Fixed) break;
        if (mark_like(q)) last = k;
      }
      write_run(out, lead == kNone ? c : lead, c, last, gap, run, merge);
      gap = nodes[last].end;
      c = nodes[last].next;
      lead = kNone;
      continue;
    }
    if (r == Role::Mixed) {
      out.append(page.substr(gap, nodes[c].begin - gap));
      write(out, c, run);
    } else {
      out.append(page.substr(gap, nodes[c].end - gap));
    }
    if (r == Role::Other) {
      if (lead == kNone) lead = c;
    } else {
      lead = kNone;
    }
    gap = nodes[c].end;
    c = nodes[c].next;
  }
  out.append(page.substr(gap, n.end - gap));
}

void ThemedMarks::Tree::append_untexted(std::string& out, std::uint32_t at, std::size_t& pos) const {
  for (std::uint32_t c = nodes[at].first; c != kNone; c = nodes[c].next) {
    const Node& n = nodes[c];
    if (!n.texts) continue;
    if (n.first == kNone) {
      append_unfiltered(out, page, pos, n.begin);
      pos = n.end;
    } else {
      append_untexted(out, c, pos);
    }
  }
}

namespace {
// Attributes a copy of an element leaves out: what names it or its data.
bool shell_drops(SV name) noexcept {
  return name.starts_with("data-") || name.starts_with("aria-") || name == "id" || name == "filter" ||
         name == "role" || name == "tabindex";
}
}  // namespace

void ThemedMarks::Tree::append_text_shell(std::string& out, std::uint32_t at, int strays) const {
  const Node& n = nodes[at];
  if (n.first == kNone) {
    if (n.texts) out.append(page.substr(n.begin, n.end - n.begin));
    return;
  }
  // `strays`: its strays before its first mark (1) or after it (2); a copy
  // that would hold none is left out
  bool any = !strays;
  for (std::uint32_t c = n.first, lead = 1; c != kNone && !any; c = nodes[c].next)
    if (mark_like(role(nodes[c]))) lead = 2;
    else any = lead == static_cast<std::uint32_t>(strays) && stray(c);
  if (!any) return;
  const std::size_t gt = tag_end(page, n.begin);
  if (gt == npos) return;
  const SV name = tag_name(at);
  const SV tag = page.substr(n.begin, gt + 1 - n.begin);
  out.append("<").append(name);
  // its attributes, name="value" or name='value', each checked
  std::size_t p = 1 + name.size();
  while (p < tag.size()) {
    while (p < tag.size() && is_space(tag[p])) ++p;
    const std::size_t a = p;
    while (p < tag.size() && name_char(tag[p])) ++p;
    const SV attr = tag.substr(a, p - a);
    if (attr.empty()) break;
    std::size_t e = p;
    if (e < tag.size() && tag[e] == '=' && e + 1 < tag.size() && (tag[e + 1] == '"' || tag[e + 1] == '\'')) {
      const std::size_t q = tag.find(tag[e + 1], e + 2);
      if (q == npos) break;
      e = q + 1;
    }
    if (!shell_drops(attr)) out.append(" ").append(tag.substr(a, e - a));
    p = e;
  }
  out.append(">");
  for (std::uint32_t c = n.first, lead = 1; c != kNone; c = nodes[c].next)
    if (!strays) {
      if (nodes[c].texts) append_text_shell(out, c);
    } else if (mark_like(role(nodes[c]))) {
      lead = 2;
    } else if (lead == static_cast<std::uint32_t>(strays) && stray(c)) {
      append_unfiltered(out, page, nodes[c].begin, nodes[c].end);
    }
  out.append("</").append(name).append(">");
}

// What a group of marks in that box paints: its filter region (its box
// grown by the regions' shares: a turbulence or a light fills it whole) or
// its box grown by the filter's reach, the larger, clipped to the svg, and a
// pass.
double ThemedMarks::Tree::group_area(const Box& b, bool any) const noexcept {
  if (!any) return 0;
  if (!b.any) return kPassArea;
  const double w = std::max(b.w() + 2 * reach, b.w() * (1 + 2 * share_x));
  const double h = std::max(b.h() + 2 * reach, b.h() * (1 + 2 * share_y));
  return kPassArea + clipped(w, svg_w) * clipped(h, svg_h);
}

// Each element's runs as write() draws them: a run of marks (and the shapes
// between them) is a group, ended by an element holding marks and texts
// (which has runs of its own) or a script. Where the element's children
// merge, those holding marks and texts join its runs whole.
void ThemedMarks::Tree::plan_costs(const FilterCost& cost) const {
  as_is.assign(nodes.size(), 0);
  own.assign(nodes.size(), 0);
  merged.assign(nodes.size(), 0);
  merges.assign(nodes.size(), 0);
  // the regions' shares, read from the least group drawn as is, as the page
  // writes them (theme_effect: the least group's box sets the shares)
  double least_w = 0, least_h = 0;
  const auto least = [&](const Box& b) {
    if (b.w() > 0 && (least_w == 0 || b.w() < least_w)) least_w = b.w();
    if (b.h() > 0 && (least_h == 0 || b.h() < least_h)) least_h = b.h();
  };
  for (const Node& n : nodes) {
    if (n.first == kNone) continue;
    Box run;
    for (std::uint32_t c = n.first; c != kNone; c = nodes[c].next) {
      const Role r = role(nodes[c]);
      if (mark_like(r)) run.add(boxes[c]);
      else if (r == Role::Mixed || r == Role::Fixed) least(run), run = Box{};
    }
    least(run);
  }
  const auto share = [&](double l) {
    return l > 0 && cost.spread > 0 ? std::min(std::max(cost.share, cost.spread / l), kMostMargin) : cost.share;
  };
  share_x = share(least_w), share_y = share(least_h);
  for (std::size_t k = nodes.size(); k-- > 0;) {
    const Node& n = nodes[k];
    if (n.first == kNone) continue;
    Box run, wide;
    bool in_run = false, in_wide = false;
    double runs = 0, kids = 0, wide_runs = 0;
    for (std::uint32_t c = n.first; c != kNone; c = nodes[c].next) {
      const Role r = role(nodes[c]);
      if (mark_like(r) || r == Role::Mixed) {
        wide.add(boxes[c]);
        in_wide = true;
      }
      if (mark_like(r)) {
        run.add(boxes[c]);
        in_run = true;
      } else if (r == Role::Mixed || r == Role::Fixed) {
        runs += group_area(run, in_run);
        run = Box{}, in_run = false;
        if (r == Role::Mixed) kids += as_is[c];
        else wide_runs += group_area(wide, in_wide), wide = Box{}, in_wide = false;
      }
    }
    runs += group_area(run, in_run);
    wide_runs += group_area(wide, in_wide);
    own[k] = runs;
    as_is[k] = runs + kids;
    merged[k] = wide_runs;
  }
}

// Marks the elements whose children merge so that what `at` draws paints at
// most `left` px: as low in the tree as that can be, so that as few texts as
// may be are drawn through a group's filter. Where merging the children of
// its children does not do, an element's own children merge.
void ThemedMarks::Tree::plan_merges(std::uint32_t at, double left) const {
  if (as_is[at] <= left) return;
  double lower = own[at], extra = 0;
  bool mixed = false;
  for (std::uint32_t c = nodes[at].first; c != kNone; c = nodes[c].next) {
    if (role(nodes[c]) != Role::Mixed) continue;
    mixed = true;
    const double least = std::min(as_is[c], merged[c]);
    lower += least;
    extra += as_is[c] - least;
  }
  if (!mixed) return;
  if (lower > left || extra <= 0) {
    merges[at] = merged[at] < as_is[at];
    return;
  }
  // the room past each child's least shared as its groups would take it
  const double slack = left - lower;
  for (std::uint32_t c = nodes[at].first; c != kNone; c = nodes[c].next) {
    if (role(nodes[c]) != Role::Mixed) continue;
    const double least = std::min(as_is[c], merged[c]);
    plan_merges(c, least + slack * (as_is[c] - least) / extra);
  }
}

ThemedMarks::ThemedMarks(std::string_view page, std::string_view wrapper_id, double reach)
    : tree_(std::make_unique<Tree>()) {
  tree_->page = page;
  tree_->paint = MarkPaint(reach);
  tree_->reach = std::isfinite(reach) && reach > 0 ? reach : 0;
  tree_->build(wrapper_id);
}

ThemedMarks::~ThemedMarks() = default;

std::size_t ThemedMarks::count() const noexcept { return tree_->marks; }
bool ThemedMarks::first_is_bar() const noexcept { return tree_->first_bar; }
const MarkPaint& ThemedMarks::paint() const noexcept { return tree_->paint; }

MarkPaint::MarkPaint(double reach) : reach_(std::isfinite(reach) && reach > 0 ? reach : 0) {}

namespace {
double share_for(double spread, double least, double share) noexcept {
  return least > 0 ? std::min(std::max(share, spread / least), kMostMargin) : share;
}
}  // namespace

void MarkPaint::add(double w, double h, double svg_w, double svg_h) {
  w = std::isfinite(w) && w > 0 ? w : 0;
  h = std::isfinite(h) && h > 0 ? h : 0;
  if (w > 0 && (least_w_ == 0 || w < least_w_)) least_w_ = w;
  if (h > 0 && (least_h_ == 0 || h < least_h_)) least_h_ = h;
  painted_ += kPassArea + clipped(w + 2 * reach_, svg_w) * clipped(h + 2 * reach_, svg_h);
  boxes_.push_back({static_cast<float>(w), static_cast<float>(h), static_cast<float>(svg_w), static_cast<float>(svg_h)});
}

double MarkPaint::region_share_x(FilterCost cost) const noexcept { return share_for(cost.spread, least_w_, cost.share); }
double MarkPaint::region_share_y(FilterCost cost) const noexcept { return share_for(cost.spread, least_h_, cost.share); }

double MarkPaint::weighed(FilterCost cost) const noexcept {
  // each mark's region, stretched by the shares the least mark needs, paints
  // no more than its svg
  const double gx = 1 + 2 * region_share_x(cost), gy = 1 + 2 * region_share_y(cost);
  double regions = static_cast<double>(boxes_.size()) * kPassArea;
  for (const Boxed& b : boxes_) regions += clipped(gx * b.w, b.svg_w) * clipped(gy * b.h, b.svg_h);
  return cost.weight * std::max(painted_, regions);
}

bool MarkPaint::by_group(FilterCost cost) const noexcept { return weighed(cost) > kPaintBudget; }

double split_budget(double weighed) noexcept {
  const double past = 2 * kPaintBudget;
  if (!(weighed > past)) return past;
  const double fall = past / weighed;
  return past * fall * fall * fall * fall;
}

double ThemedMarks::least_group_width() const noexcept { return tree_->least_group_w; }
double ThemedMarks::least_group_height() const noexcept { return tree_->least_group_h; }

std::string ThemedMarks::grouped(std::size_t room, const FilterCost& cost) const {
  const Tree& t = *tree_;
  const double weight = cost.weight;
  // elements whose groups would paint past the budget (a group each of many
  // elements holding marks and texts, a ridge and its name) draw theirs as
  // one run
  t.merges.clear();
  t.split_share = 0;
  Tree::Scratch run;
  std::string out;
  const auto write = [&] {
    t.least_group_w = t.least_group_h = 0;
    std::size_t p = 0;
    for (std::uint32_t r : t.roots) {
      const Node& n = t.nodes[r];
      out.append(t.page.substr(p, n.begin - p));
      t.write(out, r, run);
      p = n.end;
    }
    out.append(t.page.substr(p));
  };
  if (weight > 0 && std::isfinite(weight)) {
    t.plan_costs(cost);
    double left = kPaintBudget / weight;
    for (std::uint32_t r : t.roots) {
      t.plan_merges(r, left);
      left = std::max(0.0, left - std::min(t.as_is[r], t.merged[r]));
    }
    // what a group a mark would paint over the whole page, read in a first
    // pass, and the share of it the splits pay for
    t.measuring = true;
    t.split_whole = 0;
    out.reserve(t.page.size() + t.marks / 4);
    write();
    t.measuring = false;
    out.clear();
    const double budget = split_budget(t.paint.weighed(cost)) / weight;
    t.split_share = t.split_whole > budget ? budget / t.split_whole : 1;
  }
  // each group adds its tags; a run of texts moves, it is not copied twice
  out.reserve(t.page.size() + room + 64 * t.roots.size() + t.marks / 4);
  write();
  return out;
}

}  // namespace korv::plot::theme
