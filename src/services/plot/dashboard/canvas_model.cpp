// Canvas record operations: lookups, adding, radial geometry, Voronoi cells,
// grids and chart placement.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/diag.hpp"
#include "platform/errors.hpp"
#include "platform/fs.hpp"
#include "platform/text/numtext.hpp"
#include "platform/text/unicode.hpp"
#include "services/plot/dashboard/canvas.hpp"
#include "services/plot/dashboard/delaunay.hpp"

namespace korv::canvas {

namespace {
constexpr double kPi = 3.141592653589793;
}

// Null when the name is unknown or its stored index lies past the end of the list. `index` may be
// null and is written only on success. The pointer lasts until the element list next grows.
El* named_element(Canvas& c, std::string_view name, std::uint64_t* index) {
  auto it = c.names.find(std::string(name));
  if (it == c.names.end() || it->second >= c.elements.size()) return nullptr;
  if (index) *index = it->second;
  return &c.elements[std::size_t(it->second)];
}

// The cast is sound because the other overload only looks things up, and the result is const
// again.
const El* named_element(const Canvas& c, std::string_view name) {
  return named_element(const_cast<Canvas&>(c), name, nullptr);
}

// A chart's ref is its position in c.charts, so entries must not be removed or reordered while
// refs are in use.
PlacedChart* chart_entry(Canvas& c, std::uint64_t ref) {
  return ref < c.charts.size() ? &c.charts[std::size_t(ref)] : nullptr;
}

// A name already in use moves to the new element; the older element stays in the list but can no
// longer be found by that name. An empty name is not registered.
std::uint64_t add_element(Canvas& c, El e, const std::string& name) {
  const std::uint64_t index = c.elements.size();
  // Room comes first: if it cannot be had, neither the name table nor the list has changed, and no
  // name points at an element that was never added.
  make_room(c.elements, 1);
  if (!name.empty()) c.names.insert_or_assign(name, index);
  c.elements.push_back(std::move(e));
  return index;
}

// Degrees run clockwise from the top, as y grows downwards: with r = 10, deg 0 gives (cx, cy - 10)
// and deg 90 gives (cx + 10, cy).
std::pair<double, double> polar_point(double cx, double cy, double r, double deg) noexcept {
  const double phi = (deg - 90.0) * kPi / 180.0;
  return {std::cos(phi) * r + cx, cy + r * std::sin(phi)};
}

namespace {

// The rectangle cut by the half-plane of each candidate's bisector that
// holds site i, candidates taken in ascending order. A bisector that does
// not cross the cell leaves it exactly as it was. `reach` is the largest
// coordinate of the rectangle's corners.
void clip_cell(const Points& sites, std::size_t i, const std::vector<std::uint32_t>* candidates, Points& cell,
               Points& next, double reach) {
  const Point s = sites[i];
  // A null candidate list means every site is tried.
  const std::size_t m = candidates ? candidates->size() : sites.size();
  for (std::size_t k0 = 0; k0 < m && !cell.empty(); ++k0) {
    const std::size_t j = candidates ? (*candidates)[k0] : k0;
    if (j == i) continue;
    const Point t = sites[j];
    // C points from s to t and M is their midpoint; a point P lies on the side of s when C.P <= D.
    // For s = (0,0) and t = (10,0), D is 50, so (4,7) with 40 stays and (6,7) with 60 goes. A
    // second site at the same place gives C = 0 and D = 0, which keeps every corner.
    Point C{t.x - s.x, t.y - s.y};
    Point M{(s.x + t.x) * 0.5, (s.y + t.y) * 0.5};
    double D = C.x * M.x + C.y * M.y;
    // Sites near the largest double overflow these products. Only the
    // direction of C counts, so it is taken at half scale and brought to
    // [1, 2) by a power of two, and the points are measured at an eighth:
    // every product and sum stays finite.
    double f = 1.0;
    // The last test is negated so that a NaN or an infinite reach also takes the scaled path.
    if (!std::isfinite(D) || !std::isfinite(C.x) || !std::isfinite(C.y) || !std::isfinite(M.x) ||
        !std::isfinite(M.y) || !((std::fabs(C.x) + std::fabs(C.y)) * reach < 1e300)) {
      // Halved before subtracting, since the difference of two huge coordinates of opposite sign
      // would overflow.
      const Point half{t.x * 0.5 - s.x * 0.5, t.y * 0.5 - s.y * 0.5};
      const double big = std::max(std::fabs(half.x), std::fabs(half.y));
      // No direction is left to cut along, as with two sites at one place, so this candidate cuts
      // nothing.
      if (!(big > 0) || !std::isfinite(big)) continue;
      // With big = 12, ilogb gives 3 and the larger component becomes 12 / 8 = 1.5.
      const int e = std::ilogb(big);
      C = {std::ldexp(half.x, -e), std::ldexp(half.y, -e)};
      f = 0.125;
      // A sixteenth of each coordinate sums to an eighth of the midpoint, the same scale f gives
      // the corners below; D and the corner products are comparable only if both match.
      M = {s.x * (0.5 * f) + t.x * (0.5 * f), s.y * (0.5 * f) + t.y * (0.5 * f)};
      D = C.x * M.x + C.y * M.y;
    }
    next.clear();
    for (std::size_t k = 0; k < cell.size(); ++k) {
      const Point F = cell[k];
      // The corner before F, wrapping to the last one for k = 0, so the closing edge is tested
      // too.
      const Point G = cell[k == 0 ? cell.size() - 1 : k - 1];
      const double H = C.x * (F.x * f) + C.y * (F.y * f);
      const double I = C.x * (G.x * f) + C.y * (G.y * f);
      const bool fin = H <= D, gin = I <= D;
      if (fin != gin) {
        // How far the edge from G to F runs across the bisector. When it is almost nothing, no
        // crossing is added, which avoids dividing by a value near zero.
        const double J = (I - D) - (H - D);
        if (std::fabs(J) >= 1e-12) {
          const double u = (I - D) / J;
          next.push_back({G.x + u * (F.x - G.x), G.y + u * (F.y - G.y)});
        }
      }
      // Added after the crossing point, which keeps the corners in order around the cell.
      if (fin) next.push_back(F);
    }
    // Swapping keeps both buffers' memory for the next candidate.
    std::swap(cell, next);
  }
}

}  // namespace

// The result has one entry per site, in site order; a site without a cell has an empty entry, so
// callers can index it by site number.
std::vector<Points> voronoi_cells(const Points& sites, double x, double y, double w, double h, bool exhaustive) {
  const Points rect{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
  std::vector<Points> cells(sites.size());
  if (sites.empty()) return cells;
  // A site that is not a point of the plane has no cell and bounds none.
  std::vector<std::size_t> placed;
  for (std::size_t i = 0; i < sites.size(); ++i)
    if (std::isfinite(sites[i].x) && std::isfinite(sites[i].y)) placed.push_back(i);
  if (placed.size() < sites.size()) {
    Points points(placed.size());
    for (std::size_t k = 0; k < placed.size(); ++k) points[k] = sites[placed[k]];
    // Goes one level deep only, because the points passed on are all finite. The results are then
    // put back under their original site numbers.
    std::vector<Points> some = voronoi_cells(points, x, y, w, h, exhaustive);
    for (std::size_t k = 0; k < placed.size(); ++k) cells[placed[k]] = std::move(some[k]);
    return cells;
  }
  Points next;
  const double reach = std::max({std::fabs(x), std::fabs(y), std::fabs(x + w), std::fabs(y + h)});
  const bool finite = std::isfinite(reach) && std::isfinite(w) && std::isfinite(h);
  // Clips every site against every other, so the work grows with the square of their number; it is
  // also the way out when the rectangle is not finite.
  if (exhaustive || !finite) {
    for (std::size_t i = 0; i < sites.size(); ++i) {
      cells[i] = rect;
      clip_cell(sites, i, nullptr, cells[i], next, reach);
    }
    return cells;
  }
  // Only a Delaunay neighbour's bisector can bound a cell. Sites at one
  // place share their neighbours: each is clipped by every copy of them.
  std::vector<std::uint32_t> order(sites.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  // Brings sites at the same place next to each other for the grouping below. A NaN would break
  // the ordering std::sort needs, but such sites were taken out above.
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return sites[a].x != sites[b].x ? sites[a].x < sites[b].x : sites[a].y < sites[b].y;
  });
  // group maps a site to its distinct point and members maps back. Sites (1,1), (0,0), (1,1) give
  // unique = {(0,0), (1,1)}, group = {1, 0, 1}, and members {1} and {0, 2}.
  std::vector<std::uint32_t> group(sites.size());
  Points unique;
  std::vector<std::vector<std::uint32_t>> members;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const Point q = sites[order[k]];
    if (unique.empty() || unique.back().x != q.x || unique.back().y != q.y) {
      unique.push_back(q);
      members.emplace_back();
    }
    group[order[k]] = std::uint32_t(unique.size() - 1);
    members.back().push_back(order[k]);
  }
  // unique[0] exists because an empty site list returned early. The doubling or a difference can
  // overflow, hence the cap on the next line.
  double around = std::max({std::fabs(w), std::fabs(h), std::fabs(x - unique[0].x), std::fabs(y - unique[0].y)}) * 2.0;
  if (!std::isfinite(around)) around = std::numeric_limits<double>::max();
  const std::vector<std::vector<std::uint32_t>> nb = delaunay_neighbours(unique, around);
  std::vector<std::uint32_t> cand;
  for (std::size_t i = 0; i < sites.size(); ++i) {
    cand.clear();
    for (std::uint32_t g : nb[group[i]]) cand.insert(cand.end(), members[g].begin(), members[g].end());
    // clip_cell expects ascending order; the cuts then follow the same sequence as in the full
    // scan.
    std::sort(cand.begin(), cand.end());
    cells[i] = rect;
    clip_cell(sites, i, &cand, cells[i], next, reach);
  }
  return cells;
}

