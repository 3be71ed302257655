#pragma once
// Theme effects: a chart's `theme` word restyles the finished page with SVG
// lighting, texture and glow filters on its data marks (SVG pages) or a
// coloured shadow and canvas filter (3D pages).
#include <cstdint>
#include <string>
#include <string_view>

namespace korv::plot {

enum class ThemeEffect : std::uint8_t {
  None = 0,
  Deluxe = 1,
  Prism = 2,
  Aurora = 3,
  Inferno = 4,
  Frost = 5,
  Glow = 6,
  Glass = 7,
  Neon = 8,
  Cosmic = 9,
};

// One "fr_", "en_", "fr-" or "en-" prefix is dropped, then the word is matched
// exactly; words outside the table give None.
ThemeEffect theme_effect_id(std::string_view theme) noexcept;
// The canonical name, used in the class "zk-t-<name>" and the filter ids.
std::string_view theme_effect_name(ThemeEffect effect) noexcept;
// The CSS filter functions an SVG page's marks take after the effect's filter.
std::string_view theme_mark_tail(ThemeEffect effect) noexcept;

// The page restyled by the theme word; None leaves it as it is. Pages nested
// in srcdoc attributes are not visited. Each data mark takes the filters by
// a rule of its own, or, where the marks' filters would paint past
// theme::kPaintBudget, each group of them does (theme_groups.hpp).
std::string apply_theme_effect(std::string page, std::string_view theme);

}  // namespace korv::plot
