/*
 * Passes a density record to the renderer of its variant, with the caller's output string and the
 * record handed on unchanged.
 */
#include <string>

#include "services/plot/statistical/kde/kde_catalog.hpp"
#include "services/plot/statistical/kde/kde_renderers.hpp"

namespace korv::plot {

void render_kde(std::string& out, const DensitySpec& spec) {
  switch (spec.variant) {
    case KDE_BASIC: render_kde_basic(out, spec); return;
    case KDE_OUTLINE: render_kde_outline(out, spec); return;
    case KDE_STEPPED: render_kde_stepped(out, spec); return;
    case KDE_RUG: render_kde_rug(out, spec); return;
    case KDE_HISTOGRAM: render_kde_histogram(out, spec); return;
    case KDE_NORMALIZED: render_kde_normalized(out, spec); return;
    case KDE_CUMULATIVE: render_kde_cumulative(out, spec); return;
    case KDE_STACK: render_kde_stack(out, spec); return;
    case KDE_FILL: render_kde_fill(out, spec); return;
    case KDE_CONTOUR: render_kde_contour(out, spec); return;
    case KDE_LEVELS: render_kde_levels(out, spec); return;
    case KDE_GRADIENT: render_kde_gradient(out, spec); return;
    // A variant without a case leaves out as it was and reports nothing, so a new variant draws
    // nothing until it is listed above.
    default: return;
  }
}

}  // namespace korv::plot
