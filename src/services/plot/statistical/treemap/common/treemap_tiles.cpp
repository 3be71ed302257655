#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/treemap/common/treemap_tiles.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/titled_frame.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/label_room.hpp"
#include "services/plot/html/hover/css_value.hpp"

namespace korv::plot {

using text::append_two_decimals;
using text::put_f2;

std::uint32_t treemap_tile_color(const TreemapLayout& L, std::size_t k) {
  // a tile of tiles folded into it is grey, as the pie's merged slice
  if (!L.folded.empty() && folded_tile(L, k)) return kMergedMarkColour;
  if (L.grouped) {
    if (k < L.kept_colors.size()) return L.kept_colors[k];
    auto it = L.group_colors.find(L.parents[L.kept[k]]);
    return it == L.group_colors.end() ? L.palette[0] : it->second;
  }
  return L.palette[k % L.palette.size()];
}

double tile_pct(const TreemapLayout& L, std::size_t k) {
  return L.total.positive() ? L.total.share(L.kept_values[k]) * 100 : 0;
}

namespace {

// Bytes of the data attributes besides the escaped label and group name.
constexpr std::size_t kDataAttrsMost = 160;

char* raw_tile_data_attrs(char* p, const TreemapLayout& L, std::size_t k) noexcept {
  p = text::write_lit(p, " data-idx=\"");
  p = text::write_uint(p, k);
  p = text::write_lit(p, "\" data-lbl=\"");
  p = text::write_xml_escaped(p, L.labels[L.kept[k]]);
  p = text::write_lit(p, "\" data-v=\"");
  p = text::write_value(p, L.kept_values[k]);
  p = text::write_lit(p, "\" data-kv-Pct=\"");
  p = text::write_two_decimals(p, tile_pct(L, k));
  *p++ = '%';
  if (L.grouped) {
    p = text::write_lit(p, "\" data-kv-Group=\"");
    p = text::write_xml_escaped(p, L.parents[L.kept[k]]);
  }
  *p++ = '"';
  return p;
}

std::size_t tile_data_attrs_most(const TreemapLayout& L, std::size_t k) noexcept {
  return kDataAttrsMost + 6 * L.labels[L.kept[k]].size() + (L.grouped ? 6 * L.parents[L.kept[k]].size() : 0);
}

char* raw_rect_attrs(char* p, const TreemapRect& r) noexcept { return write_rect_attrs(p, r.x, r.y, r.w, r.h); }

}  // namespace

void write_tile_data_attrs(std::string& svg, const TreemapLayout& L, std::size_t k) {
  text::Room w(svg, tile_data_attrs_most(L, k));
  w.p = raw_tile_data_attrs(w.p, L, k);
}

void write_fill_hex(std::string& svg, std::uint32_t color) { text::put_hex(svg, "\" fill=\"", color); }


namespace {

struct TextBox {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// The box of tile k's name as write_tile_label writes it (no extent where it
// writes none).
TextBox tile_label_box(const TreemapLayout& L, std::size_t k) {
  const TreemapRect& r = L.tiles[k];
  if (!(r.w >= 30) || !(r.h >= 18)) return {};
  const double fs = (r.h > 40 && r.w > 100) ? 12 : (r.w > 60 && r.h > 28) ? 10 : 8;
  const double budget = std::floor(r.w / 7);
  const std::size_t n = budget >= 1e15 ? std::size_t(-1) : std::max<std::size_t>(1, std::size_t(budget));
  const double half = 0.5 * name_text_width(marked_name(L.labels[L.kept[k]], n), fs, true);
  const double cx = r.x + r.w * 0.5, base = r.y + 0.5 * r.h + (r.h > 36 ? -0.3 * fs : 0.35 * fs);
  return {cx - half, base - 0.8 * fs, cx + half, base + 0.25 * fs};
}

}  // namespace

void write_tile_label(std::string& svg, const TreemapLayout& L, std::size_t k, std::string_view usual, bool show_pct) {
  const TreemapRect& r = L.tiles[k];
  if (!(r.w >= 30) || !(r.h >= 18)) return;
  // The label is written just after its tile: its ink is taken on the tile.
  const std::uint32_t tile = seen_last_shape(svg);
  const std::string_view color = html::text_ink(tile, usual);
  // the share beneath keeps its fade only while it still reads at 3:1
  const std::optional<std::uint32_t> ink = html::opaque_rgb(color);
  const bool faded = ink && html::contrast_ratio(html::seen_through(*ink, 0.78, tile), tile) >= 3.0;
  const int fs = (r.h > 40 && r.w > 100) ? 12 : (r.w > 60 && r.h > 28) ? 10 : 8;
  const double budget = std::floor(r.w / 7);
  const std::size_t n = budget >= 1e15 ? std::size_t(-1) : std::max<std::size_t>(1, std::size_t(budget));
  const double cx = r.x + r.w * 0.5, cy = r.y + 0.5 * r.h;
  auto open_text = [&](std::string_view cls, int size) {
    svg.append("<text");
    svg.append(cls);
    put_f2(svg, " x=\"", cx);
    put_f2(svg, "\" y=\"", cy);
    svg.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"");
    text::append_int(svg, size);
    svg.push_back('"');
  };
  const bool tall = r.h > 36;
  open_text("", fs);
  svg.append(" font-weight=\"600\" fill=\"");
  svg.append(color);
  svg.append(tall ? "\" dy=\"-0.3em\" pointer-events=\"none\">" : "\" dy=\"0.35em\" pointer-events=\"none\">");
  // cut to its tile's width too (its card holds it whole)
  append_fitted_name(svg, L.labels[L.kept[k]], fs, r.w - 4.0, n, true);
  svg.append("</text>");
  if (tall && show_pct) {
    open_text(" class=\"zk-val\"", fs - 1);
    svg.append(" fill=\"");
    svg.append(color);
    put_f2(svg, faded ? "\" opacity=\"0.78\" dy=\"1.0em\" pointer-events=\"none\">" : "\" dy=\"1.0em\" pointer-events=\"none\">",
           tile_pct(L, k));
    svg.append("%</text>");
  }
}

void write_group_frames(std::string& svg, const TreemapLayout& L, double width, double height) {
  if (!L.grouped) return;
  // A title is written inside the page and clear of those before it and of
  // every tile's name (a frame reaches past its tiles into the gap beside
  // the group above); the others are left to their tiles' cards, which name
  // the group.
  LabelRoom room;
  for (std::size_t k = 0; k < L.tiles.size(); ++k) {
    const TextBox name = tile_label_box(L, k);
    if (name.right > name.left) room.hold(name.left, name.top, name.right, name.bottom);
  }
  for (const TreemapGroup& g : L.groups) {
    // a group less than half a pixel across has its tiles left out: no frame either
    if (!(g.rect.w >= 0.5) || !(g.rect.h >= 0.5)) continue;
    const TreemapRect f{g.rect.x - 8, g.rect.y - 22, g.rect.w + 16, g.rect.h + 30};
    if (!(f.w >= 4) || !(f.h >= 4)) continue;
    auto it = L.group_colors.find(g.name);
    const std::uint32_t c = it == L.group_colors.end() ? L.palette[0] : it->second;
    svg.append("<rect");
    write_rect_attrs(svg, f.x, f.y, f.w, f.h);
    text::put_hex(svg, " rx=\"6\" fill=\"", c);
    text::put_hex(svg, "\" fill-opacity=\"0.10\" stroke=\"", c);
    svg.append("\" stroke-width=\"1.4\"/>");
    const double tx = f.x + 10, ty = f.y + 14, tw = name_text_width(g.name, 11.0, true);
    if (!(tx >= 0) || !(ty - 0.8 * 11 >= 0) || !(tx + tw <= width) || !(ty + 0.25 * 11 <= height) ||
        !room.take(tx, ty - 0.8 * 11, tx + tw, ty + 0.25 * 11))
      continue;
    put_f2(svg, "<text x=\"", f.x + 10);
    put_f2(svg, "\" y=\"", f.y + 14);
    // the group's own colour where it reads on its tinted frame, else that colour moved toward the ink rule's
    const std::uint32_t ink = hued_ink_on_last_shape(svg, c);
    text::put_hex(svg, "\" font-family=\"Arial,sans-serif\" font-size=\"11\" font-weight=\"700\" fill=\"", ink);
    svg.append("\" pointer-events=\"none\">");
    text::push_xml_escaped(svg, g.name);
    svg.append("</text>");
  }
}

namespace {

// The badge's pill width for its label, and its top-left corner on the tile.
struct BadgePlace {
  double x, y, w;
};

// "▲ 12.5%" / "▼ 3.0%"
std::string badge_label(double pct) {
  std::string label = !(pct < 0) ? "\u25B2 " : "\u25BC ";
  append_quotient_one_decimal(label, std::fabs(pct), 0.0, 0.0, 100.0);
  label.push_back('%');
  return label;
}

BadgePlace badge_place(const TreemapRect& r, std::string_view label) {
  std::size_t m = 0;
  for (unsigned char ch : label) m += (ch & 0xC0) != 0x80;
  const double pw = std::min(r.w - 8, 5.6 * double(m) + 10);
  return {r.x + r.w - pw - 4, r.y + 4, pw};
}

}  // namespace

void write_change_badge(std::string& svg, const TreemapLayout& L, std::size_t k, double value, double c) {
  const TreemapRect& r = L.tiles[k];
  if (!(r.h > 30) || !(r.w > 46) || c == 0 || !std::isfinite(c)) return;
  const double pct = (value - c) / std::fabs(c) * 100;
  if (!std::isfinite(pct)) return;
  const std::string label = badge_label(pct);
  // a badge that would cover the tile's name is left to the tile's card
  const BadgePlace b = badge_place(r, label);
  const TextBox name = tile_label_box(L, k);
  if (name.right > name.left && b.x < name.right && name.left < b.x + b.w && b.y < name.bottom && name.top < b.y + 15)
    return;
  write_change_badge(svg, r, value, c);
}

void write_change_badge(std::string& svg, const TreemapRect& r, double value, double c) {
  if (!(r.h > 30) || !(r.w > 46) || c == 0 || !std::isfinite(c)) return;
  const double pct = (value - c) / std::fabs(c) * 100;
  if (!std::isfinite(pct)) return;  // a vanishing comparison gives no readable change
  const bool up = !(pct < 0);
  const std::string label = badge_label(pct);
  const BadgePlace b = badge_place(r, label);
  const double pw = b.w, bx = b.x, by = b.y;
  put_f2(svg, "<rect class=\"zk-val\" x=\"", bx);
  put_f2(svg, "\" y=\"", by);
  put_f2(svg, "\" width=\"", pw);
  svg.append(up ? "\" height=\"15\" rx=\"7\" fill=\"#10B981\" opacity=\"0.92\"/>"
                : "\" height=\"15\" rx=\"7\" fill=\"#EF4444\" opacity=\"0.92\"/>");
  put_f2(svg, "<text class=\"zk-val\" x=\"", bx + pw / 2);
  put_f2(svg, "\" y=\"", by + 11);
  const std::string_view ink = ink_on_last_shape(svg, "#fff");
  svg.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"9\" font-weight=\"700\" fill=\"");
  svg.append(ink).append("\">");
  svg.append(label);
  svg.append("</text>");
}

