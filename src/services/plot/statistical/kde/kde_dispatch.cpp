#include <string>

#include "services/plot/statistical/kde/kde_catalog.hpp"
#include "services/plot/statistical/kde/kde_renderers.hpp"

namespace korv::plot {

void render_kde(std::string& out, const DensitySpec& spec) {
  switch (spec.variant) {
    case KDE_BASIC: render_kde_basic(out, spec); return;
    case KDE_OUTLINE: render_kde_outline(out, spec); return;
    case KDE_HISTOGRAM: render_kde_histogram(out, spec); return;
    // The other variants have no renderer yet: the output stays empty, and
    // the family is not registered until they do.
    default: return;
  }
}

}  // namespace korv::plot
