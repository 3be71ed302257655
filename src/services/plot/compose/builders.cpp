/*
 * Composes new chart pages from finished HTML text: layers another chart, a stamp, dots or a
 * background into a page, clips it to a shape, or sets two pages side by side. Most layers are
 * built as an SVG snippet and handed to the page transforms in plot::html, while the two masks
 * edit the first svg tag found, by byte offset. The overlay and the masks return the page
 * unchanged when the markup they look for is not there. Stacks put each page into a frame, and
 * stacked recognises pages it wrote itself through stack_parts, so the page constants are both its
 * output format and its parser's grammar.
 */
#include "services/plot/compose/builders.hpp"

#include <charconv>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/frame_fit.hpp"
#include "services/plot/html/hover/transform.hpp"

namespace korv::methods::compose {
namespace {

using plot::html::find_text;
constexpr std::size_t npos = std::string_view::npos;

// Both comparisons are false for NaN, so a caller that turns the result into an integer has to
// deal with NaN first, as compose_flourish does.
double clamp01(double v) {
  if (v < 0) return 0;
  if (v > 1) return 1;
  return v;  // NaN passes
}

void attr(std::string& out, std::string_view s) { text::push_html_quoted(out, s); }

// The value after the first `key` (which ends with its opening quote) up to
// the next quote, read as a whole number.
std::optional<double> number_after(std::string_view s, std::string_view key) {
  const std::size_t at = find_text(s, key);
  if (at == npos) return std::nullopt;
  const std::size_t start = at + key.size();
  const std::size_t end = s.find('"', start);
  if (end == npos) return std::nullopt;
  // The whole text must be a number: a width of 100% gives nullopt, and compose_overlay then falls
  // back to its default of 900.
  return read_number(s.substr(start, end - start));
}

// A plain decimal field of the polygon rewrite: no inf or NaN.
double decimal_field(std::string_view s) {
  if (s.empty()) s = "0";
  auto v = read_number(s);
  return v && std::isfinite(*v) ? *v : 0.0;
}

// stack_parts matches this and the following constants byte for byte. A page written with other
// text is no longer recognised as a stack and is framed whole, so changing them affects how pages
// composed earlier nest. The style element stays open here for the rules of the stack kind.
constexpr std::string_view kStackHead =
    "<!DOCTYPE html><html><head><meta charset='utf-8'><style>body{margin:0;background:#0a0a0f;}";
// Stops right before the gap number, which stacked writes between this and kHstackCssEnd.
constexpr std::string_view kHstackCss = ".zk-hstack{display:flex;flex-direction:row;gap:";
constexpr std::string_view kHstackCssEnd =
    "px;width:100%;box-sizing:border-box;}.zk-hstack>iframe{flex:1;border:none;min-width:0;}";
constexpr std::string_view kVstackCss = ".zk-vstack{display:flex;flex-direction:column;gap:";
constexpr std::string_view kVstackCssEnd = "px;width:100%;box-sizing:border-box;}.zk-vstack>iframe{border:none;width:100%;}";
// Both kinds' rules, for a page that holds a stack laid out inside it.
constexpr std::string_view kNestedCss =
    ".zk-hstack,.zk-vstack{display:flex;width:100%;box-sizing:border-box;}.zk-hstack{flex-direction:row;}"
    ".zk-vstack{flex-direction:column;}.zk-hstack>div{flex:1;min-width:0;}"
    ".zk-hstack>iframe{flex:1;border:none;min-width:0;}.zk-vstack>iframe{border:none;width:100%;}";
constexpr std::string_view kBodyOpen = "</style></head><body><div class='";
// Frames have no height of their own: each is fitted to its chart page,
// which would otherwise show its top 150 px with no way to scroll.
constexpr std::string_view kStackTail =
    "</div><script>(function(){\n" KORV_FRAME_FIT_JS
    "document.querySelectorAll(\".zk-hstack>iframe,.zk-vstack>iframe\").forEach(frame);\n"
    "})();</script></body></html>";

struct StackKind {
  std::string_view name;  // the class
  std::string_view css, css_end;
};
constexpr StackKind kHstack{"zk-hstack", kHstackCss, kHstackCssEnd};
constexpr StackKind kVstack{"zk-vstack", kVstackCss, kVstackCssEnd};

// A stack page as written here: its kind, gap text and the frames inside
// its row or column, already escaped once.
struct StackParts {
  // The views point into the page given to stack_parts, so that page must outlive them.
  const StackKind* kind = nullptr;
  std::string_view gap;
  std::string_view items;
};

// Consumes the prefix only on a match; on a mismatch `s` stays as it was, which lets stack_parts
// try alternatives and optional parts.
bool take(std::string_view& s, std::string_view prefix) {
  if (!s.starts_with(prefix)) return false;
  s.remove_prefix(prefix.size());
  return true;
}

// Reads back what stacked writes, piece by piece in the same order; any deviation gives nullopt
// and the page is treated as an ordinary chart page.
std::optional<StackParts> stack_parts(std::string_view page) {
  std::string_view s = page;
  if (!take(s, kStackHead) || !s.ends_with(kStackTail)) return std::nullopt;
  s.remove_suffix(kStackTail.size());
  StackParts parts;
  for (const StackKind* k : {&kHstack, &kVstack})
    if (take(s, k->css)) parts.kind = k;
  if (!parts.kind) return std::nullopt;
  // The gap is a signed integer, so one leading minus is accepted, but at least one digit must
  // follow. From "-4px;" the gap is "-4", and the rest must go on with css_end.
  std::size_t digits = s.starts_with('-') ? 1 : 0;
  const std::size_t sign = digits;
  while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') ++digits;
  if (digits == sign) return std::nullopt;
  parts.gap = s.substr(0, digits);
  s.remove_prefix(digits);
  if (!take(s, parts.kind->css_end)) return std::nullopt;
  // The result is ignored on purpose: these rules are present only in a stack that itself holds a
  // stack.
  take(s, kNestedCss);
  if (!take(s, kBodyOpen) || !take(s, parts.kind->name) || !take(s, "'>")) return std::nullopt;
  parts.items = s;
  return parts;
}

// One item of the stack: a frame of the chart page, or, where the page is
// itself a stack, its frames laid out in place, so no page is escaped twice.
void write_item(std::string& out, std::string_view page, const std::optional<StackParts>& inner) {
  if (!inner) {
    out.append("<iframe srcdoc=\"");
    // The page becomes an attribute value, so its quotes and markup have to be escaped; the
    // browser undoes one level when it loads the frame.
    text::push_xml_escaped(out, page);
    out.append("\" scrolling='no'></iframe>");
    return;
  }
  // The gap goes inline because kNestedCss sets none, so each inner stack keeps its own spacing
  // inside the outer one. The items are copied as they are, being escaped already.
  out.append("<div class='").append(inner->kind->name).append("' style='gap:").append(inner->gap);
  out.append("px'>").append(inner->items).append("</div>");
}

// Stacking A with B and the result with C gives one page whose first item is a div holding the
// frames of A and B and whose second is the frame of C. The kinds may differ, so a row can sit
// inside a column.
std::string stacked(std::string_view page, std::string_view other, std::int32_t gap, const StackKind& kind) {
  const std::optional<StackParts> a = stack_parts(page), b = stack_parts(other);
  std::string out;
  // Only an estimate, with a tenth added for escaping; the string still grows if the pages need
  // more.
  out.reserve(kStackHead.size() + kNestedCss.size() + kStackTail.size() + 320 +
              (page.size() + other.size()) * 11 / 10);
  out.append(kStackHead).append(kind.css);
  text::append_int(out, gap);
  out.append(kind.css_end);
  if (a || b) out.append(kNestedCss);
  out.append(kBodyOpen).append(kind.name).append("'>");
  write_item(out, page, a);
  write_item(out, other, b);
  out.append(kStackTail);
  return out;
}

}  // namespace

// Accepts one optional sign and then a number that fills the whole text, so "12px" is refused. The
// sign is handled here because std::from_chars takes no leading plus. It does read "inf" and
// "nan", so callers that need a finite value test for it, as decimal_field does.
std::optional<double> read_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::string_view body = s;
  bool neg = false;
  if (body.front() == '+' || body.front() == '-') {
    neg = body.front() == '-';
    body.remove_prefix(1);
  }
  // Without the second sign test, "--5" would pass: from_chars reads a minus itself, and the
  // result would be 5.
  if (body.empty() || body.front() == '+' || body.front() == '-') return std::nullopt;
  double v = 0;
  auto r = std::from_chars(body.data(), body.data() + body.size(), v);
  if (r.ec != std::errc() || r.ptr != body.data() + body.size()) return std::nullopt;
  return neg ? -v : v;
}