namespace {

// A rectangle a call lays out must have a finite place and size, and a far
// corner that is still a number: refused by name before anything is stored.
void need_finite_area(std::string_view call, double x, double y, double w, double h) {
  // The sums are tested too, since x = 1e308 and w = 1e308 are each finite while x + w is not.
  const std::pair<std::string_view, double> parts[] = {{"x", x}, {"y", y}, {"w", w}, {"h", h},
                                                       {"x + w", x + w}, {"y + h", y + h}};
  for (const auto& [name, v] : parts) need_finite(call, name, v, "give a finite place and size");
}

}  // namespace

void need_finite(std::string_view call, std::string_view name, double v, std::string_view hint) {
  if (std::isfinite(v)) return;
  throw ValueError(std::string(call) + ": " + std::string(name) + " is " + text::shortest(v) +
                   ", not a finite number; " + std::string(hint));
}

// Returns the element index of each polygon made. Sites without a cell are skipped, so position k
// in the result need not be site k.
std::vector<std::uint64_t> voronoi(Canvas& c, const Points& sites, double x, double y, double w, double h,
                                   const std::vector<std::string>& fills, const std::string& stroke, double sw,
                                   double opacity, Layer layer, const std::string& prefix) {
  need_finite_area("voronoi", x, y, w, h);
  // A site that is not a point of the plane has no cell; the others keep
  // their numbers, as a cell clipped away does.
  std::string dropped;
  std::size_t ndropped = 0;
  for (std::size_t i = 0; i < sites.size(); ++i) {
    if (std::isfinite(sites[i].x) && std::isfinite(sites[i].y)) continue;
    // The message spells out the first three sites; the count still covers all of them.
    if (++ndropped <= 3)
      dropped += std::string(ndropped > 1 ? ", " : "") + "site " + std::to_string(i) + " (" +
                 text::shortest(sites[i].x) + ", " + text::shortest(sites[i].y) + ")";
  }
  if (ndropped > 3) dropped += ", ...";
  if (ndropped)
    diag::write_line("korvanth: voronoi: " + std::to_string(ndropped) +
                     (ndropped == 1 ? " site is not a finite point and has no cell (" :
                                      " sites are not finite points and have no cell (") +
                     dropped + "); give each site finite x and y\n");
  std::vector<Points> cells = voronoi_cells(sites, x, y, w, h, false);
  // Every cell is made first and the canvas takes them all at once: a
  // shortage on the way leaves it as it was.
  std::vector<el::Polygon> made;
  decltype(c.names) names;
  std::vector<std::uint64_t> out;
  for (std::size_t i = 0; i < sites.size(); ++i) {
    // Fewer than three corners enclose no area. The number is skipped, not reused: with prefix "v"
    // and site 1 lost, the names are v0 and v2.
    if (cells[i].size() < 3) continue;
    el::Polygon p;
    p.pts = std::move(cells[i]);
    p.fill = i < fills.size() ? fills[i] : "none";
    p.stroke = stroke;
    p.sw = sw;
    p.opacity = opacity;
    p.layer = layer;
    p.name = prefix + std::to_string(i);
    // The cell name is registered even when the prefix is empty.
    const std::uint64_t index = c.elements.size() + made.size();
    names.insert_or_assign(p.name, index);
    made.push_back(std::move(p));
    out.push_back(index);
  }
  // Room for the polygons is made before the names are committed, so a shortage here cannot leave
  // names that point past the end of the list.
  make_room(c.elements, made.size());
  commit_entries(c.names, std::move(names));
  for (el::Polygon& p : made) c.elements.push_back(std::move(p));
  return out;
}

