/*
 * Ranks chart pages by a number read from their markup and sets them side by side in one page,
 * best first. The numbers come from tally, which parses the data-v and data-y attributes;
 * data_metric reduces them to one value per page and rank_order sorts those values. compare_page
 * has to settle the common scale before it builds any frame, because the scaling script is put
 * into each page before the page is escaped into its iframe. The only state kept between calls is
 * a C locale made on first use.
 */
#include "services/plot/pages/compare.hpp"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

#include "services/plot/pages/chart_pages.hpp"
#include "platform/text/numtext.hpp"
#include "platform/text/unicode.hpp"
#include "services/plot/html/hover/transform.hpp"

namespace korv::pages {
namespace {

using plot::html::find_text;

using text::ascii_iequals;

// An optional sign, digits with an optional point and fraction (at least one
// digit), an optional exponent; or inf, infinity, nan in any case. Nothing
// else, not even spaces.
std::optional<double> parse_decimal(std::string_view t) {
  // The sign is taken off here and applied at the end, since std::from_chars does not accept a
  // leading "+".
  bool neg = false;
  std::string_view body = t;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    neg = body.front() == '-';
    body.remove_prefix(1);
  }
  if (ascii_iequals(body, "inf") || ascii_iequals(body, "infinity"))
    return neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  if (ascii_iequals(body, "nan")) return std::numeric_limits<double>::quiet_NaN();

  std::size_t i = 0, n = body.size(), digits = 0;
  auto run = [&] {
    std::size_t s = i;
    while (i < n && body[i] >= '0' && body[i] <= '9') ++i;
    return i - s;
  };
  // Digits on both sides of the point count together, so "5." and ".5" pass while "." alone does
  // not.
  digits += run();
  if (i < n && body[i] == '.') {
    ++i;
    digits += run();
  }
  if (digits == 0) return std::nullopt;
  if (i < n && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < n && (body[i] == '+' || body[i] == '-')) ++i;
    // An exponent mark needs digits behind it: "1e" is refused, not read as 1.
    if (run() == 0) return std::nullopt;
  }
  if (i != n) return std::nullopt;

  double v = 0;
  auto r = std::from_chars(body.data(), body.data() + n, v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large reads as infinity, too small as its nearest value (0 or a
    // subnormal), as strtod rounds; the C locale keeps "." the point.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    // strtod needs a terminating zero, which a view into the page does not have, hence the copy.
    // "1e999" arrives here and becomes infinity, "1e-999" becomes 0.
    std::string z(body);
    v = c_locale ? strtod_l(z.c_str(), nullptr, c_locale) : std::strtod(z.c_str(), nullptr);
  } else if (r.ec != std::errc() || r.ptr != body.data() + n) {
    return std::nullopt;
  }
  return neg ? -v : v;
}

// The running max and min start at the opposite infinities so that the first real number replaces
// both. A NaN still enters sum and count: after 2, NaN and 5 the count is 3, the sum NaN, the max
// 5 and the min 2.
struct Tally {
  double sum = 0.0;
  std::uint64_t count = 0;
  double max = -std::numeric_limits<double>::infinity();
  double min = std::numeric_limits<double>::infinity();