// Lifts the content of the chart in `other` out of its svg element and lays it over `page` as a
// group, blended with "screen" unless a mode is given. Only the svg content comes along; scripts
// and styles outside it stay behind.
std::string compose_overlay(std::string page, std::string_view other, std::optional<std::string_view> blend) {
  const std::size_t s = find_text(other, "<svg");
  if (s == npos) return page;
  // The last closing tag is taken, so svg elements nested in the chart stay whole. The 6 used
  // below is the length of that tag.
  const std::size_t e = other.rfind("</svg>");
  if (e == npos || e < s) return page;
  const std::string_view svg = other.substr(s, e + 6 - s);
  const double w = number_after(svg, "width=\"").value_or(900.0);
  const double h = number_after(svg, "height=\"").value_or(500.0);
  const std::size_t gt = svg.find('>');
  const std::size_t from = gt == npos ? 0 : gt + 1;
  const std::size_t to = svg.size() - 6;
  // Guards markup whose opening tag never ends: for "<svg</svg>" the first ">" is the last of 10
  // characters, so from is 10 and to is 4, and the content is taken as empty.
  const std::string_view inner = from <= to ? svg.substr(from, to - from) : std::string_view();

  std::string snip;
  snip.reserve(inner.size() + 120);
  snip.append("<g style=\"mix-blend-mode:");
  attr(snip, blend ? *blend : std::string_view("screen"));
  snip.append(";pointer-events:none;\" width=\"");
  text::append_shortest(snip, w);
  snip.append("\" height=\"");
  text::append_shortest(snip, h);
  // The snippet brings its own closing svg tag, as those of the stamp and the dots do; keep it
  // when editing the group.
  snip.append("\">").append(inner).append("</g></svg>");
  return plot::html::transform_page_deep(std::move(page), plot::html::insert_before_svg_end(snip));
}

