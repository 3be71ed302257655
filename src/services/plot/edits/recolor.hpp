#pragma once
// Series recolouring: the hexadecimal fill and stroke colours of the marks
// that carry data-series, swapped for palette colours or one colour.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korv::methods {

// (series number, colour text) in series order; each pair once, equal
// numbers in order of first appearance.
std::vector<std::pair<std::uint64_t, std::string>> recolor_series(std::string_view page);

// Every whole occurrence of `from` (not the start of a longer colour or
// name) replaced by `to`.
std::string replace_colour_token(std::string_view page, std::string_view from, std::string_view to);

std::string recolor_palette(std::string page, const std::vector<std::uint64_t>& colors);
std::string recolor_single(std::string page, std::string_view color);

}  // namespace korv::methods