  void add(double v) {
    sum += v;
    ++count;
    // NaN compares false both ways, so it never becomes the max or min.
    if (v > max) max = v;
    if (v < min) min = v;
  }
};

// Feeds each attribute value that parses into t; others are skipped and not counted. An attribute
// without a closing quote ends the scan, since no later value could be delimited.
void scan(std::string_view page, std::string_view needle, Tally& t) {
  std::size_t p = 0;
  for (;;) {
    std::size_t at = find_text(page, needle, p);
    if (at == std::string_view::npos) return;
    std::size_t vs = at + needle.size();
    std::size_t q = page.find('"', vs);
    if (q == std::string_view::npos) return;
    if (auto v = parse_decimal(page.substr(vs, q - vs))) t.add(*v);
    p = q + 1;
  }
}

// Both attributes go into the same tally, so their values share one sum, count, max and min. The
// opening quote in the search text keeps longer names such as data-value out.
Tally tally(std::string_view page) {
  Tally t;
  scan(page, "data-v=\"", t);
  scan(page, "data-y=\"", t);
  return t;
}

// Unicode White_Space at p (UTF-8): its length in bytes, else 0.
std::size_t space_at(std::string_view s, std::size_t i) {
  // Reads past the end give 0, which matches no continuation byte, so a sequence cut short at the
  // end is not taken for a space.
  auto b = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
  unsigned c = b(0);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;
  if (c == 0xE2 && b(1) == 0x80 && ((b(2) >= 0x80 && b(2) <= 0x8A) || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF))
    return 3;
  if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;
  if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;
  return 0;
}

// Byte length of a White_Space character ending at s[end - 1], else 0.
std::size_t space_before(std::string_view s, std::size_t end) {
  for (std::size_t len = 1; len <= 3 && len <= end; ++len)
    if (space_at(s, end - len) == len) return len;
  return 0;
}

// Works on whole UTF-8 characters from both ends, so no multi-byte character is cut. Text of
// spaces only gives an empty view.
std::string_view trim(std::string_view s) {
  std::size_t a = 0, e = s.size();
  while (a < e)
    if (std::size_t k = space_at(s.substr(0, e), a)) a += k;
    else break;
  while (e > a)
    if (std::size_t k = space_before(s.substr(0, e), e); k && e - k >= a) e -= k;
    else break;
  return s.substr(a, e - a);
}

// The last entry of both tables serves every rank from the fourth on; append_card caps the index
// at 3.
constexpr std::string_view kRankColour[] = {"#fbbf24", "#94a3b8", "#cd7c2f", "#64748b"};
constexpr std::string_view kRankText[] = {"#1", "#2", "#3", "#?"};

// Stops right after "tmax=", so compare_page must write a number next, and kScaleTail opens with
// the semicolon that ends the statement.
constexpr std::string_view kScaleHead =
    "<script>(function(){var svg=document.querySelector('svg');if(!svg)return;var zk=(svg.getAttribute('data-zk')||'')"
    ".split(',').map(Number);if(zk.length<4)return;var pl=zk[0],pt=zk[1],pw=zk[2],ph=zk[3];var tmax=";
// Moves each mark to its height on the common scale. With pt 20, ph 300, tmax 200 and a value of
// 50, nh is 75 and ny is 20 + 300 - 75 = 245. Rectangles get a new height and top, circles a new
// centre.
constexpr std::string_view kScaleTail =
    ";svg.querySelectorAll('[data-idx][data-v]').forEach(function(e){var v=parseFloat(e.getAttribute('data-v'));"
    "if(isNaN(v))return;var nh=(v/tmax)*ph;var ny=pt+ph-nh;var tag=e.tagName.toLowerCase();if(tag==='rect'){"
    "e.setAttribute('height',Math.max(0,nh));e.setAttribute('y',ny);}else if(tag==='circle'){e.setAttribute('cy',ny);}"
    "});})();</script></body>";

constexpr std::string_view kArrowHead =
    "<div style='display:flex;justify-content:center;align-items:flex-start;padding-top:36px;color:#475569;"
    "font:700 11px/1 system-ui'>";

constexpr std::string_view kPageHead =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>*{box-sizing:border-box;margin:0;padding:0}"
    "body{background:transparent;font-family:system-ui,sans-serif;padding:4px 0}</style></head><body>"
    "<div style=\"display:grid;grid-template-columns:";

struct Entry {
  // A view into the caller's page, so the page's text must outlive the entry; the frame is owned.
  std::string_view label;
  double value;
  std::string frame;
};

void append_card(std::string& out, const Entry& e, std::size_t j, double leader, std::string_view metric_word) {
  const std::size_t r = std::min<std::size_t>(j, 3);
  out += "<div style='display:flex;flex-direction:column;gap:7px;min-width:0'><div style='display:flex;"
         "align-items:center;gap:6px;background:rgba(15,23,42,.9);padding:6px 14px;border-radius:18px;"
         "border:2px solid ";
  out += kRankColour[r];
  out += ";font:600 11px/1.2 system-ui,sans-serif;max-width:100%;box-shadow:0 2px 10px rgba(0,0,0,.4);"
         "flex-wrap:wrap'><span style='color:";
  out += kRankColour[r];
  out += ";flex-shrink:0'>";
  out += kRankText[r];
  out += "</span><span style='color:#f1f5f9'>";
  // Text between ">" and "<" of a page: it cannot open or close an element.
  out += e.label;
  out += "</span><span style='color:#94a3b8;font-weight:400;flex-shrink:0'>";
  out += metric_word;
  out += ' ';
  text::append_fixed(out, e.value, 2);
  // Cards after the first also show how far they trail: with a leader of 120, a value of 90 is
  // followed by 30.
  if (j > 0) {
    out += " - ";
    text::append_fixed(out, leader - e.value, 2);
  }
  out += "</span></div>";
  out += e.frame;
  out += "</div>";
}

}  // namespace

double data_metric(std::string_view page, std::string_view metric) {
  Tally t = tally(page);
  // A page without readable values gives 0 for each metric, which avoids dividing by zero and
  // keeps the tally's starting infinities out of the result.
  if (t.count == 0) return 0.0;
  if (metric == "count") return double(t.count);
  if (metric == "avg" || metric == "mean") return t.sum / double(t.count);
  if (metric == "max") return t.max;
  if (metric == "min") return t.min;
  // Unknown names fall back to the sum. metric_label makes the same choice, and the two must
  // change together or a card would name the wrong metric.
  return t.sum;
}

std::string_view metric_label(std::string_view metric) {
  if (metric == "avg" || metric == "mean") return "avg";
  if (metric == "max") return "max";
  if (metric == "min") return "min";
  if (metric == "count") return "n";
  return "sum";
}