// Centre and radius are fractions from 0 to 1, written as percentages: the defaults give a circle
// at 50.0%, 50.0% with a radius of 48.0%.
std::string compose_mask_circle(std::string page, std::optional<double> cx, std::optional<double> cy,
                                std::optional<double> r) {
  const std::size_t open = find_text(page, "<svg");
  if (open == npos) return page;
  const std::size_t gt = page.find('>', open);
  if (gt == npos) return page;
  std::string def = "<defs><clipPath id=\"zk-cm\"><circle cx=\"";
  text::append_fixed(def, clamp01(cx.value_or(0.5)) * 100, 1);
  def.append("%\" cy=\"");
  text::append_fixed(def, clamp01(cy.value_or(0.5)) * 100, 1);
  def.append("%\" r=\"");
  text::append_fixed(def, clamp01(r.value_or(0.48)) * 100, 1);
  def.append("%\"/></clipPath></defs>");
  // The definition goes in behind the tag first, so `open` and `gt` still hold for the edit of the
  // tag itself. The view of the tag is taken only after this insert, which may move the string's
  // storage.
  page.insert(gt + 1, def);
  const std::string_view tag = std::string_view(page).substr(open, gt + 1 - open);
  // An opening tag that already names a clip-path keeps the one it has.
  if (tag.find("clip-path") == npos) page.insert(gt, " clip-path=\"url(#zk-cm)\"");
  return page;
}