// Returns the slot names row by row. Counts of zero are treated as one.
std::vector<std::string> grid(Canvas& c, double x, double y, double w, double h, std::uint64_t rows,
                              std::uint64_t cols, double gap_x, double gap_y) {
  need_finite_area("grid", x, y, w, h);
  if (!std::isfinite(gap_x) || !std::isfinite(gap_y))
    throw ValueError(std::string("grid: ") + (std::isfinite(gap_x) ? "gap_y is " + text::shortest(gap_y)
                                                                   : "gap_x is " + text::shortest(gap_x)) +
                     ", not a finite number; give a finite gap");
  if (rows == 0) rows = 1;
  if (cols == 0) cols = 1;
  // The gaps lie between cells only: w = 320 with 3 columns and a gap of 10 gives (320 - 20) / 3 =
  // 100, and columns start at 0, 110 and 220 from x.
  const double cw = (w - double(cols - 1) * gap_x) / double(cols);
  const double ch = (h - double(rows - 1) * gap_y) / double(rows);
  // Each cell becomes a named slot: cells no one could place into, or more
  // slots than a page can carry, are refused before any is made.
  const std::uint64_t cells = rows > kMaxGridCells / cols ? kMaxGridCells + 1 : rows * cols;
  if (cells > kMaxGridCells)
    throw ValueError("grid: " + std::to_string(rows) + " rows by " + std::to_string(cols) +
                     " columns are more than " + std::to_string(kMaxGridCells) + " cells");
  // Negated so that NaN is refused as well; gaps wider than the area give negative sizes and end
  // here too.
  if (!(cw >= 1.0) || !(ch >= 1.0))
    throw ValueError("grid: " + std::to_string(rows) + " rows by " + std::to_string(cols) + " columns in " +
                     text::shortest(w) + " x " + text::shortest(h) + " px give cells of " + text::shortest(cw) +
                     " x " + text::shortest(ch) + " px; a cell must be at least 1 px each way");
  const double sx = cw + gap_x, sy = ch + gap_y;
  std::vector<std::string> out;
  out.reserve(std::size_t(std::min<std::uint64_t>(rows * cols, 1u << 16)));
  // Collected apart from c.slots, so a failure while names are being built leaves the canvas
  // unchanged.
  decltype(c.slots) cells_made;
  for (std::uint64_t r = 0; r < rows; ++r)
    for (std::uint64_t k = 0; k < cols; ++k) {
      std::string name = "cell_" + std::to_string(r) + "_" + std::to_string(k);
      cells_made.insert_or_assign(name, Rect4{x + double(k) * sx, y + double(r) * sy, cw, ch});
      out.push_back(std::move(name));
    }
  commit_entries(c.slots, std::move(cells_made));
  return out;
}

