#include "services/plot/statistical/theme/theme_effect.hpp"

#include <array>
#include <vector>

#include "services/plot/html/hover/page.hpp"
#include "services/plot/html/hover/transform.hpp"
#include "services/plot/html/page_script.hpp"
#include "services/plot/statistical/theme/theme_filters.hpp"
#include "services/plot/statistical/theme/theme_groups.hpp"

namespace korv::plot {
namespace {

struct ThemeWord {
  std::string_view word;
  ThemeEffect effect;
};
constexpr std::array<ThemeWord, 37> kWords{{
    {"none", ThemeEffect::None},          {"default", ThemeEffect::None},      {"standard", ThemeEffect::None},
    {"light", ThemeEffect::None},         {"dark", ThemeEffect::Deluxe},       {"retro", ThemeEffect::Deluxe},
    {"deluxe", ThemeEffect::Deluxe},      {"premium", ThemeEffect::Deluxe},    {"prism", ThemeEffect::Prism},
    {"crystal", ThemeEffect::Prism},      {"rainbow", ThemeEffect::Prism},     {"aurora", ThemeEffect::Aurora},
    {"borealis", ThemeEffect::Aurora},    {"fire", ThemeEffect::Inferno},      {"lava", ThemeEffect::Inferno},
    {"ember", ThemeEffect::Inferno},      {"inferno", ThemeEffect::Inferno},   {"volcanic", ThemeEffect::Inferno},
    {"ice", ThemeEffect::Frost},          {"frost", ThemeEffect::Frost},       {"arctic", ThemeEffect::Frost},
    {"winter", ThemeEffect::Frost},       {"blizzard", ThemeEffect::Frost},    {"glow", ThemeEffect::Glow},
    {"halo", ThemeEffect::Glow},          {"glass", ThemeEffect::Glass},       {"frosted", ThemeEffect::Glass},
    {"translucent", ThemeEffect::Glass},  {"neon", ThemeEffect::Neon},         {"neon_light", ThemeEffect::Neon},
    {"cyberpunk", ThemeEffect::Neon},     {"vaporwave", ThemeEffect::Neon},    {"space", ThemeEffect::Cosmic},
    {"cosmic", ThemeEffect::Cosmic},      {"nebula", ThemeEffect::Cosmic},     {"galaxy", ThemeEffect::Cosmic},
    {"universe", ThemeEffect::Cosmic},
}};

struct ThemeStyle {
  std::string_view name;
  std::string_view container_shadow;  // 3D pages
  std::string_view canvas_filter;     // 3D pages
  std::string_view mark_tail;         // SVG pages, after the filter reference
};
constexpr std::array<ThemeStyle, 10> kStyles{{
    {"none", "", "", ""},
    {"deluxe", "0 0 0 1px rgba(0,200,255,0.18),0 0 60px rgba(0,180,255,0.5),0 0 120px rgba(0,80,200,0.25)",
     "saturate(1.9) hue-rotate(-20deg) brightness(0.92)",
     "saturate(1.3) brightness(1.05) drop-shadow(0 0 8px rgba(0,200,255,0.5))"},
    {"prism", "0 0 0 1px rgba(200,80,255,0.18),0 0 55px rgba(180,60,255,0.55)",
     "saturate(2.2) contrast(1.08) hue-rotate(30deg) brightness(0.9)",
     "saturate(2) brightness(1.05) drop-shadow(0 0 6px rgba(200,80,255,0.45))"},
    {"aurora", "0 0 0 1px rgba(80,170,255,0.16),0 0 50px rgba(80,160,255,0.5),0 0 100px rgba(40,80,200,0.22)",
     "saturate(1.5) hue-rotate(195deg) brightness(1.0)", "brightness(1.04) drop-shadow(0 0 6px rgba(80,170,255,0.4))"},
    {"inferno", "0 0 0 1px rgba(200,50,0,0.22),0 0 55px rgba(180,40,0,0.6),0 0 110px rgba(100,15,0,0.3)",
     "sepia(0.85) saturate(3.5) hue-rotate(-15deg) brightness(0.82)",
     "brightness(1.04) drop-shadow(0 0 5px rgba(160,40,0,0.45))"},
    {"frost", "0 0 0 1px rgba(120,210,255,0.2),0 0 60px rgba(100,200,255,0.55),0 0 120px rgba(50,130,220,0.28)",
     "saturate(1.5) hue-rotate(185deg) brightness(1.08)",
     "brightness(1.06) drop-shadow(0 0 7px rgba(100,200,255,0.45))"},
    {"glow", "0 0 0 1px rgba(255,255,255,0.1),0 0 40px rgba(255,255,255,0.35)", "saturate(1.2) brightness(1.05)",
     "brightness(1.08) drop-shadow(0 0 6px currentColor)"},
    {"glass", "0 0 0 1px rgba(255,255,255,0.25),0 8px 32px rgba(0,0,0,0.12)",
     "saturate(1.05) brightness(1.03) contrast(1.02)",
     "brightness(1.05) saturate(1.05) drop-shadow(0 2px 6px rgba(0,0,0,0.15))"},
    {"neon", "0 0 0 1px rgba(255,255,255,0.3),0 0 20px currentColor,0 0 60px rgba(255,0,180,0.4)",
     "saturate(2.8) contrast(1.15) brightness(1.1)",
     "saturate(2.6) brightness(1.15) drop-shadow(0 0 3px #fff) drop-shadow(0 0 10px currentColor)"},
    {"cosmic",
     "0 0 0 1px rgba(255,255,255,0.28),0 0 30px rgba(180,120,255,0.55),0 0 70px rgba(120,60,220,0.5),0 0 140px "
     "rgba(60,20,140,0.3)",
     "saturate(1.9) hue-rotate(-8deg) brightness(0.96) contrast(1.12)",
     "saturate(1.6) brightness(1.04) drop-shadow(0 0 2px #fff) drop-shadow(0 0 9px rgba(170,110,255,0.55))"},
}};

constexpr std::array<std::string_view, 10> kShapeSelectors{
    "svg circle[data-idx]",    "svg ellipse[data-idx]",      "svg path[data-idx]",       "svg polygon[data-idx]",
    "svg polyline[data-idx]",  "svg circle[data-series]",    "svg path[data-series]",    "svg g[data-series] polygon",
    "svg g[data-series] path", "svg g[data-series] circle",
};

// Filter references of the styled bar renderers that take the theme's filter.
constexpr std::array<std::string_view, 2> kRedirected{"dlxgf)\"", "prsf)\""};

bool is_space(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// An attribute starts after white space; "data-id" or "grid" do not count.
bool attribute_at(std::string_view page, std::size_t at) noexcept { return at > 0 && is_space(page[at - 1]); }

// The id ends up in a style rule and in filter ids: only plain id characters.
bool plain_id(std::string_view id) noexcept {
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Value of the first id attribute that starts with "zk"; empty when none.
std::string_view chart_id(std::string_view page) noexcept {
  constexpr std::string_view key = "id=\"zk";
  for (std::size_t at = html::find_text(page, key); at != std::string_view::npos;
       at = html::find_text(page, key, at + 1)) {
    if (!attribute_at(page, at)) continue;
    const std::size_t start = at + 4;
    const std::size_t q = page.find('"', start);
    if (q == std::string_view::npos) return {};
    const std::string_view id = page.substr(start, q - start);
    return plain_id(id) ? id : std::string_view{};
  }
  return {};
}

// Whether the page's first data mark is a bar (a rect with data-idx).
bool bar_marks(std::string_view page) noexcept {
  constexpr std::string_view key = "data-idx=\"";
  for (std::size_t at = html::find_text(page, key); at != std::string_view::npos;
       at = html::find_text(page, key, at + 1)) {
    if (!attribute_at(page, at)) continue;
    const std::size_t open = page.rfind('<', at);
    return open != std::string_view::npos && page.substr(open).starts_with("<rect");
  }
  return false;
}

std::string apply_3d(std::string page, const ThemeStyle& s) {
  std::string rule;
  rule.reserve(200);
  rule.append("body{}.c3w{box-shadow:")
      .append(s.container_shadow)
      .append("!important}.c3w canvas{filter:")
      .append(s.canvas_filter)
      .append("!important}</style>");
  return html::replace_first(std::move(page), "</style>", rule);
}

// The rules that give each data mark the filter chain: the shape filter F
// to every mark but bars, the bar filter FB to rects.
void append_mark_rules(std::string& head, std::string_view name, std::string_view f, std::string_view fb,
                       std::string_view tail) {
  for (std::size_t i = 0; i < kShapeSelectors.size(); ++i) {
    if (i) head.push_back(',');
    head.append(".zk-t-").append(name).push_back(' ');
    head.append(kShapeSelectors[i]);
  }
  head.append("{filter:url(#").append(f).append(") ").append(tail).append("!important}");
  head.append(".zk-t-").append(name).append(" svg rect[data-idx]{filter:url(#");
  head.append(fb).append(") ").append(tail).append("!important}");
}

// The same chains given once to each group of marks (theme::ThemedMarks).
void append_group_rules(std::string& head, std::string_view name, std::string_view f, std::string_view fb,
                        std::string_view tail) {
  head.append(".zk-t-").append(name).append(" svg g.").append(theme::kShapeGroupClass).append("{filter:url(#");
  head.append(f).append(") ").append(tail).append("!important}");
  head.append(".zk-t-").append(name).append(" svg g.").append(theme::kBarGroupClass).append("{filter:url(#");
  head.append(fb).append(") ").append(tail).append("!important}");
}

std::string apply_svg(std::string page, ThemeEffect effect, const ThemeStyle& s) {
  const std::string_view found = chart_id(page);
  const std::string_view id = found.empty() ? std::string_view("zk-0") : found;
  std::string_view suffix = id;
  while (suffix.starts_with("zk")) suffix.remove_prefix(2);

  std::string cls_attr;
  cls_attr.append(" class=\"zk-t-").append(s.name).push_back('"');
  std::string f;
  f.append(s.name).append("-").append(suffix);
  std::string fb = f + "-f";

  // Where a filter a mark would paint more than the page's budget, the
  // chains go to the groups that hold the marks.
  std::string grouped;
  bool made_still = false;  // its head made still here: its script follows
  theme::RegionMargin least;
  {
    const theme::FilterCost cost = theme::filter_cost(effect);
    const theme::ThemedMarks marks(page, found, cost.reach);
    if (marks.by_group(cost)) {
      grouped = marks.grouped(16384, cost);
      // A mark that moves (an entrance, a hover transition) is drawn on a
      // layer of its own, which makes its group's filter one the compositor
      // runs again on every frame the page changes under it (a card shown
      // over the plot runs it once more); still marks leave the filtered
      // group in the raster, drawn once. The page draws still as a page of
      // many marks does: its head here, its script with the other splices.
      made_still = !html::is_still_page(grouped) && html::still_head(grouped);
      // each group's region holds what its filter paints past its marks
      least.fit = true;
      least.x = marks.least_group_width() > 0 ? cost.spread / marks.least_group_width() : -1;
      least.y = marks.least_group_height() > 0 ? cost.spread / marks.least_group_height() : -1;
    } else {
      // each mark's region holds what its filter paints past it
      if (marks.least_width() > 0) least.x = cost.spread / marks.least_width();
      if (marks.least_height() > 0) least.y = cost.spread / marks.least_height();
    }
  }
  const bool by_group = !grouped.empty();
  const std::string_view src = by_group ? std::string_view(grouped) : std::string_view(page);

  std::string head;
  head.reserve(1200);
  head.append("</title><style>");
  if (by_group) append_group_rules(head, s.name, f, fb, s.mark_tail);
  else append_mark_rules(head, s.name, f, fb, s.mark_tail);
  // A key's swatch is drawn as its marks are: with the bar filter where the
  // data marks are bars.
  head.append(".zk-t-").append(s.name).append(" svg .zk-leg-sw,.zk-t-").append(s.name);
  head.append(" svg g[data-legend] rect{filter:url(#").append(bar_marks(src) ? fb : f).append(") ");
  head.append(s.mark_tail).append("!important}</style>");

  std::string defs;
  defs.reserve(8192);
  defs.append("<defs>");
  theme::append_theme_filters(defs, effect, f, fb, least);
  defs.append("</defs></svg>");

  std::string redirect;
  redirect.append("filter=\"url(#").append(f).append(")\"");

  std::vector<html::Splice> splices;
  splices.reserve(8);
  if (!found.empty()) {
    std::string key;
    key.append("id=\"").append(found).push_back('"');
    for (std::size_t at = html::find_text(src, key); at != std::string_view::npos;
         at = html::find_text(src, key, at + key.size()))
      if (attribute_at(src, at)) splices.push_back({at + key.size(), 0, cls_attr});
  }
  if (const std::size_t at = html::find_text(src, "</title>"); at != std::string_view::npos)
    splices.push_back({at, 8, head});
  if (const std::size_t at = html::find_text(src, "</svg>"); at != std::string_view::npos)
    splices.push_back({at, 6, defs});
  // One scan for both references.
  constexpr std::string_view ref = "filter=\"url(#";
  for (std::size_t at = html::find_text(src, ref); at != std::string_view::npos;
       at = html::find_text(src, ref, at + ref.size())) {
    if (!attribute_at(src, at)) continue;
    const std::string_view rest = src.substr(at + ref.size());
    for (std::string_view name : kRedirected)
      if (rest.starts_with(name)) splices.push_back({at, ref.size() + name.size(), redirect});
  }
  if (made_still) {
    const std::string_view script = html::page_script();
    if (const std::size_t at = html::find_text(src, script); at != std::string_view::npos)
      splices.push_back({at, script.size(), html::still_page_script()});
  }
  if (by_group) {
    // the page ink script, where the page has one, reads the groups' filters
    constexpr std::string_view open = "<script>function zkPageInk(U){";
    const std::size_t at = html::find_text(src, open);
    if (at != std::string_view::npos && src.substr(at + 8).starts_with(html::kPageInkJs))
      splices.push_back({at + 8, html::kPageInkJs.size(), html::page_ink_grouped_js()});
    return html::apply_splices_in_place(std::move(grouped), splices);
  }
  return html::apply_splices(page, splices);
}

}  // namespace

ThemeEffect theme_effect_id(std::string_view theme) noexcept {
  if (theme.size() >= 3 && (theme.starts_with("fr_") || theme.starts_with("en_") || theme.starts_with("fr-") ||
                            theme.starts_with("en-")))
    theme.remove_prefix(3);
  for (const ThemeWord& w : kWords)
    if (w.word == theme) return w.effect;
  return ThemeEffect::None;
}

std::string_view theme_effect_name(ThemeEffect effect) noexcept {
  const auto i = static_cast<std::size_t>(effect);
  return i < kStyles.size() ? kStyles[i].name : kStyles[0].name;
}

std::string_view theme_mark_tail(ThemeEffect effect) noexcept {
  const auto i = static_cast<std::size_t>(effect);
  return i < kStyles.size() ? kStyles[i].mark_tail : kStyles[0].mark_tail;
}

std::string apply_theme_effect(std::string page, std::string_view theme) {
  const ThemeEffect effect = theme_effect_id(theme);
  if (effect == ThemeEffect::None) return page;
  const ThemeStyle& s = kStyles[static_cast<std::size_t>(effect)];
  if (html::find_text(page, "class=\"c3w\"") != std::string::npos) return apply_3d(std::move(page), s);
  return apply_svg(std::move(page), effect, s);
}

}  // namespace korv::plot
