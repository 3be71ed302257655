#pragma once
// What every gauge dial shares: the geometry with its colour bands, the SVG
// root and the arc, readout, caption and scale-label writers.
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/gauge/gauge_record.hpp"

namespace korv::plot {

inline constexpr double GAUGE_PI = 3.141592653589793;

struct GaugeBand {
  double start = 0.0;  // fraction of the scale where the band begins
  std::uint32_t colour = 0;
};

struct GaugeGeometry {
  std::vector<GaugeBand> bands;
  double span = 1e-9;
  double fraction = 0.0;  // 0 when the value is missing
  bool has_value = true;   // false: no arc, needle or readout
  double comparison_fraction = 0.0;
  double cx = 0.0;
  double cy = 0.0;
  double radius = 0.0;
  double thickness = 0.0;
};

GaugeGeometry gauge_geometry(const GaugeSpec& spec, double centre_factor, double radius_factor);

// Colour of the last band whose start is at or below f (bounds belong to the
// upper band).
std::uint32_t gauge_band_colour(const std::vector<GaugeBand>& bands, double f) noexcept;

// The point at angle a (radians, counter-clockwise, y up) and distance d.
inline double gauge_px(double cx, double d, double a) noexcept { return cx + d * std::cos(a); }
inline double gauge_py(double cy, double d, double a) noexcept { return cy - d * std::sin(a); }

void write_gauge_svg_root(std::string& svg, const GaugeSpec& spec);
// An upper bound of a dial's SVG: its marks, the title and the caption
// (escaped, each character at most six bytes).
inline std::size_t gauge_svg_bytes(const GaugeSpec& spec) noexcept {
  return 8192 + 6 * (spec.title.size() + spec.caption.size());
}
void write_gauge_arc(std::string& svg, double cx, double cy, double r, double a0, double a1, std::uint32_t colour,
                     double width, double opacity);
void write_gauge_value(std::string& svg, const GaugeSpec& spec, double x, double y, unsigned font_size);
void write_gauge_caption(std::string& svg, std::string_view text, double x, double y);
// The needle from the centre to `length` at angle `theta`, `tail` its stroke
// attributes; none without a value.
void write_gauge_needle(std::string& svg, const GaugeGeometry& g, double theta, double length, std::string_view tail);
void write_gauge_scale_labels(std::string& svg, const GaugeSpec& spec, const GaugeGeometry& geo);

// Readout forms: fixed notation, correctly rounded, ties to even, "-" kept
// on negatives that round to zero.
void append_one_decimal(std::string& out, double v);
void append_no_decimal(std::string& out, double v);
// The decimals from which a readout of v shows its value's own digits: at
// least `decimals`, more while the text would be another number whose last
// digit is coarser than a tenth of v (0.8 on a 0-100 dial reads "0.8", not
// "1"); v itself where it is whole.
int own_decimals(double v, int decimals);
// v with own_decimals(v, least) decimals.
void append_own_decimals(std::string& out, double v, int least);
// A readout of v on the gauge's dial: v's own decimals, at least `least`
// (the readout's usual form) and at most those the dial's span asks for
// where it is 10 or less (a 0-1 dial reads 0.72, a 0-100 one keeps its form),
// trailing zeros past `least` dropped, and more where those would not show
// v's own digits (own_decimals); the compact label where that does
// not fit `room`.
void append_gauge_readout(std::string& out, const GaugeSpec& spec, double v, int least, double font_px, bool bold,
                          double room);
// The texts of dial labels at `values`, centred at xs, in one form that
// tells them apart (whole numbers on a 0-100 dial, "0.25" on a 0-1 one).
AxisTickTexts gauge_label_texts(std::span<const double> values, std::span<const double> xs, double font_px);
// A dial label: the text of label k, at its anchor and size.
void write_gauge_label(std::string& svg, double x, double y, std::string_view fill, const AxisTickTexts& texts,
                       std::size_t k);
// v with `decimals` decimals where that fits `room` pixels at font_px; else
// the shared compact label (k..T, then the exponent form), which keeps a
// huge value inside the dial.
void append_gauge_number(std::string& out, double v, int decimals, double font_px, bool bold, double room);
// The room of a text centred at x in a page `width` wide.
inline double gauge_centred_room(double x, double width) noexcept { return 2.0 * std::fmin(x, width - x) - 4.0; }

}  // namespace korv::plot
