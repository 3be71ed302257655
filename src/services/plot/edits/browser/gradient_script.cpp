#include "services/plot/edits/browser/gradient_script.hpp"

#include "services/plot/edits/overlays.hpp"

namespace korv::methods::browser {

// One recolouring script serves `gradient`, `heatify` and `color_density`.
std::string_view gradient_recolour_script() { return methods::gradient_recolour_script(); }

}  // namespace korv::methods::browser
