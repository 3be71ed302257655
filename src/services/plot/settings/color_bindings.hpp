#pragma once
// Process-wide label-to-colour bindings, written into finished pages as a
// recolouring script; and the 3D configuration patch of a page.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korv::settings {

struct ColorBinding {
  std::string label;
  std::uint32_t color;
};

// Merges in order: a known label keeps its place and takes the new colour.
void bind_colors(std::vector<ColorBinding> bindings);
void clear_color_bindings();
std::vector<ColorBinding> color_bindings_snapshot();
// Absent when the lock is poisoned.
std::optional<std::vector<ColorBinding>> try_color_bindings_snapshot();

// A colour text: leading "#"s dropped, up to 32 bits of hex; 0 when unreadable.
std::uint32_t parse_color_text(std::string_view s);

std::string inject_color_bindings(std::string page);
// The recolouring script of these bindings before </body> (deep); the page
// unchanged for an empty list.
std::string inject_color_bindings_list(std::string page, const std::vector<ColorBinding>& list);
std::string inject_3d_config(std::string page, std::string_view patch);

// For tests of the broken-lock path.
void poison_color_bindings_for_test();

}  // namespace korv::settings
