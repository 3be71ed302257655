#pragma once
// The fast chart of the C interface: one SVG document with a title, six grid
// lines, two axes and the marks of the kind's registered SVG renderer.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korv::capi {

std::string build_fast_chart(std::int32_t kind, std::string_view title, std::span<const double> values);

}  // namespace korv::capi