// ------------------------------------------------------------ placement

std::optional<std::string_view> tag_attribute(std::string_view t, std::string_view name) noexcept {
  // Finds the name followed directly by '=' and preceded by white space or the start of the text.
  // In stroke-width="2" width="40", asking for width rejects the first match because of the '-'
  // before it and returns 40. The result is a view into `t`.
  std::size_t from = 0;
  while (true) {
    const std::size_t at = t.find(name, from);
    if (at == std::string_view::npos) return std::nullopt;
    // Restarting one past the match ensures that every `continue` below makes progress.
    from = at + 1;
    const std::size_t eq = at + name.size();
    if (eq >= t.size() || t[eq] != '=') continue;
    if (at != 0) {
      std::size_t i = 0;
      // The character before the name must be white space (Unicode sense).
      std::size_t back = at - 1;
      while (back > 0 && (static_cast<unsigned char>(t[back]) & 0xC0) == 0x80) --back;
      i = back;
      const char32_t cp = text::next_code_point(t, i);
      if (!text::is_white_space(cp)) continue;
    }
    std::size_t v = eq + 1;
    if (v >= t.size()) return std::nullopt;
    // The value ends at the same kind of quote that opened it; without a closing quote there is no
    // value.
    if (t[v] == '"' || t[v] == '\'') {
      const std::size_t close = t.find(t[v], v + 1);
      if (close == std::string_view::npos) return std::nullopt;
      return t.substr(v + 1, close - v - 1);
    }
    // An unquoted value ends at white space or '>'.
    std::size_t e = v;
    while (e < t.size() && t[e] != '>') {
      std::size_t j = e;
      const char32_t cp = text::next_code_point(t, j);
      if (text::is_white_space(cp)) break;
      e = j;
    }
    return t.substr(v, e - v);
  }
}

