// Hover data replacement and the thinning of point marks: both read the page
// text itself rather than add a browser-side computation.
#include <charconv>
#include <deque>
#include <cmath>
#include <vector>

#include "services/plot/edits/overlays.hpp"
#include "services/plot/edits/page_primitives.hpp"
#include "platform/errors.hpp"
#include "platform/json/json.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/default/decimate.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/transform.hpp"
#include "services/plot/statistical/common/first_seen.hpp"

namespace korv::methods {
namespace {

using plot::html::find_text;
constexpr std::size_t npos = std::string_view::npos;

// The first `needle` of the page that lies outside every srcdoc attribute
// value: on a composed page the statement of an embedded chart is escaped
// inside the attribute and is left alone.
std::size_t find_outside_srcdoc(std::string_view page, std::string_view needle) {
  std::size_t from = 0;
  while (true) {
    const std::size_t hit = find_text(page, needle, from);
    const std::size_t sd = find_text(page, "srcdoc=\"", from);
    if (hit == npos) return npos;
    // A hit before the next srcdoc attribute cannot lie inside one, because the search started
    // outside of any attribute value.
    if (sd == npos || hit < sd) return hit;
    // The opening text srcdoc=" is 8 characters long. Quotes inside the value are escaped, so the
    // next plain quote ends it and the search goes on behind it.
    const std::size_t end = page.find('"', sd + 8);
    if (end == npos) return npos;
    from = end + 1;
  }
}

std::optional<std::int64_t> read_i64(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return std::nullopt;
  std::int64_t v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text has to be a number: 12 is read, 12px is not, and a value beyond 64 bits is
  // absent too.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<double> read_f64(std::string_view s) {
  bool neg = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    // The sign is taken off by hand because from_chars takes no leading plus; a second sign, as in
    // +-5, is then refused.
    neg = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return neg ? -v : v;
}

}  // namespace

std::optional<std::string_view> tag_attr_value(std::string_view tag, std::string_view name) {
  std::size_t from = 0;
  while (true) {
    const std::size_t at = find_text(tag, name, from);
    if (at == npos) return std::nullopt;
    const std::size_t eq = at + name.size();
    // A longer name that merely starts with the wanted one fails this test and the search moves
    // on: looking for data-x passes over data-x2="1". The result is a view into the tag, so it
    // lives only as long as the tag's text.
    if (eq + 1 < tag.size() && tag[eq] == '=' && tag[eq + 1] == '"') {
      const std::size_t end = tag.find('"', eq + 2);
      if (end == npos) return std::nullopt;
      return tag.substr(eq + 2, end - eq - 2);
    }
    from = at + 1;
  }
}

std::string edit_hover_slots(std::string page, const Arg* a) {
  const std::string_view given = a[0].text;
  std::string replacement, images;
  bool moved = false;
  json::Value v;
  // Only data may stand after "var data=": any other text would run as script.
  if (std::string why; !json::try_parse(given, v, &why)) throw ValueError("slots_json is not JSON: " + why);
  // Only an array can have its images moved out; other JSON goes into the page as given.
  if (v.is_array()) {
    // Images in order of first appearance, found by a hash of the text; the
    // deque keeps every text where the table's views point.
    std::deque<std::string> list;
    plot::FirstSeen seen;
    for (json::Value& item : v.items()) {
      if (!item.is_object()) continue;
      json::Object& m = item.members();
      std::optional<std::string> img;
      // The index stays put after an erase, because the next member has moved into that place.
      // Every image member is removed, but only the first one holding a string is kept as the
      // item's image.
      for (std::size_t i = 0; i < m.size();) {
        if (m[i].key == "image") {
          if (m[i].value.is_string() && !img) img = m[i].value.str();
          m.erase(m.begin() + std::ptrdiff_t(i));
        } else {
          ++i;
        }
      }
      if (!img) continue;
      // The list and the table grow together, so the size of the table is the index the new text
      // will have in the list. Images A, B, A give imgIdx 0, 1, 0 and a list of A and B.
      std::size_t k = seen.find(*img);
      if (k == seen.size()) {
        list.push_back(std::move(*img));
        seen.add(list.back());
      }
      item.set("imgIdx", json::Value(static_cast<std::uint64_t>(k)));
      moved = true;
    }
    if (moved) {
      std::string compact;
      json::write(v, compact, json::WriteOptions{true, json::FloatForm::Short});
      text::push_json_script_safe(replacement, compact);
      std::string il = "[";
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) il += ',';
        json::write_string(il, list[i]);
      }
      il += ']';
      text::push_json_script_safe(images, il);
    }
  }
  // Without any string image the caller's own text is used, not the parsed value, so its number
  // formats and image members stay as they were.
  if (!moved) text::push_json_script_safe(replacement, given);

  const std::size_t at = find_outside_srcdoc(page, "var data=");
  if (at == npos) return page;
  const std::size_t start = at + 9;
  // The old statement runs up to the first semicolon followed by an empty line.
  const std::size_t end = find_text(page, ";\n\n", start);
  if (end == npos) return page;
  std::string out;
  out.reserve(page.size() + replacement.size() + images.size() + 32);
  out.append(std::string_view(page).substr(0, start)).append(replacement);
  // Only a single line break separates the two statements, so a later call, which searches for the
  // empty line, replaces the data and the image list together.
  if (moved) out.append(";\nvar _hsImgs=").append(images).append(";\n\n");
  else out.append(";\n\n");
  out.append(std::string_view(page).substr(end + 3));
  return out;
}

std::string edit_downsample(std::string page, const Arg* a) {
  std::vector<std::int64_t> idx;
  std::vector<double> ys;
  const std::string_view p = page;
  std::size_t pos = 0;
  while (true) {
    const std::size_t lt = p.find('<', pos);
    if (lt == npos) break;
    const std::size_t gt = p.find('>', lt);
    if (gt == npos) break;
    const std::string_view tag = p.substr(lt, gt + 1 - lt);
    pos = gt + 1;
    if (tag.find("data-idx") == npos) continue;
    auto i = tag_attr_value(tag, "data-idx");
    // The text of data-x is never read as a number, but the mark must have it, since the browser
    // script selects marks by the same three attributes.
    auto x = tag_attr_value(tag, "data-x");
    auto y = tag_attr_value(tag, "data-y");
    if (!i || !x || !y) continue;
    auto iv = read_i64(*i);
    auto yv = read_f64(*y);
    if (!iv || !yv) continue;
    // Both lists are filled together, so position k in one belongs to position k in the other.
    idx.push_back(*iv);
    ys.push_back(*yv);
  }
  if (idx.empty()) return page;
  const std::size_t n = a[0].count > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(a[0].count);
  const std::vector<std::size_t> kept = plot::lttb_indices(ys, n);
  std::string s = "<script>(function(){var keep=new Set([";
  s.reserve(s.size() + kept.size() * 8 + 300);
  for (std::size_t k = 0; k < kept.size(); ++k) {
    if (k) s += ',';
    // The kept entries are positions in ys and must be turned back into data-idx numbers: with
    // indexes 10, 11, 12 and positions 0 and 2 kept, the script gets 10 and 12. Marks outside the
    // set are hidden in the browser, not removed from the page.
    text::append_int(s, idx[kept[k]]);
  }
  s.append(
      "]);var svg=document.querySelector('svg');if(!svg)return;svg.querySelectorAll('[data-idx][data-x][data-y]')"
      ".forEach(function(el){var idx=parseInt(el.getAttribute('data-idx'));if(!keep.has(idx))"
      "el.style.display='none';});})()</script>");
  return add_body_script(std::move(page), s);
}

}  // namespace korv::methods
