/*
 * Frames finished chart pages as iframes and lays several of them out in one grid page. The size
 * of each page is read from its text first, because it fixes the aspect ratio of the frame and the
 * row heights of the grid. The page is then restyled and escaped into the srcdoc attribute of its
 * iframe. A grid page announces its own size in the meta tag that the size reader looks for, so it
 * can be framed in turn.
 */
#include "bindings/chart_methods/pages/chart_pages.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/css_value.hpp"
#include "services/plot/html/hover/escape.hpp"
#include "services/plot/html/hover/transform.hpp"

namespace korv::pages {
namespace {

constexpr std::string_view kSizeMeta = "name=\"zk-size\" content=\"";
constexpr std::string_view kCardStyle =
    "border-radius:12px;overflow:hidden;box-shadow:0 2px 8px rgba(0,0,0,.07),0 0 0 1px rgba(0,0,0,.04)";
constexpr std::string_view kFlatCardStyle = "border-radius:0;overflow:hidden";
constexpr std::string_view kResetStyle =
    "<style>html,body{margin:0!important;padding:0!important;overflow:hidden!important;background:transparent}"
    "body>div{max-width:100%!important;min-width:0!important}svg{max-width:100%!important;width:100%!important;"
    "height:auto!important;display:block}canvas,.c3w,.zk-wrap,.chart-container{max-width:100%!important;overflow:"
    "hidden!important}</style></head>";

// One or more digits after an optional "+", fitting 32 bits.
std::optional<std::uint32_t> read_u32(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return std::nullopt;
    v = v * 10 + std::uint64_t(ch - '0');
    // Checked after each digit, so v stays far below 64 bits however long the text is: 4294967295
    // passes, 4294967296 is refused.
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  return std::uint32_t(v);
}

using plot::html::find_text;

bool contains(std::string_view page, std::string_view s) { return find_text(page, s) != std::string_view::npos; }

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
  std::size_t at = find_text(s, from);
  if (at == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  std::size_t p = 0;
  for (;; at = find_text(s, from, p)) {
    if (at == std::string_view::npos) break;
    out.append(s, p, at - p);
    out.append(to);
    // The search resumes behind the match and inserted text is not searched again, so `from` must
    // not be empty.
    p = at + from.size();
  }
  out.append(s, p, std::string_view::npos);
  return out;
}

}  // namespace

// Spans from the first opening svg tag to the last closing one, so several drawings come back
// together with the markup between them. The added 6 is the length of the closing tag.
std::optional<std::string_view> extract_svg(std::string_view page) {
  std::size_t open = find_text(page, "<svg");
  std::size_t close = page.rfind("</svg>");
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
  return page.substr(open, close + 6 - open);
}

// Walks the matches in text order and returns the first value that is a whole number from 150 to
// cap. Names that merely end in the wanted one match as well, such as stroke-width for width, but
// a "2" there is passed over, as is "100%". If nothing fits, dflt is returned.
std::uint32_t page_size_attr(std::string_view page, std::string_view name, std::uint32_t cap, std::uint32_t dflt) {
  std::string needle(name);
  needle += "=\"";
  std::size_t p = 0;
  for (;;) {
    std::size_t at = find_text(page, needle, p);
    if (at == std::string_view::npos) return dflt;
    std::size_t vs = at + needle.size();
    std::size_t q = page.find('"', vs);
    if (q != std::string_view::npos) {
      auto v = read_u32(page.substr(vs, q - vs));
      if (v && *v >= 150 && *v <= cap) return *v;
    }
    p = at + 1;
  }
}

// A size in the meta tag wins: "1200x700" gives 1200 by 700. It is refused as a whole if either
// number is malformed or outside 150 to 8000, and the size is then estimated from the attributes.
// Either way the width, by which grid_page divides, is at least 150.
PageSize chart_size(std::string_view page) {
  std::size_t m = find_text(page, kSizeMeta);
  if (m != std::string_view::npos) {
    std::size_t vs = m + kSizeMeta.size();
    std::size_t q = page.find('"', vs);
    if (q != std::string_view::npos) {
      std::string_view v = page.substr(vs, q - vs);
      std::size_t x = v.find('x');
      if (x != std::string_view::npos) {
        auto w = read_u32(v.substr(0, x));
        auto h = read_u32(v.substr(x + 1));
        if (w && h && *w >= 150 && *w <= 8000 && *h >= 150 && *h <= 8000) return {*w, *h};
      }
    }
  }
  std::uint32_t w = page_size_attr(page, "width", 2400, 900);
  std::uint32_t base = page_size_attr(page, "height", 2200, 560);
  // The additions are summed before the clamp: with no usable height attribute, a page holding
  // "zk-caption" and "__zk_frames__" comes to 560 + 116 + 52 = 728, and one with none of the marks
  // to 560 + 80 = 640.
  std::uint32_t extra = contains(page, "zk-caption") || contains(page, "__zk_caption__") ? 116 : 80;
  if (contains(page, "__zkrs__") || contains(page, "__zk_frames__")) extra += 52;
  return {w, std::clamp<std::uint32_t>(base + extra, 360, 1240)};
}

namespace {

// Bit i set where s[i] is "&" or a double quote, for 16 bytes at p.
#if defined(__SSE2__)
inline unsigned specials16(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')), _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}
#else
inline unsigned specials16(const char* p) {
  unsigned m = 0;
  for (unsigned i = 0; i < 16; ++i) m |= unsigned(p[i] == '&' || p[i] == '"') << i;
  return m;
}
#endif

inline char* put_escaped(char* w, char ch) {
  if (ch == '&') {
    std::memcpy(w, "&amp;", 5);
    return w + 5;
  }
  std::memcpy(w, "&quot;", 6);
  return w + 6;
}

}  // namespace

// Two passes over s: the first counts the growth, the second writes exactly that many bytes. For
// a&b" the growth is 4 + 5, so 4 bytes become 13. s must not view into out, because the resize may
// move out's memory while p still points at the old place. A "<" needs no escape inside a
// double-quoted attribute.
void push_attr_escaped(std::string& out, std::string_view s) {
  // Pages are dense in quotes: size the result once, then copy the runs
  // between escapes 16 bytes at a time.
  const char* const p = s.data();
  const std::size_t n = s.size(), blocks = n / 16 * 16;
  std::size_t extra = 0;
  for (std::size_t i = 0; i < blocks; i += 16) {
    unsigned m = specials16(p + i);
    while (m) {
      extra += p[i + unsigned(__builtin_ctz(m))] == '&' ? 4 : 5;
      m &= m - 1;
    }
  }
  // The last n % 16 bytes go one by one, since a 16-byte load there would read past the end of s.
  for (std::size_t i = blocks; i < n; ++i) extra += p[i] == '&' ? 4 : p[i] == '"' ? 5 : 0;

  const std::size_t at = out.size();
  out.resize(at + n + extra);
  char* w = out.data() + at;
  for (std::size_t i = 0; i < blocks; i += 16) {
    unsigned m = specials16(p + i);
    if (!m) {
      std::memcpy(w, p + i, 16);
      w += 16;
      continue;
    }
    // `from` marks the first byte not yet copied: each turn copies up to the special, writes its
    // entity and steps past it.
    std::size_t from = i;
    while (m) {
      const std::size_t k = i + unsigned(__builtin_ctz(m));
      std::memcpy(w, p + from, k - from);
      w = put_escaped(w + (k - from), p[k]);
      from = k + 1;
      m &= m - 1;
    }
    std::memcpy(w, p + from, i + 16 - from);
    w += i + 16 - from;
  }
  for (std::size_t i = blocks; i < n; ++i) {
    if (p[i] == '&' || p[i] == '"') w = put_escaped(w, p[i]);
    else *w++ = p[i];
  }
}

std::string notebook_iframe(std::string_view page) {
  std::string out;
  append_notebook_iframe(out, page);
  return out;
}

void append_notebook_iframe(std::string& out, std::string_view page) {
  PageSize size = chart_size(page);
  std::string flat = plot::html::transform_page_deep(replace_all(page, kCardStyle, kFlatCardStyle),
                                                     plot::html::insert_before_head_end(kResetStyle));
  out.reserve(out.size() + flat.size() + flat.size() / 8 + 256);
  out += "<iframe srcdoc=\"";
  push_attr_escaped(out, flat);
  out += "\" scrolling=\"no\" style=\"width:100%;max-width:100%;aspect-ratio:";
  text::append_uint(out, size.width);
  out += '/';
  text::append_uint(out, size.height);
  out += ";border:none;display:block;border-radius:8px;overflow:hidden\" frameborder=\"0\" loading=\"lazy\"></iframe>";
}

std::string grid_page(const std::vector<std::string_view>& pages, std::uint32_t cols,
                      const std::optional<std::string_view>& title, std::uint32_t gap, std::string_view background) {
  const bool shown = title && !title->empty();
  const std::uint64_t top = shown ? 34 : 8;
  std::uint64_t total_w = 900, total_h = top, e = 1;
  if (!pages.empty()) {
    std::vector<PageSize> sizes;
    sizes.reserve(pages.size());
    std::uint32_t max_w = 0;
    for (std::string_view p : pages) {
      sizes.push_back(chart_size(p));
      max_w = std::max(max_w, sizes.back().width);
    }
    // At least one column, or the row loop would not advance, and at most one per page, so cols =
    // 5 with 2 pages gives 2.
    e = std::min<std::uint64_t>(std::max<std::uint32_t>(cols, 1), pages.size());
    std::uint64_t rows = 0, sum = 0;
    for (std::size_t r = 0; r < sizes.size(); r += e, ++rows) {
      std::uint64_t row_h = 0;
      for (std::size_t i = r; i < std::min<std::size_t>(r + e, sizes.size()); ++i) {
        // Cells share one width, so each height is scaled as if its page were max_w wide. Pages of
        // 900x640 and 600x300 side by side give 640 and 300 * 900 / 600 = 450, and the row takes
        // 640. With gap 12 and no title the total is 1812 by 648.
        double scaled = std::ceil(double(sizes[i].height) * double(max_w) / double(std::max<std::uint32_t>(sizes[i].width, 1)));
        row_h = std::max(row_h, std::uint64_t(std::clamp(scaled, 0.0, 4294967295.0)));
      }
      sum += row_h;
    }
    // Sizes beyond 32 bits are not pages anyone frames; keep them bounded.
    total_h = std::min<std::uint64_t>(top + sum + (rows >= 2 ? std::uint64_t(gap) * (rows - 1) : 0), 0xFFFFFFFFull);
    total_w = std::min<std::uint64_t>(std::uint64_t(max_w) * e + std::uint64_t(gap) * (e - 1), 0xFFFFFFFFull);
  }

  std::string out;
  std::size_t bytes = 512;
  for (std::string_view p : pages) bytes += p.size() + p.size() / 8 + 700;
  out.reserve(bytes);
  // Same form as kSizeMeta and ahead of the framed pages, so chart_size meets the grid's own size
  // first. It accepts that size only while both numbers are within 150 to 8000.
  out += "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"zk-size\" content=\"";
  text::append_uint(out, total_w);
  out += 'x';
  text::append_uint(out, total_h);
  out += "\"><style>*{box-sizing:border-box;margin:0;padding:0}html,body{background:";
  // An empty value stays empty; a value that is no colour or gradient could
  // leave the declaration, so it gives way to the default.
  if (background.empty() || plot::html::is_css_background(background))
    out += background;
  else
    out += "transparent";
  out += ";font-family:system-ui,sans-serif;padding:0;overflow:hidden}body{padding:4px 0}iframe{overflow:hidden}</style></head><body>";
  if (title) {
    out += "<div style=\"text-align:center;margin-bottom:10px;font:600 13px/1.2 system-ui,sans-serif;color:#64748b\">";
    // The ampersand goes first: in the other order the "&" of a fresh "&lt;" would be escaped
    // again.
    out += replace_all(replace_all(*title, "&", "&amp;"), "<", "&lt;");
    out += "</div>";
  }
  out += "<div role=\"region\" aria-label=\"";
  if (shown) push_attr_escaped(out, *title);
  else out += "Chart grid";
  out += "\" style=\"display:grid;grid-template-columns:repeat(";
  text::append_uint(out, e);
  out += ",minmax(0,1fr));gap:";
  text::append_uint(out, gap);
  out += "px;align-items:start\">";
  for (std::size_t k = 0; k < pages.size(); ++k) {
    out += "<div style='min-width:0' role=\"group\" aria-label=\"Chart ";
    text::append_uint(out, k + 1);
    out += "\">";
    append_notebook_iframe(out, pages[k]);
    out += "</div>";
  }
  out += "</div></body></html>";
  return out;
}

}  // namespace korv::pages