namespace {

// True only when the whole text is a number, so "100%" and "12px" are refused. from_chars does not
// accept a leading '+', which is therefore skipped first.
bool read_number(std::string_view s, double& out) noexcept {
  if (s.empty()) return false;
  const char* b = s.data();
  const char* e = b + s.size();
  if (*b == '+') ++b;
  // from_chars reads inf / infinity / nan in any letter case.
  auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e;
}

// The first four numbers of a list and how many it holds.
struct FirstNumbers {
  double v[4] = {};
  // Keeps counting past four, so a list of exactly four numbers can be told from a longer one.
  std::size_t n = 0;
  void push_back(double d) noexcept {
    if (n < 4) v[n] = d;
    ++n;
  }
  std::size_t size() const noexcept { return n; }
  double operator[](std::size_t i) const noexcept { return v[i]; }
};

}  // namespace

// Reads the first svg tag of the page. The native size comes from width and height, failing that
// from viewBox, failing that from fw and fh, the size the chart is placed at.
ChartPageFacts read_chart_page(std::string_view page, double fw, double fh) noexcept {
  ChartPageFacts f;
  double cw = fw, ch = fh;
  const std::size_t open = page.find("<svg");
  const std::size_t close = open == std::string_view::npos ? open : page.find('>', open);
  if (close != std::string_view::npos) {
    const std::string_view tag = page.substr(open + 4, close - open - 4);
    auto wa = tag_attribute(tag, "width"), ha = tag_attribute(tag, "height");
    double wv, hv;
    // Both must be plain numbers: width="100%" sends the reader on to viewBox.
    if (wa && ha && read_number(*wa, wv) && read_number(*ha, hv)) {
      cw = wv, ch = hv;
    } else if (auto vb = tag_attribute(tag, "viewBox")) {
      // Numbers counted in fixed room: this reader allocates nothing.
      FirstNumbers nums;
      std::size_t i = 0;
      // `<=` lets the last piece through, and substr at the very end is still valid. Empty pieces,
      // as between a comma and a space, fail read_number and are skipped.
      while (i <= vb->size()) {
        std::size_t j = i;
        while (j < vb->size() && (*vb)[j] != ',' && (*vb)[j] != ' ' && (*vb)[j] != '\t' && (*vb)[j] != '\n' &&
               (*vb)[j] != '\r' && (*vb)[j] != '\f')
          ++j;
        double d;
        if (read_number(vb->substr(i, j - i), d)) nums.push_back(d);
        i = j + 1;
      }
      // Third and fourth are width and height: "0 0 300 150" gives 300 by 150.
      if (nums.size() == 4) cw = nums[2], ch = nums[3];
    }
    if (auto dz = tag_attribute(tag, "data-zk")) {
      FirstNumbers nums;
      std::size_t i = 0;
      while (i <= dz->size()) {
        std::size_t j = dz->find(',', i);
        if (j == std::string_view::npos) j = dz->size();
        double d;
        if (read_number(text::strip_white_space(dz->substr(i, j - i)), d)) nums.push_back(d);
        i = j + 1;
      }
      // Further numbers after the fourth are allowed here. "40,10,300,200" gives a frame at (40,
      // 10) of 300 by 200; a zero, negative or NaN size sets no frame.
      if (nums.size() >= 4 && nums[2] > 0 && nums[3] > 0) f.frame = Rect4{nums[0], nums[1], nums[2], nums[3]};
    }
  }
  // The result is always above zero: a positive finite candidate is taken as it is, otherwise the
  // fallback raised to at least 1, or 1 if it is NaN.
  auto pick = [](double cand, double fb) {
    if (cand > 0 && std::isfinite(cand)) return cand;
    return std::isnan(fb) ? 1.0 : std::max(fb, 1.0);
  };
  f.native_w = pick(cw, fw);
  f.native_h = pick(ch, fh);
  return f;
}

