/*
 * Supplies the number text, grouping, choice of points and hover-card markup for drawing web
 * charts. point_count gives n, the leading points that x, y, labels and groups all reach, and
 * group_points and drawn_points index those lists up to n without bounds checks. card_labels has
 * to run before any card is written: it decides whether titles and fixed markup stand inline or go
 * once into tips. card_part, card_head and card_row then follow that decision from the CardLabels
 * they are given. The input record is only read, and results are returned or appended.
 */
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/plot_web/web_record.hpp"

namespace korv::plot {

void append_web_number(std::string& out, double x) {
  if (std::isnan(x)) {
    out.append("NaN");
    return;
  }
  // The form is chosen by magnitude, so -25.3 gets one decimal just as 25.3 does. Infinity fails
  // the finite test below and goes on to the form without decimals.
  const double a = std::fabs(x);
  // (from 1e15 on whole numbers run past the digits a double holds, up to
  // 309 of them: the compact value form, "1e300", instead)
  if (a >= 1e15 && std::isfinite(a)) return append_compact_number(out, x);
  if (a >= 1000) return text::append_fixed(out, x, 0);
  if (a >= 10) return text::append_fixed(out, x, 1);
  if (a >= 1) return text::append_fixed(out, x, 2);
  if (a >= 0.001) return text::append_fixed(out, x, 4);
  char buf[40];
  // to_chars writes at least two exponent digits, which the rest trims: 0.000123 comes as
  // "1.23e-04" and leaves as "1.23e-4". Zero also lands here, as "0.00e+00", and is the one value
  // with a plus sign to drop; the loop keeps its last digit, giving "0.00e0".
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 2);
  const std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  const auto e = s.find('e');
  out.append(s.substr(0, e + 1));
  std::string_view exp = s.substr(e + 1);
  if (!exp.empty() && exp.front() == '-') {
    out.push_back('-');
    exp.remove_prefix(1);
  } else if (!exp.empty() && exp.front() == '+') {
    exp.remove_prefix(1);
  }
  while (exp.size() > 1 && exp.front() == '0') exp.remove_prefix(1);
  out.append(exp);
}

std::string format_web_number(double x) {
  std::string s;
  append_web_number(s, x);
  return s;
}

namespace web {

std::size_t point_count(const WebChartInput& in) {
  // Sizes are left out of the minimum, so a short size list drops no point. With 5 x, 5 y, 4
  // labels and 5 groups the count is 4.
  return std::min({in.x_values.size(), in.y_values.size(), in.labels.size(), in.groups.size()});
}

bool point_present(const WebChartInput& in, std::size_t i) {
  return is_present(in.x_values[i]) && is_present(in.y_values[i]) &&
         (i >= in.sizes.size() || is_present(in.sizes[i]));
}

void sort_by_value(std::vector<std::size_t>& idx, std::span<const double> values) {
  // Testing va first makes two missing values equal. Without that the comparison would not be a
  // strict weak order, which std::stable_sort requires.
  std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) {
    const double va = values[a], vb = values[b];
    if (is_missing(va)) return false;
    if (is_missing(vb)) return true;
    return va < vb;
  });
}

// The names are views into in.groups, so the result must not outlive that list or be used after it
// changes. Points with missing values are grouped too.
Groups group_points(const WebChartInput& in, std::size_t n) {
  Groups g;
  g.of_point.resize(n);
  std::unordered_map<std::string_view, std::size_t> index;
  for (std::size_t i = 0; i < n; ++i) {
    // The next free index is offered and kept if the name is new. Groups b, a, b give names {b,
    // a}, of_point {0, 1, 0} and members {0, 2} and {1}.
    const auto [it, fresh] = index.try_emplace(in.groups[i], g.names.size());
    if (fresh) {
      g.names.push_back(in.groups[i]);
      g.members.emplace_back();
    }
    g.of_point[i] = it->second;
    g.members[it->second].push_back(i);
  }
  for (auto& m : g.members)
    if (m.size() > 1) sort_by_value(m, in.x_values);
  return g;
}

