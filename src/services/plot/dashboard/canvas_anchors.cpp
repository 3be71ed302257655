// Pins: chart-local points mapped onto the canvas, the bar and scatter
// attachments, and the edits that move elements with their pins.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/json/json.hpp"
#include "services/plot/dashboard/canvas.hpp"

namespace korv::canvas {

// The key is the decimal chart number, "::" and the pin's name, so pin "bar:0:top" of chart 3 is
// stored as "3::bar:0:top". The separator ends the number, which lets the delta code pick one
// chart's pins by prefix: "1::" does not match "12::".
std::string pin_key(std::uint64_t ref, std::string_view name) {
  std::string k = std::to_string(ref);
  k += "::";
  k += name;
  return k;
}

// Fits the chart's native size into its box at one scale for both axes, centres what is left over,
// then turns the point about the box centre. A 400 by 300 chart in an 800 by 450 box at the origin
// has ratios 2 and 1.5, so s is 1.5 and lx = 10 lands at 100 + 15 = 115. The const_cast is only
// for the lookup; nothing is written here.
std::optional<Point> pin_point(const Canvas& c, std::uint64_t ref, double lx, double ly) {
  const PlacedChart* pc = chart_entry(const_cast<Canvas&>(c), ref);
  if (!pc) return std::nullopt;
  // An unusable native size falls back to the box, and at least 1, so the divisions below never
  // divide by zero.
  auto eff = [](double native, double box) {
    if (native > 0 && std::isfinite(native)) return native;
    return std::isnan(box) ? 1.0 : std::max(box, 1.0);
  };
  const double nw = eff(pc->native_w, pc->w), nh = eff(pc->native_h, pc->h);
  const double qa = pc->w / nw, qb = pc->h / nh;
  // A NaN ratio is passed over in favour of the other axis, because std::min with a NaN depends on
  // argument order. If both are NaN the next line sets the scale to 1.
  double s = std::isnan(qa) ? qb : std::isnan(qb) ? qa : std::min(qa, qb);
  if (!(s > 0 && std::isfinite(s))) s = 1;
  double px = pc->x + (pc->w - s * nw) / 2 + s * lx;
  double py = pc->y + (pc->h - s * nh) / 2 + s * ly;
  if (std::fabs(pc->rotation) > 0.001) {
    // Rotation is held in degrees; the factor is pi / 180.
    const double a = pc->rotation * 0.017453292519943295;
    const double cx = pc->x + pc->w / 2, cy = pc->y + pc->h / 2;
    const double dx = px - cx, dy = py - cy;
    px = cx + dx * std::cos(a) - dy * std::sin(a);
    py = cy + dx * std::sin(a) + dy * std::cos(a);
  }
  return Point{px, py};
}

// Does nothing when the chart does not exist, and replaces a pin of the same name. The stored
// point is in canvas coordinates, so a later change to the chart's placement must also shift its
// pins.
void set_pin(Canvas& c, std::uint64_t ref, std::string_view name, double lx, double ly) {
  if (const std::optional<Point> p = pin_point(c, ref, lx, ly)) c.pins.insert_or_assign(pin_key(ref, name), *p);
}

namespace {

// The NaN test is needed because std::max(NaN, 1.0) returns its first argument, the NaN.
double max1(double v) { return std::isnan(v) ? 1.0 : std::max(v, 1.0); }

// The plot rectangle assumed when the page declares none. A bar chart of 600 by 400 with only a y
// label gets left 68, top 36, width 600 - 68 - 20 = 512 and height 400 - 36 - 48 = 316. The label
// flags matter only for bars, and width and height never drop below 1.
Rect4 default_frame(bool bar, double cw, double ch, bool has_groups, bool has_ylabel, bool has_xlabel) {
  if (bar) {
    const double left = has_ylabel ? 68 : 52;
    return {left, 36, max1(cw - left - (has_groups ? 148 : 20)), max1(ch - 36 - (has_xlabel ? 58 : 48))};
  }
  return {56, 38, max1(cw - 56 - (has_groups ? 140 : 20)), max1(ch - 38 - 52)};
}

// The chart's placement and its element's native size as they were, put
// back unless the attachment went through: its pins are placed by the new
// settings, and a shortage while they are made leaves the canvas as it was.
class SettingsKept {
 public:
  // Must be constructed before apply_chart_settings, since it copies the values that call
  // overwrites. With no such chart, was_ stays empty and the destructor has nothing to undo.
  SettingsKept(Canvas& c, std::uint64_t ref) : c_(c), ref_(ref) {
    if (const PlacedChart* pc = chart_entry(c, ref)) {
      was_ = *pc;
      if (const el::Chart* e = element_of(*pc)) ew_ = e->native_w, eh_ = e->native_h;
    }
  }
  SettingsKept(const SettingsKept&) = delete;
  SettingsKept& operator=(const SettingsKept&) = delete;
  ~SettingsKept() {
    if (kept_ || !was_) return;
    // Looked up again rather than held as a pointer. This relies on the chart entry still being
    // there, so code between construction and destruction must not remove it.
    PlacedChart* pc = chart_entry(c_, ref_);
    *pc = *was_;
    if (el::Chart* e = element_of(*pc)) e->native_w = ew_, e->native_h = eh_;
  }
  // Call this only after commit_entries has returned: reserving the table's room can throw, and
  // the old settings must still come back then.
  void keep() noexcept { kept_ = true; }

