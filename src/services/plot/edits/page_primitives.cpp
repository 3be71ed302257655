/*
 * Gives the page edits their shared ways of reading and changing a page as plain text. The readers
 * find an opening text, take what stands up to the next delimiter and parse it as a number, and
 * return nothing when a delimiter is missing. The rewriters copy the text around the replaced
 * part, while the two inserters at the end hand their element to the deep page transform, so
 * nested pages get it too. No state is kept between calls.
 */
#include "services/plot/edits/page_primitives.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/transform.hpp"

namespace korv::methods {
namespace {

using plot::html::find_text;

constexpr std::size_t npos = std::string_view::npos;

// A whole piece as a decimal float; from_chars takes no leading "+".
std::optional<double> read_double(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // The piece counts only if it is a number from start to end, so 5px, an empty piece and a number
  // too large for a double are all absent.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The limits start crossed over, so the first value sets both. If none is added, or one is
// infinite, a limit stays or becomes infinite and result() returns nothing.
struct MinMax {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  void add(double v) {
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  std::optional<ValueRange> result() const {
    if (!std::isfinite(lo) || !std::isfinite(hi)) return std::nullopt;
    return ValueRange{lo, hi};
  }
};

}  // namespace

std::optional<std::string> replace_class_text(std::string_view page, std::string_view cls, std::string_view text) {
  std::string key;
  key.reserve(cls.size() + 10);
  // The key includes the closing quote and bracket, so the element must have exactly this class
  // text, with class as its last attribute.
  key.append("class=\"").append(cls).append("\">");
  const std::size_t at = find_text(page, key);
  if (at == npos) return std::nullopt;
  const std::size_t open_end = at + key.size();
  const std::size_t close = find_text(page, "</text>", open_end);
  if (close == npos) return std::nullopt;
  const std::string esc = text::escape_html(text);
  std::string out;
  out.reserve(page.size() + esc.size());
  out.append(page.substr(0, open_end)).append(esc).append(page.substr(close));
  return out;
}

std::optional<PlotArea> plot_area_of(std::string_view page) {
  const std::size_t at = find_text(page, "data-zk=\"");
  if (at == npos) return std::nullopt;
  const std::size_t start = at + 9;
  const std::size_t end = page.find('"', start);
  if (end == npos) return std::nullopt;
  std::string_view v = page.substr(start, end - start);
  double n[4];
  for (int i = 0; i < 4; ++i) {
    const std::size_t comma = v.find(',');
    // The fourth number may end the text, the first three need a comma behind them. So 50, 36,
    // 640, 360 is read with its blanks, 50,36,640 is absent, and anything after a fourth comma is
    // ignored.
    if (comma == npos && i < 3) return std::nullopt;
    auto d = read_double(trim(v.substr(0, comma)));
    if (!d) return std::nullopt;
    n[i] = *d;
    v = comma == npos ? std::string_view() : v.substr(comma + 1);
  }
  return PlotArea{n[0], n[1], n[2], n[3]};
}

std::string replace_attr_value(std::string_view tag, std::string_view name, std::string_view value) {
  std::string key;
  key.append(name).append("=\"");
  const std::size_t at = find_text(tag, key);
  if (at == npos) return std::string(tag);
  const std::size_t start = at + key.size();
  const std::size_t end = tag.find('"', start);
  if (end == npos) return std::string(tag);
  std::string out;
  out.reserve(tag.size() + value.size());
  // The rest is copied from the closing quote on, so the quote itself is kept.
  out.append(tag.substr(0, start)).append(value).append(tag.substr(end));
  return out;
}

std::string set_svg_size(std::string page, std::optional<std::int32_t> width, std::optional<std::int32_t> height) {
  if (!width && !height) return page;
  const std::size_t open = find_text(page, "<svg");
  if (open == npos) return page;
  const std::size_t close = page.find('>', open);
  if (close == npos) return page;
  std::string tag = page.substr(open, close + 1 - open);
  if (width) tag = replace_attr_value(tag, "width", text::int_text(*width));
  // The height is replaced in the tag that already has the new width, so both changes end up in
  // the one tag put back. An attribute the tag lacks is not added.
  if (height) tag = replace_attr_value(tag, "height", text::int_text(*height));
  page.replace(open, close + 1 - open, tag);
  return page;
}

std::optional<ValueRange> data_value_range(std::string_view page, std::string_view opening) {
  MinMax mm;
  std::size_t pos = 0;
  while ((pos = find_text(page, opening, pos)) != npos) {
    const std::size_t start = pos + opening.size();
    const std::size_t end = page.find('"', start);
    // A value without a closing quote gives up the whole range, including the values read before
    // it.
    if (end == npos) return std::nullopt;
    // Unreadable and NaN values are skipped, so the values 3, x, 7 give the range 3 to 7.
    if (auto d = read_double(page.substr(start, end - start)); d && !std::isnan(*d)) mm.add(*d);
    pos = end + 1;
  }
  return mm.result();
}

std::optional<ValueRange> z_value_range(std::string_view page) {
  const std::size_t at = find_text(page, ",Z=[");
  if (at == npos) return std::nullopt;
  const std::size_t start = at + 4;
  const std::size_t end = page.find(']', start);
  // The array is taken up to the first closing bracket, so it has to be a flat list of numbers.
  if (end == npos) return std::nullopt;
  MinMax mm;
  std::string_view v = page.substr(start, end - start);
  while (true) {
    const std::size_t comma = v.find(',');
    if (auto d = read_double(trim(v.substr(0, comma))); d && !std::isnan(*d)) mm.add(*d);
    if (comma == npos) break;
    v = v.substr(comma + 1);
  }
  return mm.result();
}

void push_script_string(std::string& out, std::string_view s) { text::hover_json_string(out, s); }

void push_script_number(std::string& out, double v) {
  // JavaScript knows the value only by the name Infinity, while C++ number formatting would write
  // inf.
  if (std::isinf(v)) out.append(v > 0 ? "Infinity" : "-Infinity");
  else text::append_shortest(out, v);
}

std::string add_head_style(std::string page, std::string_view style_element) {
  std::string t;
  t.reserve(style_element.size() + 7);
  // The closing tag is part of the text handed on, so the element and the tag it precedes travel
  // together; add_body_script does the same for the end of the body.
  t.append(style_element).append("</head>");
  return plot::html::transform_page_deep(std::move(page), plot::html::insert_before_head_end(t));
}

std::string add_body_script(std::string page, std::string_view script_element) {
  std::string t;
  t.reserve(script_element.size() + 7);
  t.append(script_element).append("</body>");
  return plot::html::transform_page_deep(std::move(page), plot::html::insert_before_body_end(t));
}

}  // namespace korv::methods