// Clips the chart to a regular polygon. The bounding box units make the points fractions from 0 to
// 1, so the shape stretches with the chart and is regular only when that box is square.
std::string compose_mask_poly(std::string page, std::uint64_t sides, double rotation) {
  const std::size_t open = find_text(page, "<svg");
  if (open == npos) return page;
  const std::size_t gt = page.find('>', open);
  if (gt == npos) return page;
  // Fewer than 3 sides make no area, so they become a triangle; the upper cap also bounds the loop
  // and the memory reserved.
  std::uint64_t n = sides < 3 ? 3 : sides;
  if (n > kMaxPolygonSides) n = kMaxPolygonSides;
  const double step = 6.283185307179586 / static_cast<double>(n);

  // The vertices as two-decimal percentages, then read back and written as
  // four-decimal fractions of the bounding box.
  std::string def = "<defs><clipPath id=\"zk-poly\" clipPathUnits=\"objectBoundingBox\"><polygon points=\"";
  def.reserve(def.size() + n * 16 + 32);
  std::string pct;
  for (std::uint64_t j = 0; j < n; ++j) {
    // The rotation is in degrees, and the factor turns it into radians. With 4 sides and no
    // rotation the first vertex is 98, 50 in percent, written as 0.9800,0.5000, and the second is
    // 50, 98. The radius of 48 leaves a margin of 2 percent.
    const double a = static_cast<double>(j) * step + rotation * 0.017453292519943295;
    const double xy[2] = {std::cos(a) * 48 + 50, std::sin(a) * 48 + 50};
    if (j > 0) def += ' ';
    for (int k = 0; k < 2; ++k) {
      pct.clear();
      text::append_fixed(pct, xy[k], 2);
      if (k == 1) def += ',';
      // The detour through text fixes the rounding at two decimals of a percent, which four
      // decimals of a fraction then hold in full. Formatting the fraction directly could round a
      // last digit differently.
      text::append_fixed(def, decimal_field(pct) / 100, 4);
    }
  }
  def.append("\"/></clipPath></defs>");
  page.insert(gt + 1, def);
  // `open` lies before the insert above and is still valid. The 4 characters replaced are the
  // start of the tag, so its other attributes follow the new one.
  page.replace(open, 4, "<svg clip-path=\"url(#zk-poly)\"");
  return page;
}

// x and y are percentages of the drawing and mark the middle of the text; they are not clamped, so
// a stamp may lie partly or wholly outside. The size is rounded to a whole number and the opacity
// held to 0 to 1.
std::string compose_stamp(std::string page, std::string_view text, double x, double y, double size,
                          std::string_view color, double opacity) {
  std::string el;
  el.reserve(text.size() + color.size() + 260);
  el.append("<text x=\"");
  text::append_fixed(el, x, 1);
  el.append("%\" y=\"");
  text::append_fixed(el, y, 1);
  el.append("%\" text-anchor=\"middle\" dominant-baseline=\"middle\" font-size=\"");
  text::append_fixed(el, size, 0);
  el.append("\" font-weight=\"900\" fill=\"");
  attr(el, color);
  el.append("\" opacity=\"");
  text::append_fixed(el, clamp01(opacity), 3);
  el.append("\" pointer-events=\"none\" style=\"user-select:none;letter-spacing:0.08em;\">");
  el.append(text::escape_html(text));
  el.append("</text></svg>");
  return plot::html::transform_page_deep(std::move(page), plot::html::insert_before_svg_end(el));
}

// Scatters small dots whose places depend only on the seed, so the same arguments give the same
// markup on every run.
std::string compose_flourish(std::string page, double density, std::uint64_t seed,
                             std::optional<std::string_view> color) {
  constexpr std::uint64_t M = 6364136223846793005ull;
  constexpr std::uint64_t C = 1442695040888963407ull;
  std::string fill;
  attr(fill, color ? *color : std::string_view("#ffffff"));
  // NaN is turned into 0 before the conversion to int, which is undefined for NaN. A density of
  // 0.5 gives 150 dots, and 1 or more gives 300.
  const double d = std::isnan(density) ? 0.0 : clamp01(density);
  const int count = static_cast<int>(d * 300);

  // The colour stands once, on the group; the dots inherit it.
  std::string g;
  g.reserve(std::size_t(count) * 80 + fill.size() + 80);
  g.append("<g class=\"zk-flourish\" style=\"pointer-events:none\" fill=\"").append(fill).append("\">");
  // A linear congruential generator that relies on unsigned 64-bit wraparound. Each draw uses the
  // upper 32 bits, as the low bits of such a generator repeat with short periods, and the divisor
  // makes both 0 and 1 reachable.
  std::uint64_t state = seed * M + C;
  auto draw = [&state] {
    state = state * M + C;
    return static_cast<double>(state >> 32) / 4294967295.0;
  };
  for (int i = 0; i < count; ++i) {
    // Separate declarators run left to right, which fixes the order of the draws; as arguments of
    // one call the order would be unspecified. Each dot takes exactly four, so with the same seed
    // a lower density yields the first dots of a higher one.
    const double u1 = draw(), u2 = draw(), u3 = draw(), u4 = draw();
    g.append("<circle cx=\"");
    text::append_fixed(g, 100 * u1, 1);
    g.append("%\" cy=\"");
    text::append_fixed(g, 100 * u2, 1);
    g.append("%\" r=\"");
    // Radii run from 0.30 to 1.50 and the opacities below from 0.08 to 0.43.
    text::append_fixed(g, 1.2 * u3 + 0.3, 2);
    g.append("\" opacity=\"");
    text::append_fixed(g, 0.35 * u4 + 0.08, 2);
    g.append("\" pointer-events=\"none\"/>");
  }
  g.append("</g></svg>");
  return plot::html::transform_page_deep(std::move(page), plot::html::insert_before_svg_end(g));
}

