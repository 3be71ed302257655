// A colour text is replaced only where it stands whole: "#fff" is not
// rewritten inside "#ffffff", nor "#abc" inside "#abcdef" or a longer name,
// so one series' colour never corrupts another colour of the page.
#include "services/plot/edits/recolor.hpp"

#include <algorithm>
#include <charconv>
#include <set>

#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/css_value.hpp"

namespace korv::methods {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// The hyphen and underscore count too, so "#abc-x" is a longer word to replace_colour_token and
// stays as it is.
bool word_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
}

// The whole value must be a number. One leading plus is dropped because from_chars takes none, so
// "+7" gives 7, while "", "+", "-1", "7a" and a number past 64 bits return false.
bool read_series(std::string_view v, std::uint64_t& out) {
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty()) return false;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  return ec == std::errc() && p == v.data() + v.size();
}

// Placeholders are unique and never the start of one another.
std::string replace_plain(std::string_view page, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(page.size() + 64);
  std::size_t last = 0, pos = 0;
  while ((pos = page.find(from, pos)) != npos) {
    out.append(page.substr(last, pos - last)).append(to);
    last = pos = pos + from.size();
  }
  out.append(page.substr(last));
  return out;
}

}  // namespace

std::vector<std::pair<std::uint64_t, std::string>> recolor_series(std::string_view page) {
  constexpr std::string_view kAttr = "data-series=\"";
  std::vector<std::pair<std::uint64_t, std::string>> out;
  // These views point into page, which does not change here. The result holds copies instead,
  // because its callers rewrite page while they still use the pairs.
  std::set<std::pair<std::uint64_t, std::string_view>> seen;
  std::size_t pos = 0;
  while ((pos = page.find(kAttr, pos)) != npos) {
    const std::size_t vstart = pos + kAttr.size();
    const std::size_t vend = page.find('"', vstart);
    if (vend == npos) break;
    // Moving on before the number is read lets the continue below skip a bad value without finding
    // the same attribute again.
    pos = vend;
    std::uint64_t n = 0;
    if (!read_series(page.substr(vstart, vend - vstart), n)) continue;
    // Going back to the "<" also takes in a fill or stroke written before data-series in the tag.
    const std::size_t lt = vstart == 0 ? npos : page.rfind('<', vstart - 1);
    const std::size_t tstart = lt == npos ? vstart : lt;
    std::size_t tend = page.find('>', vstart);
    if (tend == npos) tend = page.size();
    const std::string_view tag = page.substr(tstart, tend - tstart);
    for (std::string_view attr : {std::string_view("fill=\"#"), std::string_view("stroke=\"#")}) {
      const std::size_t at = tag.find(attr);
      if (at == npos) continue;
      // The search text ends in "#", and stepping back one character keeps that "#" in the colour.
      const std::size_t cstart = tstart + at + attr.size() - 1;
      const std::size_t cend = page.find('"', cstart);
      if (cend == npos) continue;
      const std::string_view colour = page.substr(cstart, cend - cstart);
      if (seen.emplace(n, colour).second) out.emplace_back(n, std::string(colour));
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

std::string replace_colour_token(std::string_view page, std::string_view from, std::string_view to) {
  std::string out;
  if (from.empty()) return std::string(page);
  out.reserve(page.size() + 64);
  std::size_t last = 0, pos = 0;
  while ((pos = page.find(from, pos)) != npos) {
    const std::size_t end = pos + from.size();
    // A "#" already begins a colour, so the character before it does not matter; a name such as
    // "red" needs a boundary on both sides.
    const bool whole = (pos == 0 || !word_char(page[pos - 1]) || from.front() == '#') &&
                       (end == page.size() || !word_char(page[end]));
    if (!whole) {
      pos += 1;
      continue;
    }
    out.append(page.substr(last, pos - last)).append(to);
    last = pos = end;
  }
  // Since from is not empty, any replacement moves last past 0, so 0 here means nothing was
  // replaced.
  if (last == 0) return std::string(page);
  out.append(page.substr(last));
  return out;
}

// Works in two passes, because a palette colour may equal the old colour of another series. With
// series 0 going from "#111111" to "#222222" and series 1 starting at "#222222", direct
// replacement would rewrite series 0 again. The marks contain no "#", so later searches for old
// colours cannot match them.
std::string recolor_palette(std::string page, const std::vector<std::uint64_t>& colors) {
  if (colors.empty()) return page;
  const auto pairs = recolor_series(page);
  std::vector<std::string> marks(pairs.size());
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    marks[k] = "@@ZKPAL" + std::to_string(k) + "@@";
    page = replace_colour_token(page, pairs[k].second, marks[k]);
  }
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    // Series numbers wrap round the palette: with three colours, series 4 takes entry 1. The mask
    // keeps the low 24 bits.
    const auto rgb = static_cast<std::uint32_t>(colors[pairs[k].first % colors.size()] & 0xFFFFFFu);
    page = replace_plain(page, marks[k], text::hex_rgb(rgb));
  }
  return page;
}

// The colour replaces attribute values, style values and script strings
// alike, so only a CSS colour is taken: any other text (a quote, a "<")
// could leave the place it is written to.
std::string recolor_single(std::string page, std::string_view color) {
  if (!plot::html::is_css_colour(color)) return page;
  for (const auto& [n, colour] : recolor_series(page)) page = replace_colour_token(page, colour, color);
  return page;
}

}  // namespace korv::methods
