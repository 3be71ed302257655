#pragma once
// Scene style words of the 3D pages: the chart's own drawing ("default") or
// one of the four resampled bar fields, and their bilingual descriptions.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/registry/registry.hpp"

namespace korv::plot {

enum class Bar3dStyle : std::uint8_t { default_ = 0, terrain = 1, tower = 2, radial = 3, podium = 4 };

// One leading "fr_", "en_", "fr-" or "en-" is dropped, then the word is
// matched exactly; anything else is the default style.
std::uint8_t parse_bar3d_style(std::string_view word) noexcept;
// "default", "terrain", "tower", "radial" or "podium"; out of range: "default".
std::string_view bar3d_style_key(std::uint8_t style) noexcept;
// The key of the parsed word, the form the 3D page builders pass on.
inline std::string_view bar3d_style_of(std::string_view word) noexcept { return bar3d_style_key(parse_bar3d_style(word)); }

struct SceneStyleRow {
  std::string_view key;
  std::string_view aliases[2];
};
std::span<const SceneStyleRow> scene_style_table() noexcept;

struct Bar3dStyleDoc {
  std::string_view name, en, fr;
};
inline constinit reg::List<Bar3dStyleDoc> bar3d_style_docs{};
const Bar3dStyleDoc* find_bar3d_style_doc(std::string_view name) noexcept;

// {"default":"default","scenes":[{"aliases":[..],"en":..,"fr":..,"key":..},..]}, keys sorted
std::string scenes3d_json();

}  // namespace korv::plot