// SVG paints in document order, so the image is inserted right after the opening tag to lie behind
// the chart. The "slice" setting scales it to cover the whole area, cutting off what sticks out.
std::string compose_image_bg(std::string page, std::string_view url, double opacity) {
  std::string el;
  el.reserve(url.size() + 140);
  el.append("<image href=\"");
  attr(el, url);
  el.append("\" x=\"0\" y=\"0\" width=\"100%\" height=\"100%\" preserveAspectRatio=\"xMidYMid slice\" opacity=\"");
  text::append_fixed(el, clamp01(opacity), 2);
  el.append("\"/>");
  return plot::html::transform_page_deep(std::move(page), plot::html::insert_after_svg_open_closure(el));
}

std::string compose_morph_bg(std::string page, std::string_view from_color, std::string_view to_color,
                             double duration) {
  // The negated test also catches NaN, which a plain "less than" would let through; 0.2 and NaN
  // both become 0.5 seconds.
  if (!(duration >= 0.5)) duration = 0.5;
  std::string a, b, dur;
  attr(a, from_color);
  attr(b, to_color);
  text::append_shortest(dur, duration);
  std::string blk;
  blk.reserve(560 + 3 * (a.size() + b.size()));
  blk.append(
      "<defs><linearGradient id=\"zk-morph-bg\" x1=\"0%\" y1=\"0%\" x2=\"100%\" y2=\"100%\"><stop offset=\"0%\">"
      "<animate attributeName=\"stop-color\" values=\"");
  // The first stop runs from a to b and back while the second runs from b to a and back, so the
  // two ends swap colours. Each list ends on its starting colour, so the endless repeat shows no
  // jump.
  blk.append(a).append(";").append(b).append(";").append(a).append("\" dur=\"").append(dur);
  blk.append(
      "s\" repeatCount=\"indefinite\"/></stop><stop offset=\"100%\"><animate attributeName=\"stop-color\" "
      "values=\"");
  blk.append(b).append(";").append(a).append(";").append(b).append("\" dur=\"").append(dur);
  blk.append(
      "s\" repeatCount=\"indefinite\"/></stop></linearGradient></defs><rect width=\"100%\" height=\"100%\" "
      "fill=\"url(#zk-morph-bg)\" style=\"pointer-events:none\"/>");
  // This goes through the direct insert and not through transform_page_deep, which the image
  // background uses. The rectangle fills the drawing behind the chart and lets pointer events
  // pass.
  return plot::html::insert_after_svg_open(std::move(page), blk);
}

// `page` becomes the left item and `other` the right; the row's rules let them share the width
// evenly after the gap.
std::string compose_hstack(std::string_view page, std::string_view other, std::int32_t gap) {
  return stacked(page, other, gap, kHstack);
}

// `page` stands above `other`, each at full width, with heights set by the script in kStackTail.
std::string compose_vstack(std::string_view page, std::string_view other, std::int32_t gap) {
  return stacked(page, other, gap, kVstack);
}

}  // namespace korv::methods::compose
