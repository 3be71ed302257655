#pragma once
// The fast export page: bars on a 1200 by 600 view box and the data as a
// state object, with no script of its own.
#include <span>
#include <string>
#include <string_view>

namespace korv::plot {

// <svg viewBox="0 0 1200 600" ...> with one coloured bar per value standing
// on y = 550, the largest finite value (or 1) reaching y = 50; where values
// go below 0, the band from 50 to 550 holds them all, 0 on a tick inside it,
// and bars below 0 hang from it. A value that is not finite has a bar of
// height 0.
std::string fast_page_svg(std::span<const double> values);
inline constexpr double kFastPageColumns = 1200;  // the view box's width
// The page around the SVG and the state object.
std::string fast_page(std::string_view title, std::string_view svg, std::string_view state);

}  // namespace korv::plot