namespace {

// Tile k's tooltip is the slot of its own input item, so slots follow their
// items through sorting and dropped values; an item without a slot gets the
// rows the page would build from the tile's attributes.
std::vector<HoverSlot> tile_slots(const TreemapSpec& spec, const TreemapLayout& L) {
  std::vector<HoverSlot> slots;
  if (spec.hover.empty()) return slots;
  slots.reserve(L.kept.size());
  for (std::size_t k = 0; k < L.kept.size(); ++k) {
    const std::size_t item = L.order[L.kept[k]];
    if (item < spec.hover.size()) {
      slots.push_back(spec.hover[item]);
      continue;
    }
    HoverSlot s;
    s.title = L.labels[L.kept[k]];
    s.kv.emplace_back("Valeur", text::value_text(L.kept_values[k]));
    std::string pct = text::two_decimals(tile_pct(L, k));
    pct.push_back('%');
    s.kv.emplace_back("Pct", std::move(pct));
    if (L.grouped) s.kv.emplace_back("Group", L.parents[L.kept[k]]);
    slots.push_back(std::move(s));
  }
  return slots;
}

}  // namespace

void draw_treemap(std::string& out, const TreemapSpec& spec, const TreemapLook& look, const TreemapPrep& before,
                  const TreemapTileFn& paint, const TreemapTileFn& after) {
  out.clear();
  auto layout = treemap_layout(spec, look.group_padding);
  if (!layout) return;
  TreemapLayout& L = *layout;
  const std::size_t n = L.kept.size();
  // The tooltips are read from the layout after the tiles (the painters may
  // change it): their room is an estimate.
  constexpr std::size_t kHoverPerTile = 160;
  PlotFrame page = open_svg_page(spec.title, 2048 + n * look.bytes_per_tile, spec.hover.empty() ? 0 : n * kHoverPerTile);
  std::string& svg = page.out;
  write_svg_open_titled(svg, spec, 24);
  if (before) before(svg, L);
  std::size_t small = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const TreemapRect& r = L.tiles[k];
    if (!(r.w >= 0.5) || !(r.h >= 0.5)) {
      ++small;
      continue;
    }
    {
      text::Room w(svg, 5 + tile_data_attrs_most(L, k) + kRectAttrsMost);
      char* p = text::write_lit(w.p, "<rect");
      p = raw_tile_data_attrs(p, L, k);
      w.p = raw_rect_attrs(p, r);
    }
    paint(svg, L, k);
    write_tile_label(svg, L, k, look.text_color, spec.show_text);
    if (after) after(svg, L, k);
  }
  say_small_marks("treemap", small, n, "tiles", "are less than half a pixel across and are left out");
  constexpr std::string_view kKeys[] = {"Pct", "Group"};
  out = close_svg_with_tail(std::move(page), html::hover_data_json(tile_slots(spec, L)), kKeys);
}

}  // namespace korv::plot