 private:
  // Null when the index is past the list or the element there is not a chart, so both callers test
  // the result.
  el::Chart* element_of(const PlacedChart& pc) const noexcept {
    return pc.element < c_.elements.size() ? std::get_if<el::Chart>(&c_.elements[std::size_t(pc.element)]) : nullptr;
  }
  Canvas& c_;
  std::uint64_t ref_;
  std::optional<PlacedChart> was_;
  double ew_ = 0, eh_ = 0;
  bool kept_ = false;
};

// Pins made aside, taken by the canvas all at once.
struct PinsMade {
  // A reference, not a copy: add() maps points with the chart settings in force at that moment, so
  // the new settings must be applied first.
  const Canvas& c;
  std::uint64_t ref;
  // The same map type as the canvas's, because commit_entries moves whole nodes from one table to
  // the other.
  decltype(Canvas::pins) pins;
  void add(std::string_view name, double lx, double ly) {
    if (const std::optional<Point> p = pin_point(c, ref, lx, ly)) pins.insert_or_assign(pin_key(ref, name), *p);
  }
};

// A size that is zero, negative or not finite leaves the stored one alone, and a frame already
// present wins over the default. The element then receives the placement's native size, which
// keeps the two records equal.
void apply_chart_settings(Canvas& c, std::uint64_t ref, const Rect4& def, double cw, double ch) {
  PlacedChart* pc = chart_entry(c, ref);
  if (!pc) return;
  if (cw > 0 && std::isfinite(cw)) pc->native_w = cw;
  if (ch > 0 && std::isfinite(ch)) pc->native_h = ch;
  if (!pc->frame) pc->frame = def;
  if (pc->element < c.elements.size())
    if (auto* e = std::get_if<el::Chart>(&c.elements[std::size_t(pc->element)])) {
      e->native_w = pc->native_w;
      e->native_h = pc->native_h;
    }
}

struct Bar {
  std::uint32_t index;
  double x, y, w, h;
};

// Succeeds only if the whole text is a number, so "12px" fails. The plus sign is skipped by hand
// because from_chars does not accept one.
bool read_num(std::string_view s, double& out) {
  if (s.empty()) return false;
  const char* b = s.data();
  if (*b == '+') ++b;
  auto r = std::from_chars(b, s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Scans the page text for rect tags carrying data-idx and returns their boxes in index order. A
// rect with a missing or unreadable value is skipped, not treated as an error, so an empty result
// simply means that no bar could be read.
std::vector<Bar> page_bars(std::string_view page) {
  std::vector<Bar> bars;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = page.find("<rect", from);
    if (at == std::string_view::npos) break;
    const std::size_t end = page.find('>', at + 5);
    if (end == std::string_view::npos) break;
    const std::string_view tag = page.substr(at + 5, end - at - 5);
    from = end;
    auto idx = tag_attribute(tag, "data-idx");
    if (!idx) continue;
    std::string_view d = *idx;
    if (!d.empty() && d[0] == '+') d.remove_prefix(1);
    // Digits only, which also turns away a minus sign; the range check below drops indexes of 2^31
    // and more as well as those that overflow the parse.
    if (d.empty() || !std::all_of(d.begin(), d.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) continue;
    std::uint64_t iv = 0;
    auto r = std::from_chars(d.data(), d.data() + d.size(), iv);
    if (r.ec != std::errc() || iv >= (1ull << 31)) continue;
    Bar b{std::uint32_t(iv), 0, 0, 0, 0};
    auto xa = tag_attribute(tag, "x"), ya = tag_attribute(tag, "y"), wa = tag_attribute(tag, "width"),
         ha = tag_attribute(tag, "height");
    if (!xa || !ya || !wa || !ha || !read_num(*xa, b.x) || !read_num(*ya, b.y) || !read_num(*wa, b.w) ||
        !read_num(*ha, b.h) || !(b.w > 0) || !(b.h > 0))
      continue;
    bars.push_back(b);
  }
  // Stable, so rects sharing an index stay in page order and the last of them in the page sets the
  // pins of that index.
  std::stable_sort(bars.begin(), bars.end(), [](const Bar& a, const Bar& b) { return a.index < b.index; });
  return bars;
}

}  // namespace

// Prefers the bars drawn in the page and estimates positions from the values only when none are
// found. Either way the new settings go in first, the pins are made aside, and the commit comes
// before keep(). Empty values end the call before anything is read or changed.
void attach_bar(Canvas& c, std::uint64_t ref, const std::vector<double>& values, double cw, double ch,
                bool has_groups, bool has_ylabel, bool has_xlabel) {
  if (values.empty()) return;
  std::vector<Bar> bars;
  if (const PlacedChart* pc = chart_entry(c, ref); pc && pc->element < c.elements.size())
    if (const auto* e = std::get_if<el::Chart>(&c.elements[std::size_t(pc->element)])) bars = page_bars(e->html);
  const Rect4 def = default_frame(true, cw, ch, has_groups, has_ylabel, has_xlabel);
  SettingsKept settings(c, ref);
  apply_chart_settings(c, ref, def, cw, ch);
  PinsMade made{c, ref, {}};
  const std::string pre = "bar:";
  if (!bars.empty()) {
    // A drawn bar gives five pins; the estimate further down gives only top, center and bottom,
    // since the bar's width is unknown there.
    for (const Bar& b : bars) {
      const std::string i = pre + std::to_string(b.index);
      made.add(i + ":top", b.x + b.w / 2, b.y);
      made.add(i + ":center", b.x + b.w / 2, b.y + b.h / 2);
      made.add(i + ":bottom", b.x + b.w / 2, b.y + b.h);
      made.add(i + ":left", b.x, b.y + b.h / 2);
      made.add(i + ":right", b.x + b.w, b.y + b.h / 2);
    }
    commit_entries(c.pins, std::move(made.pins));
    settings.keep();
    return;
  }
  // NaN values are passed over; if all are NaN, m stays at minus infinity and the divisor becomes
  // 1.
  double m = -std::numeric_limits<double>::infinity();
  for (double v : values)
    if (!std::isnan(v) && v > m) m = v;
  // The divisor is at least 1, so a largest value of 0.5 reaches half the frame's height and not
  // its top.
  const double D = m > 1 ? m : 1;
  const PlacedChart* pc = chart_entry(c, ref);
  const Rect4 fr = pc && pc->frame ? *pc->frame : def;
  // Each value gets an equal slot with its bar in the middle. For values 2 and 4 in a frame at x
  // 52, y 36, 500 wide and 300 high, a slot is 250; the first bar has cx = 177, t = 150 and its
  // top at 336 - 150 = 186.
  const double slot = fr.w / double(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double cx = fr.x + (double(i) + 0.5) * slot;
    const double base = fr.y + fr.h;
    double q = values[i] / D;
    // Covers NaN values and infinity divided by infinity. Like negative values, they become a bar
    // of no height on the base line.
    if (std::isnan(q)) q = 0;
    const double t = std::max(q, 0.0) * fr.h;
    const std::string k = pre + std::to_string(i);
    made.add(k + ":top", cx, base - t);
    made.add(k + ":center", cx, base - t / 2);
    made.add(k + ":bottom", cx, base);
  }
  commit_entries(c.pins, std::move(made.pins));
  settings.keep();
}

// Scales the data range onto the plot frame and pins each point by number and, where it has one,
// by label. The longer of xs and ys is cut to the shorter; with no points nothing changes. When
// labels repeat, the last point holding one keeps the pin.
void attach_scatter(Canvas& c, std::uint64_t ref, const std::vector<double>& xs, const std::vector<double>& ys,
                    const std::vector<std::string>& labels, double cw, double ch, bool has_groups) {
  const std::size_t n = std::min(xs.size(), ys.size());
  if (n == 0) return;
  const Rect4 def = default_frame(false, cw, ch, has_groups, false, false);
  SettingsKept settings(c, ref);
  apply_chart_settings(c, ref, def, cw, ch);
  PinsMade made{c, ref, {}};
  const PlacedChart* pc = chart_entry(c, ref);
  const Rect4 fr = pc && pc->frame ? *pc->frame : def;
  const double inf = std::numeric_limits<double>::infinity();
  double xmin = inf, xmax = -inf, ymin = inf, ymax = -inf;
  for (std::size_t k = 0; k < n; ++k) {
    if (!std::isnan(xs[k])) xmin = std::min(xmin, xs[k]), xmax = std::max(xmax, xs[k]);
    if (!std::isnan(ys[k])) ymin = std::min(ymin, ys[k]), ymax = std::max(ymax, ys[k]);
  }
  // The range counts as at least 1, so equal values do not divide by zero. For very large values
  // the added 1 is lost in rounding (1e17 + 1 is 1e17) and the span would be 0; the 1e-12 floor
  // catches that, and the NaN left when no value was usable.
  auto span = [](double lo, double hi) {
    const double hx = lo + max1(hi - lo);
    const double s = hx - lo;
    return std::isnan(s) ? 1e-12 : std::max(s, 1e-12);
  };
  const double xspan = span(xmin, xmax), yspan = span(ymin, ymax);
  for (std::size_t k = 0; k < n; ++k) {
    const double X = fr.x + (xs[k] - xmin) / xspan * fr.w;
    // Subtracted from the bottom edge because canvas y grows downwards while data y grows upwards.
    const double Y = fr.y + fr.h - (ys[k] - ymin) / yspan * fr.h;
    if (k < labels.size() && !labels[k].empty()) made.add(labels[k], X, Y);
    made.add("point:" + std::to_string(k), X, Y);
  }
  commit_entries(c.pins, std::move(made.pins));
  settings.keep();
}

// Draws a curve through both pins and a middle point pushed sideways by bend times their distance.
// From (0, 0) to (100, 0) with bend 0.2 that point is (50, 20). If either pin is missing nothing
// is added. The path stores plain coordinates, so moving a chart later does not redraw it.
void connect_pins(Canvas& c, std::uint64_t from_ref, std::string_view from_name, std::uint64_t to_ref,
                  std::string_view to_name, const std::string& color, double width, double opacity, double bend,
                  Layer layer, const std::string& name) {
  auto a = c.pins.find(pin_key(from_ref, from_name));
  auto b = c.pins.find(pin_key(to_ref, to_name));
  if (a == c.pins.end() || b == c.pins.end()) return;
  const Point A = a->second, B = b->second;
  const double dx = B.x - A.x, dy = B.y - A.y;
  // At least 1, so two pins at the same place do not divide by zero.
  const double l = std::max(std::sqrt(dx * dx + dy * dy), 1.0);
  const Point C{(A.x + B.x) / 2 + bend * (-dy / l) * l, (A.y + B.y) / 2 + bend * (dx / l) * l};
  el::RawPath p;
  p.d = curve_path_data(Points{A, C, B}, 1.0);
  p.fill = "none";
  p.stroke = color;
  p.sw = width;
  p.opacity = opacity;
  p.layer = layer;
  p.name = name;
  add_element(c, std::move(p), name);
}

// ------------------------------------------------------------ edits

namespace {

// What a delta moves, found (and its pins' key text made) before anything
// changes: the change itself then cannot fail.
struct DeltaTarget {
  // Points into the canvas's element list, so no element may be added or removed between finding
  // the target and applying the delta.
  El* e = nullptr;
  std::string pin_prefix;  // of a chart
};

// An unknown name gives a null element, which apply_delta_to counts as unchanged. The prefix is
// built here because making a string can fail.
DeltaTarget delta_target(Canvas& c, std::string_view name) {
  DeltaTarget t;
  t.e = named_element(c, name);
  if (t.e)
    if (const auto* ch = std::get_if<el::Chart>(t.e)) t.pin_prefix = std::to_string(ch->ref_id) + "::";
  return t;
}

// Shifts and resizes one element in place and, for a chart, its placement entry and pins too.
// Returns false for a missing element or an all-zero delta. It allocates nothing, which the
// callers applying several deltas depend on.
bool apply_delta_to(Canvas& c, const DeltaTarget& t, double dx, double dy, double dw, double dh) {
  El* e = t.e;
  if (!e) return false;
  const bool moved = dx != 0 || dy != 0;
  const bool sized = dw != 0 || dh != 0;
  if (!moved && !sized) return false;
  bool result = true;
  // Sizes stop at 4: a width of 10 with dw = -20 becomes 4, not -10. NaN also becomes 4.
  auto grow = [](double v, double d) {
    const double r = std::max(v + d, 4.0);
    return std::isnan(r) ? 4.0 : r;
  };
  std::visit(
      [&](auto& v) {
        using T = std::remove_cvref_t<decltype(v)>;
        if (moved) {
          // The branch is chosen at compile time by the coordinate fields a type has, and the
          // first match wins. A new element type with fields of these names is moved without
          // further code; the two gradient definitions are kept out by name.
          if constexpr (requires { v.x1; v.y1; v.x2; v.y2; } && !std::is_same_v<T, el::GradDef>) {
            v.x1 += dx, v.y1 += dy, v.x2 += dx, v.y2 += dy;
          } else if constexpr (std::is_same_v<T, el::Annotate>) {
            v.ax += dx, v.ay += dy, v.tx += dx, v.ty += dy;
          } else if constexpr (requires { v.pts; }) {
            for (Point& p : v.pts) p.x += dx, p.y += dy;
          } else if constexpr (requires { v.cx; v.cy; } && !std::is_same_v<T, el::RadialGradDef>) {
            v.cx += dx, v.cy += dy;
          } else if constexpr (requires { v.x; v.y; }) {
            v.x += dx, v.y += dy;
          }
        }
        if (sized) {
          if constexpr (std::is_same_v<T, el::Chart> || std::is_same_v<T, el::Image> || std::is_same_v<T, el::Rect>) {
            v.w = grow(v.w, dw);
            v.h = grow(v.h, dh);
          } else {
            // Only charts, images and rects can be resized. For other types a size change alone
            // reports false, while one combined with a move still reports true.
            result = moved;
          }
        }
      },
      *e);
  // A chart's box is held both in the element and in its placement entry. Both get the same
  // change, or pins placed later would be computed from the old box.
  if (const auto* ch = std::get_if<el::Chart>(e)) {
    PlacedChart* pc = chart_entry(c, ch->ref_id);
    if (moved) {
      if (pc) pc->x += dx, pc->y += dy;
      // Pins are stored as canvas points, so a move shifts each one belonging to this chart by the
      // same amount.
      for (auto& [k, p] : c.pins)
        if (k.starts_with(t.pin_prefix)) p.x += dx, p.y += dy;
    }
    if (sized && pc) {
      pc->w = grow(pc->w, dw);
      pc->h = grow(pc->h, dh);
    }
  }
  return result;
}

}  // namespace

bool apply_delta(Canvas& c, std::string_view name, double dx, double dy, double dw, double dh) {
  return apply_delta_to(c, delta_target(c, name), dx, dy, dw, dh);
}

// Finds every member before moving the first, so running out of memory leaves the group where it
// was. Returns how many members moved: an unknown group gives 0, and names without an element are
// not counted.
std::uint64_t move_group(Canvas& c, std::string_view group, double dx, double dy) {
  auto it = c.groups.find(std::string(group));
  if (it == c.groups.end()) return 0;
  std::vector<DeltaTarget> targets;
  targets.reserve(it->second.size());
  for (const std::string& m : it->second) targets.push_back(delta_target(c, m));
  std::uint64_t n = 0;
  for (const DeltaTarget& t : targets) n += apply_delta_to(c, t, dx, dy, 0, 0) ? 1 : 0;
  return n;
}

// Sets the hover-group field inside the elements; it does not touch c.groups, the table move_group
// reads. Names without an element, or whose element has no such field, are skipped and not
// counted.
std::uint64_t link(Canvas& c, const std::string& group, const std::vector<std::string>& members) {
  // Found and their texts made first, then swapped in: all or none.
  std::vector<std::string*> fields;
  for (const std::string& m : members)
    if (El* e = named_element(c, m))
      if (std::string* g = el_group(*e); g && !std::holds_alternative<el::Image>(*e)) fields.push_back(g);
  std::vector<std::string> texts(fields.size(), group);
  // Swapping strings cannot throw, so once the copies exist every field is set.
  for (std::size_t i = 0; i < fields.size(); ++i) fields[i]->swap(texts[i]);
  return fields.size();
}

// Reads a map from element name to either an array in the order dx, dy, dw, dh or an object with
// those keys; whatever is left out is 0. So {"title": [5, -3]} moves title by 5 and -3 and keeps
// its size. Returns the number of elements changed.
std::uint64_t apply_deltas_json(Canvas& c, std::string_view text) {
  struct D {
    double dx = 0, dy = 0, dw = 0, dh = 0;
  };
  std::unordered_map<std::string, D> deltas;
  // The map has no fixed order, so this list keeps the names as they first appear and the deltas
  // are applied in that order.
  std::vector<std::string> order;
  json::Cursor cur(text);
  if (!cur.begin_object()) cur.invalid_here("a map");
  bool first = true;
  std::string scratch;
  auto num = [&](double& out) {
    if (!cur.read_number(out)) cur.invalid_here("f64");
  };
  while (cur.next_member(first)) {
    std::string name(cur.read_key(scratch));
    D d;
    cur.skip_ws();
    if (cur.peek() == '[') {
      cur.begin_array();
      bool f = true;
      double* slots[4] = {&d.dx, &d.dy, &d.dw, &d.dh};
      int n = 0;
      while (cur.next_element(f)) {
        // Checked before reading, so a fifth number is refused and never written past the four
        // slots.
        if (n == 4) cur.fail(json::invalid_length(5, "a delta of at most 4 numbers").message());
        num(*slots[n++]);
      }
      cur.end_array();
    } else {
      if (!cur.begin_object()) cur.invalid_here("struct Delta");
      bool f = true;
      // One bit for each key, dx being bit 0, to refuse a key given twice within one delta.
      unsigned seen = 0;
      std::string ks;
      while (cur.next_member(f)) {
        std::string key(cur.read_key(ks));
        static constexpr const char* kKeys[] = {"dx", "dy", "dw", "dh"};
        double* slots[4] = {&d.dx, &d.dy, &d.dw, &d.dh};
        int k = -1;
        for (int i = 0; i < 4; ++i)
          if (key == kKeys[i]) k = i;
        if (k < 0) {
          cur.skip_value();
          continue;
        }
        if (seen & (1u << k)) cur.fail(json::duplicate_field(key).message());
        seen |= 1u << k;
        num(*slots[k]);
      }
      cur.end_object();
    }
    // A name given twice is not an error: the later delta replaces the earlier one but keeps its
    // first place in the order.
    if (deltas.insert_or_assign(name, d).second) order.push_back(name);
  }
  cur.end_object();
  cur.finish();
  // Reached only once the whole text has been parsed, so a malformed document cannot leave some of
  // its deltas applied.
  std::vector<DeltaTarget> targets;
  targets.reserve(order.size());
  for (const std::string& name : order) targets.push_back(delta_target(c, name));
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const D& d = deltas.find(order[i])->second;
    n += apply_delta_to(c, targets[i], d.dx, d.dy, d.dw, d.dh) ? 1 : 0;
  }
  return n;
}

// Copies the canvas without its charts and images. The placement table and the pins stay empty in
// the result, since both refer to charts by number.
Canvas template_of(const Canvas& c) {
  Canvas t;
  t.width = c.width, t.height = c.height, t.background = c.background;
  t.custom_css = c.custom_css, t.custom_js = c.custom_js, t.slots = c.slots;
  // The new index of each old element, or -1 if dropped: a text, a chart and a rect give 0, -1, 1.
  // Names are translated through it because removals shift later elements down.
  std::vector<std::int64_t> moved(c.elements.size(), -1);
  for (std::size_t i = 0; i < c.elements.size(); ++i) {
    const El& e = c.elements[i];
    if (std::holds_alternative<el::Chart>(e) || std::holds_alternative<el::Image>(e)) continue;
    moved[i] = std::int64_t(t.elements.size());
    t.elements.push_back(e);
  }
  for (const auto& [name, pos] : c.names)
    if (pos < moved.size() && moved[std::size_t(pos)] >= 0) t.names.emplace(name, std::uint64_t(moved[std::size_t(pos)]));
  // Runs after the names are rebuilt, because a member is kept only if its name survived. A group
  // left with no members is dropped.
  for (const auto& [g, members] : c.groups) {
    std::vector<std::string> kept;
    for (const std::string& m : members)
      if (t.names.count(m)) kept.push_back(m);
    if (!kept.empty()) t.groups.emplace(g, std::move(kept));
  }
  return t;
}

}  // namespace korv::canvas