std::vector<std::size_t> drawn_points(const WebChartInput& in, std::size_t n, std::span<const std::size_t> also) {
  // One slot per point, with NaN where the point is not drawn, so that positions in the sample are
  // point indices.
  std::vector<double> x(n, std::numeric_limits<double>::quiet_NaN());
  std::vector<std::size_t> present;
  present.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    if (point_present(in, i)) {
      x[i] = scaled_x(in, in.x_values[i]);
      present.push_back(i);
    }
  const std::size_t keep = draw_allowance();
  if (keep == kNoAllowance) return present;
  if (present.size() <= keep) {
    note_thinned(present.size(), present.size(), "points", kSampleForm);
    return present;
  }
  std::vector<std::size_t> out = plan_sample(x, keep);
  // the least and greatest y and size beside x's, which the sample holds
  const auto extremes = [&](std::span<const double> v) {
    // n stands for "none found" and adds nothing, as with an empty size list. On a tie the
    // earliest point stays.
    std::size_t lo = n, hi = n;
    for (std::size_t i : present) {
      if (i >= v.size()) continue;
      if (lo == n || v[i] < v[lo]) lo = i;
      if (hi == n || v[i] > v[hi]) hi = i;
    }
    for (std::size_t i : {lo, hi})
      if (i != n) out.push_back(i);
  };
  extremes(in.y_values);
  extremes(in.sizes);
  // These come on top of the sample, so the result can hold more than keep points. They are added
  // without a presence test.
  out.insert(out.end(), also.begin(), also.end());
  // std::unique removes neighbouring duplicates only, so the sort has to come first; it also gives
  // the ascending order.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  note_thinned(out.size(), present.size(), "points", kSampleForm);
  return out;
}

std::uint32_t group_colour(const WebChartInput& in, std::size_t g) { return series_colour(in.palette, g); }

void push_display_name(std::string& out, std::string_view name) {
  std::string shown(name);
  std::replace(shown.begin(), shown.end(), '_', ' ');
  text::push_xml_escaped(out, shown);
}

void push_display_name(std::string& out, std::string_view name, double font_px, double room) {
  std::string shown(name);
  std::replace(shown.begin(), shown.end(), '_', ' ');
  append_row_name(out, shown, font_px, room);
}

void append_hex6(std::string& out, std::uint32_t rgb) {
  // Six digits from the low 24 bits, leading zeros kept: 0x0a1b2c gives "0a1b2c". shift must be
  // signed, since the loop ends at -4.
  static constexpr char kHex[] = "0123456789abcdef";
  for (int shift = 20; shift >= 0; shift -= 4) out.push_back(kHex[(rgb >> shift) & 15]);
}

namespace {

// Indexed by CardPart, so the order must match that enum. Some pieces stop inside an open style
// attribute, and the caller must append the value and close it.
constexpr std::array<std::string_view, kCardParts> kParts = {
    "<div class=\"pw-ap\" style=\"background:", "<div class=\"pw-mr\"><div class=\"pw-ml\"><span>",
    "</span><span style=\"color:#94a3b8\">", "</span></div><div class=\"pw-mbg\"><div class=\"pw-mb\" style=\"width:",
    "\"></div></div></div>", "<div class=\"pw-rt\" style=\"color:"};
// The bytes of a card as the hover data writes it (its markup escaped), at most.
constexpr std::size_t kCardMost = 1400;

void ref(std::string& card, std::size_t tip) {
  card.append("<!--t");
  text::append_uint(card, tip);
  card.append("-->");
}

}  // namespace

// SIZE_MAX means the text goes inline. Otherwise the part is named by its place in tips:
// kCardRowBar is 3, so it becomes tip 6 after three shared titles and tip 3 without them.
void card_part(std::string& card, const CardLabels& labels, CardPart part) {
  if (labels.parts == SIZE_MAX) card.append(kParts[part]);
  else ref(card, labels.parts + part);
}

