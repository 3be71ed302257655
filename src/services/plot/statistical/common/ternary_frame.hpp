#pragma once
// The fixed parts of a ternary chart: svg root and title, the triangular
// grid, the outline and the corner labels.
#include <cstdint>
#include <string>
#include <string_view>

namespace korv::plot {

struct TernaryFrame {
  double left = 0;  // x of the bottom-left vertex
  double base = 0;  // y of the base line
  double side = 0;  // side length
};

inline constexpr double TERNARY_H = 0.8660254037844386;

// The triangle of a width x height chart, centred: its apex below the
// title (when there is one) and, when there is a top corner label, low
// enough that the label stands between the two.
TernaryFrame place_ternary_frame(double width, double height, bool titled, bool top_label) noexcept;

// a + b + c, which the parts' shares are taken of: where it passes the
// largest double the parts are moved into units of a power of two first
// (their shares unchanged, exactly); a sum not above 0 is taken as 1e-12.
double ternary_total(double& a, double& b, double& c) noexcept;

// (a, b, c) to pixels: a towards the top, b bottom-right, c bottom-left.
void ternary_point(const TernaryFrame& f, double a, double b, double c, double& x, double& y) noexcept;

void write_ternary_svg_open(std::string& svg, std::string_view title, std::int32_t width, std::int32_t height);
void write_ternary_grid(std::string& svg, const TernaryFrame& f);
void write_ternary_outline(std::string& svg, const TernaryFrame& f);
void write_ternary_corner_labels(std::string& svg, const TernaryFrame& f, std::string_view top,
                                 std::string_view right, std::string_view left);

}  // namespace korv::plot
