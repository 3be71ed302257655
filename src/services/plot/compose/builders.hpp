#pragma once
// Builders of the composition methods: each takes the receiver's page text
// (and the other chart's page where there is one) and returns the new page.
// They never fail; a page without the place an edit needs comes back as it
// was. Texts from the caller that land in markup attributes (blend modes,
// colours, image addresses) are attribute-escaped.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korv::methods::compose {

// Polygon masks have at most this many sides: more is a circle on screen and
// would only grow the page.
inline constexpr std::uint64_t kMaxPolygonSides = 10000;

std::string compose_overlay(std::string page, std::string_view other, std::optional<std::string_view> blend);
std::string compose_mask_circle(std::string page, std::optional<double> cx, std::optional<double> cy,
                                std::optional<double> r);
std::string compose_mask_poly(std::string page, std::uint64_t sides, double rotation);
std::string compose_stamp(std::string page, std::string_view text, double x, double y, double size,
                          std::string_view color, double opacity);
std::string compose_flourish(std::string page, double density, std::uint64_t seed,
                             std::optional<std::string_view> color);
std::string compose_image_bg(std::string page, std::string_view url, double opacity);
std::string compose_morph_bg(std::string page, std::string_view from_color, std::string_view to_color,
                             double duration);
std::string compose_hstack(std::string_view page, std::string_view other, std::int32_t gap);
std::string compose_vstack(std::string_view page, std::string_view other, std::int32_t gap);

// The decimal number a whole attribute value holds (optional sign, digits,
// fraction, exponent, "inf", "NaN"); absent for anything else.
std::optional<double> read_number(std::string_view s);

}  // namespace korv::methods::compose
