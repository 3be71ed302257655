// The scatter main renderer: routes the record to the body of its variant.
#include "services/plot/statistical/scatter/scatter_record.hpp"

namespace korv::plot {

// Picks the renderer for a record, first by its variant byte and then, for basic, by which lists
// are filled. Each branch hands the same `out` and `spec` to one renderer, which does all the
// writing. A basic record with series goes to the wide form, ahead of any look at hue, style or
// colour values.
void render_scatter_variant(std::string& out, const ScatterSpec& spec) {
  switch (spec.variant) {
    case SCATTER_CATEGORICAL: return render_scatter_categorical(out, spec);
    case SCATTER_SYMBOLS: return render_scatter_symbols(out, spec);
    case SCATTER_LABELED: return render_scatter_labeled(out, spec);
    case SCATTER_REGRESSION: return render_scatter_regression(out, spec);
    case SCATTER_RESIDUAL: return render_scatter_residual(out, spec);
    case SCATTER_DUAL_STYLE: return render_scatter_dual_style(out, spec);
    case SCATTER_CONTINUOUS_HUE: return render_scatter_continuous_hue(out, spec);
    case SCATTER_FACET: return render_scatter_facet(out, spec);
    case SCATTER_SIZED: return render_scatter_sized(out, spec);
    case SCATTER_WIDE_FORM: return render_scatter_wide_form(out, spec);
    case SCATTER_RUG: return render_scatter_rug(out, spec);
    case SCATTER_GRADIENT: return render_scatter_gradient(out, spec);
    // SCATTER_BASIC and any byte without a case leave the switch here and are routed by their
    // data.
    default: break;
  }
  // basic: chosen by the data present.
  if (!spec.series.empty()) return render_scatter_wide_form(out, spec);
  // Hue and style together win over colour values. With only one of them, colour values come
  // first; a style without hue or colour values ends in the plain renderer.
  if (spec.hue.empty() || spec.style.empty()) {
    if (!spec.color_values.empty()) return render_scatter_continuous_hue(out, spec);
    if (spec.hue.empty()) return render_scatter_plain(out, spec);
    return render_scatter_categorical(out, spec);
  }
  render_scatter_dual_style(out, spec);
}

}  // namespace korv::plot
