// Stacked and segmented bullets: three fixed qualitative bands under a
// narrower measure bar, with a target marker overhanging the bands.
#include <array>
#include <string_view>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/bullet/bullet_inline.hpp"
#include "services/plot/statistical/bullet/common/bullet_pieces.hpp"

namespace korv::plot {
namespace {

using I = std::int64_t;

// Draws one bullet row in either of two looks that share the same layout code and differ only in a
// constant style record. The row writers at the end pick a style and pass it to the common
// routine, which centres the bands and the bar in the row and paints bands, bar, target marker and
// texts in that order. Later marks cover earlier ones, so the order matters.
struct Band {
  double end;               // fraction of the plot width
  std::string_view tail;    // fill (and corner) after the height
};

// Both heights are fractions of the row height, while overhang is in pixels.
struct BandStyle {
  double band_height;
  double measure_height;
  std::array<Band, 3> bands;
  bool gapped;  // 1 px inset at the plot ends, 2 px between bands
  std::uint32_t measure_colour;
  std::int32_t overhang;
  std::string_view target_tail;
};

// Band ends are cumulative and must rise to 1.0: on a 500 px plot the bands meet at 200 and 375.
constexpr BandStyle kStacked{0.62, 0.34,
                             {{{0.4, "\" fill=\"#cbd5e1\"/>"},
                               {0.75, "\" fill=\"#e0e7ff\"/>"},
                               {1.0, "\" fill=\"#c7d2fe\"/>"}}},
                             false, 0x1E293B, 2, "\" stroke=\"#dc2626\" stroke-width=\"2.6\"/>"};

constexpr BandStyle kSegmented{0.6, 0.32,
                               {{{0.4, "\" fill=\"#fca5a5\" rx=\"3\"/>"},
                                 {0.75, "\" fill=\"#fcd34d\" rx=\"3\"/>"},
                                 {1.0, "\" fill=\"#86efac\" rx=\"3\"/>"}}},
                               true, 0x111827, 3, "\" stroke=\"#0f172a\" stroke-width=\"2.6\"/>"};

void banded_row(const BandStyle& s, std::string& svg, const BulletRows& rows, std::size_t i, double m,
                bool show_text) {
  const std::int32_t rh = rows.row_height;
  const std::int32_t bh = text::to_px(rh * s.band_height);
  const std::int32_t mh = text::to_px(rh * s.measure_height);
  const std::int32_t rt = bullet_row_top(rows, i);
  // Widening to 64 bits keeps the subtraction from overflowing. A 31 px band in a 50 px row starts
  // 9 px down, with the odd pixel left below.
  const std::int32_t bt = bullet_add(rt, (I{rh} - bh) / 2);
  const std::int32_t mt = bullet_add(rt, (I{rh} - mh) / 2);

  // Each band starts at the previous band's rounded end, so rounding opens no gap or overlap.
  I start = 0;
  for (const Band& b : s.bands) {
    const I end = text::to_px(b.end * rows.plot_width);
    if (s.gapped) {
      // With ends at 200 and 375, the first band covers 1 to 199 and the second 201 to 374. A band
      // too narrow for the inset is still 1 px wide.
      const I w = end - start - 2;
      bullet_rect(svg, bullet_sat(I{rows.left} + 1 + start), bt, w < 2 ? 1 : bullet_sat(w), bh, b.tail);
    } else {
      bullet_rect(svg, bullet_sat(I{rows.left} + start), bt, bullet_sat(end - start), bh, b.tail);
    }
    start = end;
  }
  const std::int32_t bar = bullet_px(rows.plot_width, rows.values[i], m);
  push_bullet_bar(svg, rows, i, rows.left, mt, bar, mh, s.measure_colour, 2, 0.92f);
  // A target that is zero, negative or NaN gets no marker.
  if (rows.targets[i] > 0.0) {
    const std::int32_t xt = bullet_add(rows.left, bullet_px(rows.plot_width, rows.targets[i], m));
    bullet_vline(svg, xt, bullet_add(bt, -s.overhang), bullet_sat(I{bt} + bh + s.overhang), s.target_tail);
  }
  push_bullet_label(svg, rows, i, mt, mh);
  if (show_text)
    push_bullet_value(svg, rows.values[i], bullet_add(I{rows.left} + bar, 5), bullet_add(I{mt} + mh / 2, 4));
}

// BulletRowWriter has no style parameter, so each style needs its own plain function.
void stacked_row(std::string& svg, const BulletRows& rows, std::size_t i, double m, bool show_text) {
  banded_row(kStacked, svg, rows, i, m, show_text);
}
void segmented_row(std::string& svg, const BulletRows& rows, std::size_t i, double m, bool show_text) {
  banded_row(kSegmented, svg, rows, i, m, show_text);
}

}  // namespace

// The extern declaration in the header gives this const object external linkage; without it the
// name would be local to this file.
const BulletInlineVariant BULLET_STACKED_ROWS{380, &stacked_row};
const BulletInlineVariant BULLET_SEGMENTED_ROWS{380, &segmented_row};

}  // namespace korv::plot