namespace {

// The pins of chart ref go: the key text is made before, so that the
// dropping itself cannot fail.
struct PinDrop {
  std::string prefix;
  // The "::" belongs to the prefix so that dropping the pins of chart 1 does not touch those of
  // chart 12.
  explicit PinDrop(std::uint64_t ref) : prefix(std::to_string(ref) + "::") {}
  void operator()(Canvas& c) const noexcept {
    std::erase_if(c.pins, [&](const auto& kv) { return kv.first.starts_with(prefix); });
  }
};

}  // namespace

// A name that already belongs to a chart replaces that chart's content and settings in place and
// returns its old ref, so the drawing order stays. If the name belongs to another kind of element,
// a new chart is added and takes the name over.
std::uint64_t place_chart(Canvas& c, std::string_view page, double x, double y, double w, double h,
                          double rotation, double opacity, const std::string& clip, const std::string& group,
                          const std::string& name) {
  // What can fail (copies of the page and the texts, room in the lists) is
  // done before the canvas changes: a shortage leaves it as it was.
  if (!name.empty()) {
    if (El* e = named_element(c, name)) {
      if (auto* ch = std::get_if<el::Chart>(e)) {
        const std::uint64_t r = ch->ref_id;
        const ChartPageFacts f = read_chart_page(page, w, h);
        const PinDrop drop(r);
        std::string html(page), clip_text(clip), group_text(group);
        // Pins of the old page go, since they were set against content that is being replaced.
        // From here on there are only swaps and plain assignments.
        drop(c);
        if (PlacedChart* pc = chart_entry(c, r)) {
          pc->frame = f.frame;
          pc->x = x, pc->y = y, pc->w = w, pc->h = h;
          pc->native_w = f.native_w, pc->native_h = f.native_h, pc->rotation = rotation;
        }
        ch->html.swap(html);
        ch->x = x, ch->y = y, ch->w = w, ch->h = h;
        ch->native_w = f.native_w, ch->native_h = f.native_h;
        ch->rotation = rotation, ch->opacity = opacity;
        ch->clip.swap(clip_text), ch->group.swap(group_text);
        return r;
      }
    }
  }
  // Both positions are read before anything is appended: r becomes the chart's ref, e the index
  // its table entry keeps of the element.
  const std::uint64_t r = c.charts.size();
  const std::uint64_t e = c.elements.size();
  const ChartPageFacts f = read_chart_page(page, w, h);
  el::Chart ch;
  ch.html.assign(page);
  ch.x = x, ch.y = y, ch.w = w, ch.h = h, ch.native_w = f.native_w, ch.native_h = f.native_h;
  ch.rotation = rotation, ch.opacity = opacity, ch.clip = clip, ch.group = group, ch.name = name, ch.ref_id = r;
  // Done before add_element, so that the table entry after it finds its room and the element does
  // not end up without one.
  make_room(c.charts, 1);
  add_element(c, std::move(ch), name);
  c.charts.push_back(PlacedChart{f.frame, x, y, w, h, f.native_w, f.native_h, rotation, e});
  return r;
}

