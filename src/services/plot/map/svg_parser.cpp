/*
 * Turns SVG path elements into country outlines and answers lookups on them by text and by point.
 * Path data runs through tokenise and path_polygons into parse_world_map, whose result for the
 * embedded map is held in g_world_map and handed out by WORLD_MAP. The lookups walk that vector in
 * map order and stop at the first match, comparing text mostly through unicode_upper. Outlines
 * stay in map units; only the point lookup divides them by the map extent.
 */
#include "services/plot/map/svg_parser.hpp"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <unordered_map>

#include "platform/sync/sync.hpp"
#include "services/plot/map/world_map_resource.hpp"

namespace korv::plot::map {
namespace {

// M and m stay apart because one sets the current point and the other shifts it.
enum class TokKind : std::uint8_t { Number, MoveAbs, MoveRel, Line, Close };
// v has a meaning for Number tokens only; the others carry 0.
struct Token {
  TokKind kind;
  double v;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::vector<Token> tokenise(std::string_view d) {
  std::vector<Token> out;
  out.reserve(d.size() / 4 + 4);
  std::size_t i = 0;
  const std::size_t n = d.size();
  while (i < n) {
    const char c = d[i];
    switch (c) {
      case '\t': case '\n': case '\r': case ' ': case ',': ++i; continue;
      case 'M': out.push_back({TokKind::MoveAbs, 0}); ++i; continue;
      case 'm': out.push_back({TokKind::MoveRel, 0}); ++i; continue;
      case 'L': case 'l': out.push_back({TokKind::Line, 0}); ++i; continue;
      case 'Z': case 'z': out.push_back({TokKind::Close, 0}); ++i; continue;
      default: break;
    }
    // A number ends where the next character cannot continue it, so no separator is needed: "10-5"
    // reads as 10 and -5, and "1.5.5" as 1.5 and .5.
    if (c == '-' || c == '.' || is_digit(c)) {
      const std::size_t start = i;
      if (c == '-') ++i;
      bool dot = false, exp = false;
      while (i < n) {
        const char b = d[i];
        if (is_digit(b)) { ++i; continue; }
        if (b == '.' && !dot && !exp) { dot = true; ++i; continue; }
        if ((b == 'e' || b == 'E') && !exp) {
          exp = true;
          ++i;
          // A sign right after the exponent letter belongs to this number; anywhere else it would
          // end it.
          if (i < n && (d[i] == '+' || d[i] == '-')) ++i;
          continue;
        }
        break;
      }
      double v = 0;
      const char* first = d.data() + start;
      const char* last = d.data() + i;
      // For "1e" the conversion stops after the 1, short of the scanned end, so no token is made.
      const auto r = std::from_chars(first, last, v);
      // Only a conversion of the whole scanned text makes a number.
      if (r.ec == std::errc() && r.ptr == last) out.push_back({TokKind::Number, v});
      if (i == start) ++i;
      continue;
    }
    ++i;
  }
  return out;
}

// Ends the ring being collected. An empty ring is simply dropped, so calling this twice in a row,
// as for a close followed by a move, adds nothing. The reset also gives cur a known state after
// the move.
void close_ring(std::vector<Polygon>& polys, Polygon& cur) {
  if (cur.size() >= 3) polys.push_back(std::move(cur));
  cur = Polygon();
}

bool upper_letter(char c) { return c >= 'A' && c <= 'Z'; }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Bytes outside ASCII have to be identical, so an accented capital does not equal its small letter
// here.
bool same_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

// Writes one code point in one to four bytes: U+00C9 becomes C3 89.
void put_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Pairs where the capital sits on the even (or odd) code point.
bool lower_of_even_pair(char32_t cp) { return cp & 1; }

// Upper case of one code point, written to out.
void put_upper(std::string& out, char32_t c) {
  // Starts as the character itself, so whatever no branch below maps is written unchanged.
  char32_t u = c;
  if (c >= 'a' && c <= 'z') u = c - 32;
  else if (c < 0x80) u = c;
  else if (c == 0xB5) u = 0x39C;
  else if (c == 0xDF) { out += "SS"; return; }
  else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) u = c - 0x20;
  else if (c == 0xFF) u = 0x178;
  else if (c == 0x131) u = 'I';
  else if (c == 0x149) { put_utf8(out, 0x2BC); u = 'N'; }
  else if (c == 0x17F) u = 'S';
  else if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) {
    // Here the small letter is the odd one of a pair: U+0101 becomes U+0100, while U+0100 stays.
    if (lower_of_even_pair(c)) u = c - 1;
  } else if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
    // In these ranges the pairs are shifted by one and the small letter is even: U+013A becomes
    // U+0139.
    if (!(c & 1)) u = c - 1;
  } else if (c == 0x390) { put_utf8(out, 0x399); put_utf8(out, 0x308); u = 0x301; }
  else if (c == 0x3B0) { put_utf8(out, 0x3A5); put_utf8(out, 0x308); u = 0x301; }
  else if (c == 0x3AC) u = 0x386;
  else if (c >= 0x3AD && c <= 0x3AF) u = c - 0x25;
  else if (c == 0x3C2) u = 0x3A3;
  else if ((c >= 0x3B1 && c <= 0x3C1) || (c >= 0x3C3 && c <= 0x3CB)) u = c - 0x20;
  else if (c == 0x3CC) u = 0x38C;
  else if (c == 0x3CD || c == 0x3CE) u = c - 0x3F;
  else if (c >= 0x430 && c <= 0x44F) u = c - 0x20;
  else if (c >= 0x450 && c <= 0x45F) u = c - 0x50;
  else if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F)) {
    if (lower_of_even_pair(c)) u = c - 1;
  } else if (c >= 0x4C1 && c <= 0x4CE) {
    if (!(c & 1)) u = c - 1;
  } else if (c == 0x4CF) u = 0x4C0;
  else if (c >= 0x561 && c <= 0x586) u = c - 0x30;
  else if (c == 0x587) { put_utf8(out, 0x535); u = 0x552; }
  // Branches that widen to several characters have written all but the last, which is left in u
  // for this call. The sharp s returns early because both its letters are already out.
  put_utf8(out, u);
}

}  // namespace