void card_head(std::string& card, const CardLabels& labels, std::uint32_t colour, std::string_view group) {
  std::string c = "#";
  append_hex6(c, colour);
  card_part(card, labels, kCardHead);
  // The two digits after the colour are its CSS alpha: 22 is about 13% for the fill, 44 about 27%
  // for the border.
  card.append(c).append("22;color:").append(c);
  card.append(";border:1px solid ").append(c).append("44\">");
  push_display_name(card, group);
  card.append("</div>");
}

CardLabels card_labels(const WebChartInput& in, std::size_t cards) {
  CardLabels l{in.x_label.empty() ? "X" : in.x_label, in.y_label.empty() ? "Y" : in.y_label,
               in.size_label.empty() ? "Taille" : in.size_label, {}};
  // One long title moves all three, so that row k is always tip k. They must be pushed before the
  // card parts, whose numbers start at the current tips.size().
  if (std::max({l.x.size(), l.y.size(), l.size.size()}) > html::kSharedTipText) {
    for (std::size_t k = 0; k < 3; ++k) {
      std::string t;
      text::push_xml_escaped(t, l.row(k));
      l.tips.push_back(std::move(t));
    }
    l.shared_rows = true;
  }
  // An estimate at the largest card size: 1,000 cards count as 1,400,000 bytes and share their
  // parts when the budget is below 2,800,000. The product saturates, so a huge count cannot wrap
  // to a small one.
  if (sat_mul(cards, kCardMost) > page_budget(in.request_bytes) / 2) {
    l.parts = l.tips.size();
    for (const std::string_view p : kParts) l.tips.emplace_back(p);
  }
  return l;
}

void card_row(std::string& card, const CardLabels& labels, std::size_t k, double value, double pct,
              std::string_view bar) {
  card_part(card, labels, kCardRowOpen);
  if (labels.shared_rows) ref(card, k);
  else text::push_xml_escaped(card, labels.row(k));
  card_part(card, labels, kCardRowValue);
  append_web_number(card, value);
  card_part(card, labels, kCardRowBar);
  // std::clamp would pass NaN through, and converting NaN to an integer is undefined, so it is
  // tested first. The cast drops the fraction: 37.9 draws 37% and 120 draws 100%.
  const double p = std::isnan(pct) ? 0.0 : std::clamp(pct, 0.0, 100.0);
  text::append_int(card, static_cast<std::int64_t>(p));
  card.append("%;background:").append(bar);
  card_part(card, labels, kCardRowClose);
}

// The class names must match those in kParts, and the page needs this block once for its cards.
void push_web_card_style(std::string& svg) {
  svg.append(
      "<style>.pw-ap{display:inline-block;padding:2px 8px;border-radius:20px;font-size:9px;font-weight:700;"
      "letter-spacing:.08em;text-transform:uppercase;margin-bottom:8px}.pw-mr{margin-bottom:7px}.pw-ml{font-size:"
      "9px;color:#475569;margin-bottom:3px;display:flex;justify-content:space-between}.pw-mbg{background:#0f172a;"
      "border-radius:3px;height:6px;overflow:hidden}.pw-mb{height:6px;border-radius:3px}.pw-rt{margin-top:10px;"
      "padding:5px 8px;border-radius:6px;font-size:9px;font-weight:700;text-align:center;background:rgba(255,255,"
      "255,0.04);border:1px solid}</style>");
}

// The floor keeps log10 finite for zero and negative x: both land at -9, while 100 gives 2. A NaN
// x stays NaN, because std::max returns its first argument when the comparison fails.
double scaled_x(const WebChartInput& in, double x) { return in.x_log ? std::log10(std::max(x, 1e-9)) : x; }

}  // namespace web
}  // namespace korv::plot