// Returns a view into the page, or the constant "Chart" when no title text is found. An element
// with class zk-ttl and the text " Sales " gives "Sales".
std::string_view compare_label(std::string_view page) {
  std::size_t t = find_text(page, "zk-ttl");
  if (t == std::string_view::npos) return "Chart";
  std::size_t gt = page.find('>', t + 6);
  if (gt == std::string_view::npos) return "Chart";
  std::size_t lt = page.find('<', gt + 1);
  if (lt == std::string_view::npos) return "Chart";
  std::string_view label = trim(page.substr(gt + 1, lt - gt - 1));
  return label.empty() ? std::string_view("Chart") : label;
}

std::vector<std::size_t> rank_order(const std::vector<double>& values) {
  std::vector<std::size_t> order(values.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indices from the largest value down, ties in input order and NaN last: 3, NaN, 7, 3
  // gives 2, 0, 3, 1. The NaN tests are needed because plain x > y would make NaN equal to every
  // number, which is not a valid ordering for the sort.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const double x = values[a], y = values[b];
    if (std::isnan(x)) return false;
    return std::isnan(y) || x > y;
  });
  return order;
}

std::string compare_page(const std::vector<std::string_view>& pages, const CompareOptions& opt) {
  const std::size_t n = pages.size();
  const std::string_view metric = opt.metric.value_or("sum");

  // The common scale's reference maximum.
  double ref = 0.0;
  bool scaling = false;
  // A chosen page takes precedence over the general scale option. An index beyond the pages leaves
  // scaling off and does not fall back to the overall maximum.
  if (opt.scale_to) {
    if (*opt.scale_to < n) {
      ref = data_metric(pages[*opt.scale_to], "max");
      scaling = true;
    }
  } else if (opt.scale) {
    bool any = false;
    for (std::string_view p : pages) {
      double m = data_metric(p, "max");
      if (std::isnan(m)) continue;
      // The first usable maximum is taken whatever its sign, so ref does not stay at its initial 0
      // when all maxima are negative; the check on ref below then turns scaling off.
      if (!any || m > ref) ref = m;
      any = true;
    }
    scaling = any;
  }
  // An infinite maximum has no decimal form for the script and would flatten
  // every mark to nothing: only a finite positive reference scales.
  scaling = scaling && ref > 0 && std::isfinite(ref);

  std::string script;
  if (scaling) {
    script.reserve(kScaleHead.size() + kScaleTail.size() + 32);
    script += kScaleHead;
    text::append_shortest(script, ref);
    script += kScaleTail;
  }

  std::vector<Entry> entries;
  entries.reserve(n);
  std::vector<double> values;
  values.reserve(n);
  for (std::string_view p : pages) {
    Entry e;
    e.label = compare_label(p);
    e.value = data_metric(p, metric);
    // The script goes in before framing, while the page is still plain HTML; afterwards it is
    // escaped attribute text.
    if (scaling) e.frame = notebook_iframe(plot::html::transform_page_deep(std::string(p),
                                                                         plot::html::insert_before_body_end(script)));
    else e.frame = notebook_iframe(p);
    values.push_back(e.value);
    entries.push_back(std::move(e));
  }
  const std::vector<std::size_t> order = rank_order(values);
  // With no pages the order is empty and order[0] must not be read.
  const double leader = n ? entries[order[0]].value : 0.0;
  const std::string_view word = metric_label(metric);

  std::size_t bytes = kPageHead.size() + 128;
  for (const Entry& e : entries) bytes += e.frame.size() + e.label.size() + 900;
  std::string out;
  out.reserve(bytes);
  out += kPageHead;
  if (opt.arrows) {
    // Arrows get 36px columns of their own between the charts: three pages give "1fr 36px 1fr 36px
    // 1fr". The loop below must therefore write an arrow cell before each card but the first.
    for (std::size_t j = 0; j < n; ++j) out += j == 0 ? "1fr" : " 36px 1fr";
  } else {
    out += "repeat(";
    text::append_uint(out, n);
    out += ", minmax(0, 1fr))";
  }
  out += ";gap:12px;align-items:start\">";
  for (std::size_t j = 0; j < n; ++j) {
    const Entry& e = entries[order[j]];
    if (opt.arrows && j > 0) {
      const double prev = entries[order[j - 1]].value;
      // The step down from the previous card as a share of the leader's value; a leader near zero
      // gives 0 instead of a division by it. With a leader of 100, going from 100 to 40 is 0.6 and
      // draws three arrowheads, going from 100 to 70 is 0.3 and draws two.
      const double strength = std::fabs(leader) > 1e-9 ? std::fabs(prev - e.value) / leader : 0.0;
      out += kArrowHead;
      out += strength > 0.5 ? ">>>" : strength > 0.2 ? ">>" : ">";
      out += "</div>";
    }
    append_card(out, e, j, leader, word);
  }
  out += "</div></body></html>";
  return out;
}

}  // namespace korv::pages