std::string unicode_upper(std::string_view s) {
  std::string out;
  // Only a starting size, since some letters grow when upper-cased.
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
      out.push_back((b0 >= 'a' && b0 <= 'z') ? static_cast<char>(b0 - 32) : static_cast<char>(b0));
      ++i;
      continue;
    }
    // Two- and three-byte forms only reach the letters mapped here; anything
    // else, valid or not, is copied byte for byte.
    if ((b0 & 0xE0) == 0xC0 && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
      // C3 A9 decodes to U+00E9, which put_upper writes as U+00C9.
      const char32_t cp = (static_cast<char32_t>(b0 & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
      // A value below 0x80 in two bytes is an overlong form, not valid UTF-8. It falls through to
      // the plain copy, one byte at a time.
      if (cp >= 0x80) {
        put_upper(out, cp);
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
    ++i;
  }
  return out;
}

// The result is a view into element and lives only as long as that text. An empty value gives an
// empty view; a missing attribute or closing quote gives nullopt.
std::optional<std::string_view> svg_attribute_value(std::string_view element, std::string_view name) {
  std::string pattern;
  pattern.reserve(name.size() + 2);
  pattern.append(name);
  pattern += "=\"";
  const std::size_t at = element.find(pattern);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t from = at + pattern.size();
  const std::size_t end = element.find('"', from);
  if (end == std::string_view::npos) return std::nullopt;
  return element.substr(from, end - from);
}

// Follows a current point (x, y) and the start of its ring (sx, sy). For "m10,10 5,0 0,5z m1,1"
// the first ring is (10,10), (15,10), (15,15); the close returns to (10,10), so the next ring
// starts at (11,11).
std::vector<Polygon> path_polygons(std::string_view d) {
  const std::vector<Token> t = tokenise(d);
  std::vector<Polygon> polys;
  Polygon cur;
  // The sums are kept in double and narrowed only when a point is stored, so rounding does not
  // build up over many small steps.
  double x = 0, y = 0, sx = 0, sy = 0;
  std::size_t i = 0;
  const std::size_t n = t.size();
  auto number = [&](std::size_t k) { return k < n && t[k].kind == TokKind::Number; };
  while (i < n) {
    switch (t[i].kind) {
      case TokKind::Number:
        // Coordinates count in pairs; a number without a partner is skipped and leaves the current
        // point alone.
        if (number(i + 1)) {
          x += t[i].v;
          y += t[i + 1].v;
          cur.push_back({static_cast<float>(x), static_cast<float>(y)});
          i += 2;
        } else {
          ++i;
        }
        break;
      case TokKind::Line: ++i; break;
      case TokKind::Close:
        close_ring(polys, cur);
        x = sx;
        y = sy;
        ++i;
        break;
      case TokKind::MoveAbs:
      case TokKind::MoveRel:
        // A move ends the ring before it even when no close letter came.
        close_ring(polys, cur);
        // Without two numbers behind it a move starts no ring, and only its letter is consumed.
        if (number(i + 1) && number(i + 2)) {
          if (t[i].kind == TokKind::MoveAbs) {
            x = t[i + 1].v;
            y = t[i + 2].v;
          } else {
            x += t[i + 1].v;
            y += t[i + 2].v;
          }
          sx = x;
          sy = y;
          cur.push_back({static_cast<float>(x), static_cast<float>(y)});
          i += 3;
        } else {
          ++i;
        }
        break;
    }
  }
  // Path data may end without a close letter; its last ring is still kept.
  close_ring(polys, cur);
  return polys;
}

std::vector<CountryShape> parse_world_map(std::string_view text) {
  std::vector<CountryShape> out;
  out.reserve(260);
  std::size_t at = 0;
  while (true) {
    const std::size_t open = text.find("<path", at);
    if (open == std::string_view::npos) break;
    const std::size_t body = open + 5;
    const std::size_t close = text.find("/>", body);
    // An element that is never closed ends the parse, and the countries read so far are returned.
    if (close == std::string_view::npos) break;
    const std::string_view el = text.substr(body, close - body);
    // Moved on before the checks below, so an element they skip is not found again.
    at = close + 2;
    const auto id = svg_attribute_value(el, "id");
    // Only ids of two capitals become countries. The lookups rely on this when they compare codes
    // without upper-casing them.
    if (!id || id->size() != 2 || !upper_letter((*id)[0]) || !upper_letter((*id)[1])) continue;
    const auto title = svg_attribute_value(el, "title");
    // The search text for d is also the tail of the one for id, so an element has to carry d
    // before id.
    const auto d = svg_attribute_value(el, "d");
    if (!d) continue;
    std::vector<Polygon> polys = path_polygons(*d);
    // Keeps the rule that a country has at least one polygon.
    if (polys.empty()) continue;
    out.push_back(CountryShape{std::string(*id), title ? std::string(*title) : std::string(), std::move(polys)});
  }
  return out;
}

std::vector<CountryShape> parse_world_map() { return parse_world_map(world_map_svg()); }

namespace {
// Built in a OnceCell, not as a function's static: a viewer window's
// process forked while another thread builds it builds its own, where a
// static's guard would stay taken in it for good.
sync::OnceCell<std::vector<CountryShape>> g_world_map;
}  // namespace

// Other code holds pointers to these elements and works out their index from data(), so the vector
// must stay unchanged once built.
const std::vector<CountryShape>& WORLD_MAP() {
  return g_world_map.get_or_init([] { return parse_world_map(); });
}

std::string_view country_alpha3(std::string_view code) {
  const std::span<const CountryCodes> rows = world_map_alpha3();
  // The binary search needs the rows sorted by two-letter code. For an unknown code it stops at
  // the next greater row or the end, hence the second comparison below.
  auto it = std::lower_bound(rows.begin(), rows.end(), code,
                             [](const CountryCodes& r, std::string_view c) { return r.alpha2 < c; });
  return it != rows.end() && it->alpha2 == code ? it->alpha3 : std::string_view();
}

const CountryShape* find_country(std::string_view query) {
  const std::vector<CountryShape>& m = WORLD_MAP();
  const std::string key = unicode_upper(query);
  // Codes and names are tried over the whole map before any three-letter code, so a match on
  // either of them wins.
  for (const CountryShape& c : m)
    if (c.code == key || same_ascii_nocase(c.name, query)) return &c;
  // Data sets that key countries by their three-letter codes.
  if (key.size() == 3)
    for (const CountryShape& c : m)
      if (country_alpha3(c.code) == key) return &c;
  return nullptr;
}

// The map's far corner becomes (1, 1), the scale in which country_label_at_point takes its point.
std::vector<Polygon> normalise_country_polygons(std::span<const Polygon> polygons) {
  std::vector<Polygon> out;
  out.reserve(polygons.size());
  for (const Polygon& p : polygons) {
    Polygon q;
    q.reserve(p.size());
    for (const MapPoint& pt : p) q.push_back({pt.x / kMapWidth, pt.y / kMapHeight});
    out.push_back(std::move(q));
  }
  return out;
}

// Counts the edges crossed by a ray from the point towards larger x; an odd count means inside. In
// the square from (0,0) to (4,4), the point (1,2) crosses only the edge at x = 4 and is inside,
// while (5,2) crosses none.
bool polygon_contains(const Polygon& poly, float x, float y) noexcept {
  const std::size_t n = poly.size();
  if (n < 3) return false;
  bool inside = false;
  // j trails i by one and starts at the last point, which closes the ring. An edge counts only
  // when its ends lie on different sides of y, so yj - yi is never zero in the division.
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const float xi = poly[i].x, yi = poly[i].y, xj = poly[j].x, yj = poly[j].y;
    if ((y < yi) != (y < yj) && x < (y - yi) * (xj - xi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

std::optional<std::size_t> country_label_at_point(float x, float y, std::span<const std::string> labels,
                                                  std::span<const std::size_t> indices) {
  std::unordered_map<std::string, std::size_t> keys;
  keys.reserve(indices.size());
  for (const std::size_t i : indices)
    if (i < labels.size()) keys[unicode_upper(labels[i])] = i;
  if (keys.empty()) return std::nullopt;
  for (const CountryShape& c : WORLD_MAP()) {
    auto it = keys.find(c.code);
    if (it == keys.end()) it = keys.find(unicode_upper(c.name));
    // The three-letter code is tried last. The check for an empty one keeps a country without such
    // a code from matching an empty label.
    if (const std::string_view a3 = country_alpha3(c.code); it == keys.end() && !a3.empty())
      it = keys.find(std::string(a3));
    // A country without a label is passed over even if it holds the point.
    if (it == keys.end()) continue;
    // Each ring is tested on its own, so lying in one of them is enough.
    for (const Polygon& p : normalise_country_polygons(c.polygons))
      if (polygon_contains(p, x, y)) return it->second;
  }
  return std::nullopt;
}

// The largest ring is the one with the most points, not the widest area, and the first wins a tie.
// The anchor is the plain mean of its points: (0,0), (4,0), (4,4), (0,4) give (2,2).
MapPoint country_label_anchor(const CountryShape& country) {
  const Polygon* best = nullptr;
  for (const Polygon& p : country.polygons)
    if (!best || p.size() > best->size()) best = &p;
  if (!best || best->empty()) return {};
  double sx = 0, sy = 0;
  for (const MapPoint& pt : *best) {
    sx += pt.x;
    sy += pt.y;
  }
  const double n = static_cast<double>(best->size());
  return {static_cast<float>(sx / n), static_cast<float>(sy / n)};
}

}  // namespace korv::plot::map
