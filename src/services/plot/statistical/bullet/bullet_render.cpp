// Variant dispatch of the bullet family and the row frame of the inline variants.
#include <algorithm>

#include "services/plot/statistical/bullet/bullet_inline.hpp"
#include "services/plot/statistical/bullet/common/bullet_pieces.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/reserve.hpp"

namespace korv::plot {
namespace {

// Writes the page for the variants that differ only in how one row is drawn: the rows, the byte
// reserve and the svg frame are set up here, and v supplies the row function and its bytes per
// row.
void render_inline(std::string& page, const BulletSpec& spec, const BulletInlineVariant& v) {
  std::optional<BulletRows> rows = build_bullet_rows(spec);
  // With no label and value pair there is nothing to draw, and the page comes back empty instead
  // of holding a bare frame.
  if (!rows) {
    page.clear();
    return;
  }
  // Each row writes its label twice: whole in data-lbl and cut as its text.
  const std::size_t base = 1024 + 6 * spec.title.size() + 2 * text_bytes(rows->labels);
  PlotFrame f = open_svg_in_page(spec.title, capped_reserve(base, v.bytes_per_row, rows->count),
                                 html::hover_data_json(spec.hover));
  std::string& svg = f.out;
  open_bullet_svg(svg, spec, rows->height);
  const bool show_text = spec.show_text;
  // The scale is worked out per row, so equal bar lengths in two rows can stand for different
  // values.
  for (std::size_t i = 0; i < rows->count; ++i) v.row(svg, *rows, i, bullet_scale_max(*rows, i), show_text);
  page = close_svg_in_page(std::move(f));
}

}  // namespace

// Thermo and progress write their own pages; a variant without a case of its own draws the basic
// rows.
void render_bullet(std::string& page, const BulletSpec& spec) {
  switch (spec.variant) {
    case BULLET_STACKED: render_inline(page, spec, BULLET_STACKED_ROWS); return;
    case BULLET_THERMO: render_bullet_thermo(page, spec); return;
    case BULLET_SEGMENTED: render_inline(page, spec, BULLET_SEGMENTED_ROWS); return;
    case BULLET_MINIMAL: render_inline(page, spec, BULLET_MINIMAL_ROWS); return;
    case BULLET_DOT: render_inline(page, spec, BULLET_DOT_ROWS); return;
    case BULLET_PROGRESS: render_bullet_progress(page, spec); return;
    case BULLET_COMPARE: render_inline(page, spec, BULLET_COMPARE_ROWS); return;
    default: render_inline(page, spec, BULLET_BASIC_ROWS); return;
  }
}

}  // namespace korv::plot