// Changes the page, native size and frame, and drops the chart's pins; place, size, rotation and
// opacity stay. Returns false, with nothing changed, when the name is unknown or not a chart.
bool refill(Canvas& c, std::string_view name, std::string_view page) {
  El* e = named_element(c, name);
  auto* ch = e ? std::get_if<el::Chart>(e) : nullptr;
  if (!ch) return false;
  const ChartPageFacts f = read_chart_page(page, ch->w, ch->h);
  const PinDrop drop(ch->ref_id);
  std::string html(page);
  ch->html.swap(html);
  ch->native_w = f.native_w, ch->native_h = f.native_h;
  if (PlacedChart* pc = chart_entry(c, ch->ref_id)) {
    pc->frame = f.frame;
    pc->native_w = f.native_w, pc->native_h = f.native_h;
  }
  drop(c);
  return true;
}

// Entry k is made from the k-th chart in the element list. ref_id is not rewritten, so refs stay
// valid only if the charts stand in the order of their refs, which is how place_chart appends
// them.
void rebuild_chart_table(Canvas& c) {
  c.charts.clear();
  for (std::size_t i = 0; i < c.elements.size(); ++i)
    if (const auto* ch = std::get_if<el::Chart>(&c.elements[i])) {
      // Only the frame is taken from the page; the native size comes from the element.
      const ChartPageFacts f = read_chart_page(ch->html, ch->w, ch->h);
      c.charts.push_back(PlacedChart{f.frame, ch->x, ch->y, ch->w, ch->h, ch->native_w, ch->native_h, ch->rotation, i});
    }
}

namespace {

const char* media_type(std::string_view path) {
  // The shortest ending in the table has four characters.
  if (path.size() < 4) return "application/octet-stream";
  // Lowered first, so "A.PNG" counts as image/png.
  const std::string low = text::to_lower(path);
  struct Row {
    const char* end;
    const char* type;
  };
  static constexpr Row kRows[] = {{".png", "image/png"},   {".jpg", "image/jpeg"},  {".jpeg", "image/jpeg"},
                                  {".gif", "image/gif"},   {".webp", "image/webp"}, {".svg", "image/svg+xml"}};
  for (const Row& r : kRows)
    if (low.ends_with(r.end)) return r.type;
  return "application/octet-stream";
}

void base64(std::string& out, std::string_view in) {
  static constexpr char kAlpha[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Four characters for every three bytes begun: 4 bytes need (4 + 2) / 3 * 4 = 8.
  out.reserve(out.size() + (in.size() + 2) / 3 * 4);
  std::size_t i = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  for (; i + 3 <= in.size(); i += 3) {
    const std::uint32_t v = (std::uint32_t(p[i]) << 16) | (std::uint32_t(p[i + 1]) << 8) | p[i + 2];
    out += kAlpha[v >> 18], out += kAlpha[(v >> 12) & 63], out += kAlpha[(v >> 6) & 63], out += kAlpha[v & 63];
  }
  // One byte left gives two characters and "==", two bytes give three and "=": "M" becomes TQ==
  // and "Ma" becomes TWE=.
  if (const std::size_t rest = in.size() - i) {
    std::uint32_t v = std::uint32_t(p[i]) << 16;
    if (rest == 2) v |= std::uint32_t(p[i + 1]) << 8;
    out += kAlpha[v >> 18], out += kAlpha[(v >> 12) & 63];
    out += rest == 2 ? kAlpha[(v >> 6) & 63] : '=';
    out += '=';
  }
}

}  // namespace

std::optional<std::string> read_canvas_file(const std::string& path) {
  return fs::read_regular_file(path, kMaxCanvasReadBytes);
}

// Data and web addresses pass through unchanged and nothing is fetched. Anything else is taken as
// a file path, and the type is chosen by the path's ending, not by the bytes.
std::string embed_image_source(const std::string& src) {
  if (src.starts_with("data:") || src.starts_with("http://") || src.starts_with("https://")) return src;
  std::optional<std::string> bytes;
  try {
    bytes = read_canvas_file(src);
  } catch (const OSError& e) {
    // Rethrown with the source added, so the message tells which image failed.
    throw OSError("cannot read image '" + src + "': " + e.what());
  }
  // An empty result is reported as a missing file, in the same form as the error above.
  if (!bytes) throw OSError("cannot read image '" + src + "': No such file or directory (os error 2)");
  std::string out = "data:";
  out += media_type(src);
  out += ";base64,";
  base64(out, *bytes);
  return out;
}

}  // namespace korv::canvas
