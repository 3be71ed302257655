#pragma once
// The fast chart of the C interface: one SVG document with a title, six grid
// lines, two axes, the marks of the kind's SVG renderer and the labels.
// Nothing for a kind without an SVG renderer that draws.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korv::capi {

std::optional<std::string> build_fast_chart(std::int32_t kind, std::string_view title,
                                            std::span<const std::string> labels, std::span<const double> values);

}  // namespace korv::capi
